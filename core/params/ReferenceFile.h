#pragma once
// The reference file: one "Referenz" section with the last index, the pulse setting the curve was
// taken with, and the samples Referenz0 .. Referenz<Index>.
#include <QString>
#include <array>
#include <cstdint>

class IniFile;

extern const char* const kReferenceSection; // "Referenz"

struct ReferenceData {
    int index = 0;          // Index as read (0 when missing)
    int frequencyOn = 0;    // FrequenzOn as read
    bool compatible = false;
    std::array<uint8_t, 255> samples{}; // filled 0..index only when compatible
};

// A last index that fits the 255-sample curves and names more than one sample.
bool referenceIndexStorable(int index);
// Writes Index, FrequenzOn and samples 0..index. Refuses (false, nothing written) an index outside
// 1..254.
bool writeReference(IniFile& ini, int index, int frequencyOn, const uint8_t* samples);
// Reads Index and FrequenzOn; the samples only when the file fits the curve now shown: Index not 0,
// FrequenzOn equal to the udFrequenzOn position, Index equal to the curve last index, and Index
// within the 255-sample curve.
ReferenceData readReference(const IniFile& ini, int currentFrequencyOn, int currentCurveLast);
