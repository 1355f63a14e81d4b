/*
 * Builds three-byte request frames whose check byte wraps mod 256.
 */
#include "core/device/Frame.h"

std::array<uint8_t, 3> requestFrame(uint8_t data, uint8_t code)
{
    // Example: connect is 238, 249, and 487 wraps to 231.
    return {data, code, static_cast<uint8_t>(data + code)};
}

std::array<uint8_t, 3> readAllFrame(bool originalValues)
{
    return requestFrame(originalValues ? 0 : 1, kCmdReadAll);
}
