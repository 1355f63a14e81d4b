#pragma once
// CRC-32 as zlib computes it (reflected polynomial 0xEDB88320): turns an adapter's serial number
// into its stable 32-bit port ID.
#include <cstddef>
#include <cstdint>
#include <string_view>

uint32_t crc32(const uint8_t* data, size_t size, uint32_t crc = 0);
uint32_t crc32(std::string_view text);
