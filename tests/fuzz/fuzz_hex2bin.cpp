// libFuzzer target: the HEX parser over arbitrary text and several region layouts.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/update/BlockFrame.h"
#include "core/update/HexImage.h"

namespace {

void require(bool condition)
{
    if (!condition)
        __builtin_trap();
}

bool erased(const uint8_t* bytes, std::size_t count)
{
    static const std::vector<uint8_t> ff(FirmwareImage::kAddressEnd, 0xFF);
    return count <= ff.size() && std::memcmp(bytes, ff.data(), count) == 0;
}

// The first input byte picks the layout, the rest is the file.
void makeRegions(uint8_t layout, ImageRegion* regions)
{
    switch (layout % 3) {
    case 0: // the firmware image
        regions[0].create(FirmwareImage::kApplicationFirst, FirmwareImage::kApplicationLast, 0xFFFFFFFFu, 0xFF);
        regions[1].create(FirmwareImage::kUpperFirst, FirmwareImage::kUpperLast, 0xFFFFFFFFu, 0xFF);
        break;
    case 1: // the top of the address space, and a folding mask
        regions[0].create(0xFFFFFF00u, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFF);
        regions[1].create(0x0000, 0x00FF, 0x000000FFu, 0xFF);
        break;
    default: // a one-byte region, and one without a buffer
        regions[0].create(0x0010, 0x0010, 0xFFFFFFFFu, 0xFF);
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const uint8_t layout = size > 0 ? data[0] : 0;
    std::string text;
    if (size > 1)
        text.assign(reinterpret_cast<const char*>(data + 1), size - 1);

    ImageRegion regions[2];
    makeRegions(layout, regions);
    MemoryTextSource source(std::move(text));
    std::vector<std::string> errors;
    const int result = hex2bin(source, 2, regions, &errors);

    require(result == 0 || result == -1);
    require(errors.size() == (result == 0 ? 0u : 1u));
    for (const ImageRegion& region : regions) {
        if (region.data.empty())
            continue;
        // Nothing is written outside the loaded range, and the range stays inside the region.
        if (hasApplicationData(region)) {
            require(region.lowestLoaded >= region.first && region.highestLoaded <= region.last);
        }
        const bool loaded = hasApplicationData(region);
        const std::size_t low = loaded ? region.lowestLoaded - region.first : region.data.size();
        const std::size_t high = loaded ? region.highestLoaded - region.first + 1 : region.data.size();
        require(erased(region.data.data(), low));
        require(erased(region.data.data() + high, region.data.size() - high));
    }
    if (layout % 3 == 0 && hasApplicationData(regions[0])) {
        const int blocks = blockCount(regions[0]);
        require(blocks >= 1 && blocks <= 104);
        for (int b = 0; b < blocks; ++b)
            require(blockFrame(regions[0], b)[0] == b);
    }
    return 0;
}
