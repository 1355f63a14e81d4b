/*
 * Builds address-bounded byte buffers and fills them from Intel HEX text. hex2bin reads one record
 * per line, checks its length and checksum, and hands data records to storeData, which copies each
 * one into the first region whose masked range holds its start address. Extended linear address
 * records set the upper 16 bits for the data that follow, and the end-of-file record stops
 * parsing. Regions must be created first, since a region with an empty buffer is passed by.
 */
#include "core/update/HexImage.h"

#include <algorithm>
#include <array>
#include <new>
#include <stdexcept>
#include <string_view>

int ImageRegion::create(uint32_t firstAddress, uint32_t lastAddress, uint32_t addressMask, uint8_t fill)
{
    release();
    if (lastAddress < firstAddress)
        return -1;
    try {
        // Computed in 64 bits so a range of 0 to 0xFFFFFFFF asks for 2^32 bytes instead of
        // wrapping to 0.
        data.assign(static_cast<std::size_t>(uint64_t{lastAddress} - firstAddress + 1), fill);
    } catch (const std::bad_alloc&) {
        return -1;
    } catch (const std::length_error&) {
        return -1;
    }
    first = firstAddress;
    last = lastAddress;
    // The loaded range starts inverted, so the first stored record sets both ends, and
    // lowestLoaded above highestLoaded means nothing was loaded.
    lowestLoaded = lastAddress;
    highestLoaded = firstAddress;
    mask = addressMask;
    return 0;
}

void ImageRegion::release()
{
    // Swapping with an empty vector gives back the capacity, not just the size.
    std::vector<uint8_t>().swap(data);
    first = last = lowestLoaded = highestLoaded = mask = 0;
}

namespace {

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Converts as far as the pair consists of hex digits: "3G" is 3, "G3" is 0.
uint8_t pairValue(std::string_view line, std::size_t pos)
{
    const int high = hexDigit(line[pos]);
    if (high < 0)
        return 0;
    const int low = hexDigit(line[pos + 1]);
    if (low < 0)
        return static_cast<uint8_t>(high);
    return static_cast<uint8_t>(high * 16 + low);
}

int fail(std::vector<std::string>* errors, std::string text)
{
    if (errors)
        errors->push_back(std::move(text));
    return -1;
}

void storeData(int regionCount, ImageRegion* regions, uint32_t address, const uint8_t* bytes, uint32_t count)
{
    // An empty record writes nothing and must not move the loaded range (its end would lie below it).
    if (count == 0)
        return;
    for (int r = 0; r < regionCount; ++r) {
        ImageRegion& region = regions[r];
        if (region.data.empty())
            continue; // a region whose buffer could not be allocated takes nothing
        const uint32_t masked = address & region.mask;
        if (masked < region.first || masked > region.last)
            continue;
        // Example: masked 0x19F0 with count 16 ends at 0x19FF and fits the application region;
        // with count 17 it ends at 0x1A00 and is dropped, not tried in the next region.
        const uint64_t end = uint64_t{masked} + count - 1;
        if (end > region.last)
            return; // a record that runs past the region is refused as a whole
        std::copy(bytes, bytes + count, region.data.begin() + (masked - region.first));
        if (masked < region.lowestLoaded)
            region.lowestLoaded = masked;
        if (end > region.highestLoaded)
            region.highestLoaded = static_cast<uint32_t>(end);
        return;
    }
}

} // namespace

int hex2bin(TextSource& in, int regionCount, ImageRegion* regions, std::vector<std::string>* errors)
{
    if (!regions)
        regionCount = 0;
    uint32_t extendedLinear = 0;
    // count is a single byte, so count + 5 record bytes always fit.
    std::array<uint8_t, 256 + 5> record{};
    while (!in.atEnd()) {
        const std::string raw = in.readLine(kHexLineMax);
        // The record ends at a NUL character, as a C string would.
        const std::string_view line(raw.c_str());
        if (line.empty() || line[0] != ':')
            return fail(errors, "hex2bin error: bad record format");
        if (line.size() < 11)
            return fail(errors, "hex2bin error: record length too short");
        const uint32_t count = pairValue(line, 1);
        // Example: count 16 needs 1 + 2 + 4 + 2 + 32 + 2 = 43 characters: colon, count, offset,
        // type, data, checksum.
        if (line.size() < 2 * count + 11)
            return fail(errors, "hex2bin error: record length too short");
        for (uint32_t i = 0; i < count + 5; ++i)
            record[i] = pairValue(line, 1 + 2 * i);

        uint8_t sum = 0;
        for (uint32_t i = 0; i < count + 4; ++i)
            sum = static_cast<uint8_t>(sum + record[i]);
        // The checksum byte is the negated sum of the bytes before it, so all bytes together sum
        // to 0 mod 256.
        if (static_cast<uint8_t>(-sum) != record[count + 4])
            return fail(errors, "hex2bin error: crc checksum error");

        const uint32_t offset = (uint32_t{record[1]} << 8) | record[2];
        const uint8_t type = record[3];
        const uint8_t* bytes = record.data() + 4;
        switch (type) {
        case 0:
            // The last type-4 value becomes the upper 16 address bits; data before any type-4
            // record land in the first 64 KiB.
            storeData(regionCount, regions, extendedLinear * 65536u + offset, bytes, count);
            break;
        case 1:
            return 0;
        case 2:
            return fail(errors, "hex2bin error: extended segment address record not supported");
        case 3:
        case 5:
            break;
        case 4:
            // Without its two address bytes the record cannot say where the following data belong.
            if (count < 2)
                return fail(errors, "hex2bin error: record length too short");
            extendedLinear = (uint32_t{bytes[0]} << 8) | bytes[1];
            break;
        default:
            return fail(errors, "hex2bin error: unknown record type " + std::to_string(type));
        }
    }
    return 0;
}
