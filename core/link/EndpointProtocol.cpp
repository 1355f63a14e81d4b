/*
 * Frames messages as a kind byte, a big-endian 16-bit length and the payload, and takes whole
 * messages back off the front of a receive buffer. The helpers write and read 32-bit big-endian
 * values.
 */
#include "core/link/EndpointProtocol.h"

#include <algorithm>

namespace endpoint {

std::vector<uint8_t> encode(uint8_t kind, const std::vector<uint8_t>& payload)
{
    std::vector<uint8_t> out;
    size_t pos = 0;
    // A do-while, so an empty payload still yields one 3-byte message. For example, a 70000-byte
    // payload becomes two messages of 65535 and 4465 bytes, each with its own header.
    do {
        const size_t n = std::min(kMaxPayload, payload.size() - pos);
        out.push_back(kind);
        out.push_back(static_cast<uint8_t>(n >> 8));
        out.push_back(static_cast<uint8_t>(n & 0xFF));
        out.insert(out.end(), payload.begin() + static_cast<std::ptrdiff_t>(pos),
                   payload.begin() + static_cast<std::ptrdiff_t>(pos + n));
        pos += n;
    } while (pos < payload.size());
    return out;
}

bool takeMessage(std::vector<uint8_t>& buffer, Message& out)
{
    if (buffer.size() < 3)
        return false;
    // The length comes from bytes 1 and 2; nothing is taken until all 3 + n bytes are present.
    const size_t n = (size_t(buffer[1]) << 8) | buffer[2];
    if (buffer.size() < 3 + n)
        return false;
    out.kind = buffer[0];
    out.payload.assign(buffer.begin() + 3, buffer.begin() + static_cast<std::ptrdiff_t>(3 + n));
    // The consumed bytes are erased so the next call starts at the following message.
    buffer.erase(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(3 + n));
    return true;
}

void putU32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(v >> shift));
}

uint32_t getU32(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

} // namespace endpoint
