/*
 * Maps the reference curve onto the Referenz section of an IniFile. Writing stores Index,
 * FrequenzOn and one key per sample. Reading returns the samples only when the stored Index and
 * FrequenzOn match the curve now shown. Both directions share the sample key names, which are
 * built once.
 */
#include "core/params/ReferenceFile.h"

#include "core/params/IniFile.h"

const char* const kReferenceSection = "Referenz";

namespace {
// "Referenz0" .. "Referenz254", made once: a file is read and written key by key.
const QString& sampleKey(int i)
{
    // The lambda fills all 255 names on the first call. Callers must pass i in 0..254, which
    // referenceIndexStorable ensures for the loops below.
    static const std::array<QString, 255> keys = [] {
        std::array<QString, 255> k;
        for (int j = 0; j < 255; ++j)
            k[size_t(j)] = QStringLiteral("Referenz%1").arg(j);
        return k;
    }();
    return keys[size_t(i)];
}
} // namespace

bool referenceIndexStorable(int index)
{
    return index > 0 && index <= 254;
}

bool writeReference(IniFile& ini, int index, int frequencyOn, const uint8_t* samples)
{
    if (!referenceIndexStorable(index))
        return false;
    const QString s = QString::fromLatin1(kReferenceSection);
    ini.writeInteger(s, QStringLiteral("Index"), index);
    ini.writeInteger(s, QStringLiteral("FrequenzOn"), frequencyOn);
    // The loop is inclusive, so index 254 writes all 255 entries, and samples must hold index + 1
    // values.
    for (int i = 0; i <= index; ++i)
        ini.writeInteger(s, sampleKey(i), samples[i]);
    return true;
}

ReferenceData readReference(const IniFile& ini, int currentFrequencyOn, int currentCurveLast)
{
    const QString s = QString::fromLatin1(kReferenceSection);
    ReferenceData r;
    r.index = ini.readInteger(s, QStringLiteral("Index"), 0);
    r.frequencyOn = ini.readInteger(s, QStringLiteral("FrequenzOn"), 0);
    // A last index beyond the curve arrays is never used, whatever the curve says.
    r.compatible = referenceIndexStorable(r.index) && r.frequencyOn == currentFrequencyOn &&
                   r.index == currentCurveLast;
    if (!r.compatible)
        return r;
    for (int i = 0; i <= r.index; ++i)
        r.samples[i] = static_cast<uint8_t>(ini.readInteger(s, sampleKey(i), 0));
    return r;
}
