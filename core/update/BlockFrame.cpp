/*
 * Cuts the application region into numbered 64-byte frames for the bootloader, each carrying a
 * two-byte block number and a one-byte sum. blockCount gives how many frames reach the highest
 * loaded byte, and hasApplicationData tells whether anything was loaded at all.
 */
#include "core/update/BlockFrame.h"

int blockCount(const ImageRegion& app)
{
    // Example: highestLoaded 256 gives 256 / 64 + 1 = 5 blocks, numbered 0 to 4, and block 4
    // covers addresses 256 to 319.
    return static_cast<int>(app.highestLoaded / kImageBlockSize) + 1;
}

std::array<uint8_t, kBlockFrameSize> blockFrame(const ImageRegion& app, int block)
{
    std::array<uint8_t, kBlockFrameSize> frame{};
    frame[0] = static_cast<uint8_t>(block & 0xFF);
    frame[1] = static_cast<uint8_t>((block >> 8) & 0xFF);
    // Widened to 64 bits so that block times 64 cannot wrap around.
    const uint64_t base = uint64_t(static_cast<uint32_t>(block)) * kImageBlockSize;
    for (int i = 0; i < kImageBlockSize; ++i) {
        const uint64_t address = base + i;
        // Bytes outside the buffer go out as erased flash rather than being read past its end.
        uint8_t value = 0xFF;
        if (address >= app.first && address - app.first < app.data.size())
            value = app.data[static_cast<std::size_t>(address - app.first)];
        frame[2 + i] = value;
    }
    uint8_t check = 0;
    for (int i = 0; i < kBlockFrameSize - 1; ++i)
        check = static_cast<uint8_t>(check + frame[i]);
    frame[kBlockFrameSize - 1] = check;
    return frame;
}

bool hasApplicationData(const ImageRegion& app)
{
    return app.lowestLoaded <= app.highestLoaded;
}
