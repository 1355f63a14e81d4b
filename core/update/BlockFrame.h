#pragma once
// The bootloader's 64-byte blocks of the application region.
#include <array>
#include <cstdint>

#include "core/update/HexImage.h"

constexpr int kImageBlockSize = 64;
constexpr int kBlockFrameSize = kImageBlockSize + 3;

// Blocks needed to send every byte up to and including the highest loaded address.
int blockCount(const ImageRegion& app);

// Block number low, high, the 64 image bytes of the block, check = sum of bytes 0..65 mod 256.
std::array<uint8_t, kBlockFrameSize> blockFrame(const ImageRegion& app, int block);

// False when no data record reached the region.
bool hasApplicationData(const ImageRegion& app);
