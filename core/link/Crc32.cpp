/*
 * Computes the zlib-style CRC-32 using a 256-entry table built at compile time, so each input byte
 * costs one table lookup. The string overload passes the text's bytes to the byte overload with a
 * starting CRC of 0.
 */
#include "core/link/Crc32.h"

#include <array>

namespace {
constexpr std::array<uint32_t, 256> makeTable()
{
    std::array<uint32_t, 256> table{};
    // Each entry is what its index byte leaves after eight shift-and-xor steps, which lets the
    // main loop consume a whole byte per step.
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int k = 0; k < 8; ++k)
            c = (c & 1u) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}
constexpr std::array<uint32_t, 256> kTable = makeTable();
} // namespace

uint32_t crc32(const uint8_t* data, size_t size, uint32_t crc)
{
    // Continues a running CRC: the pre- and post-inversion keep crc32(a + b) == crc32(b, crc32(a)).
    crc = ~crc;
    for (size_t i = 0; i < size; ++i)
        crc = kTable[(crc ^ data[i]) & 0xFFu] ^ (crc >> 8);
    return ~crc;
}

uint32_t crc32(std::string_view text)
{
    return crc32(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}
