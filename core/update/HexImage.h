#pragma once
// The firmware image and the Intel HEX record parser that fills it.
#include <cstdint>
#include <string>
#include <vector>

#include "core/update/TextSource.h"

// One contiguous stretch of the target's address space with its own buffer.
struct ImageRegion {
    uint32_t first = 0;         // lowest address accepted
    uint32_t last = 0;          // highest address accepted (inclusive)
    uint32_t lowestLoaded = 0;  // starts at last
    uint32_t highestLoaded = 0; // starts at first
    uint32_t mask = 0;          // ANDed with every record address before the region test
    std::vector<uint8_t> data;  // last - first + 1 bytes

    // 0, or -1 when the buffer cannot be allocated (or last lies below first).
    int create(uint32_t first, uint32_t last, uint32_t mask, uint8_t fill);
    // Frees the buffer and zeroes every field.
    void release();
};

struct FirmwareImage {
    static constexpr uint32_t kApplicationFirst = 0x0000;
    static constexpr uint32_t kApplicationLast = 0x19FF;
    static constexpr uint32_t kUpperFirst = 0x1A00;
    static constexpr uint32_t kUpperLast = 0x1FFF;
    static constexpr uint32_t kAddressEnd = 0x2000;
    static constexpr int kApplication = 0; // index of the region sent to the bootloader
    static constexpr int kUpper = 1;       // index of the region that is stored but never sent
    static constexpr int kRegionCount = 2;

    ImageRegion regions[kRegionCount];

    ImageRegion& application() { return regions[kApplication]; }
    const ImageRegion& application() const { return regions[kApplication]; }
};

// Longest piece of a line one read takes; the rest of a longer line is read as the next line.
constexpr std::size_t kHexLineMax = 199;

// Parses Intel HEX records from `in` into the regions until an end-of-file record or the end of the
// text. 0 on success, -1 on the first error; each error's text is appended to `errors` when given.
int hex2bin(TextSource& in, int regionCount, ImageRegion* regions, std::vector<std::string>* errors);
