// libFuzzer target: the INI layer and the settings and reference mapping over arbitrary file bytes,
// all in memory.
// Section and key names are compared with memcmp, which libFuzzer watches without comparison
// tracing, and the dictionary holds them; tracing every byte comparison of the parser would take
// half the time of a run.
// fuzz-cflags: -fno-sanitize-coverage=trace-cmp
#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

#include "core/params/IniFile.h"
#include "core/params/ReferenceFile.h"
#include "core/params/SettingsFile.h"

namespace {

void require(bool condition)
{
    if (!condition)
        __builtin_trap();
}

bool sameSettings(const SettingsData& a, const SettingsData& b)
{
    for (int i = 0; i < 12; ++i)
        if (a.params[i] != b.params[i])
            return false;
    return a.hwid == b.hwid && a.legend == b.legend;
}

// The reference as the load button would take it if the curve now shown matched the file, so the
// samples are read whenever they may be.
ReferenceData readAnyReference(const IniFile& ini)
{
    const QString s = QString::fromLatin1(kReferenceSection);
    const int index = ini.readInteger(s, QStringLiteral("Index"), 0);
    const int frequencyOn = ini.readInteger(s, QStringLiteral("FrequenzOn"), 0);
    const ReferenceData r = readReference(ini, frequencyOn, index);
    require(r.index == index && r.frequencyOn == frequencyOn);
    require(r.compatible == referenceIndexStorable(index));
    return r;
}

bool sameReference(const ReferenceData& a, const ReferenceData& b)
{
    return a.index == b.index && a.frequencyOn == b.frequencyOn && a.compatible == b.compatible &&
           a.samples == b.samples;
}

void checkReference(const ReferenceData& r)
{
    if (!r.compatible)
        return;
    require(r.index >= 1 && r.index <= 254);
    // Stored into a new file, the curve loads back the same.
    IniFile out;
    require(writeReference(out, r.index, r.frequencyOn, r.samples.data()));
    IniFile again;
    require(again.loadData(out.text()));
    require(sameReference(readAnyReference(again), r));
}

void checkSettings(IniFile& ini, const ReferenceData& reference)
{
    const SettingsData data = readSettings(ini);
    require(data.version >= 0 && data.version <= 255);
    require(data.hwid.size() <= IniFile::kMaxValueChars && data.legend.size() <= IniFile::kMaxValueChars);
    require(versionLogLine(data.version).startsWith(QLatin1String("Datei: V")));

    // What was read, written back into the same file, reads back the same, and the rest of the
    // file, such as a reference section, reads as before.
    writeSettings(ini, data);
    const QByteArray text = ini.text();
    IniFile again;
    require(again.loadData(text));
    const SettingsData back = readSettings(again);
    require(back.version == kSettingsFileVersion);
    require(sameSettings(data, back));
    require(sameReference(readAnyReference(again), reference));

    // Writing the same again changes nothing: no key is added twice.
    writeSettings(again, back);
    require(again.text() == text);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    IniFile ini;
    if (!ini.loadData(input))
        return 0;
    // Nothing written, the text comes out as it came in, up to a NUL byte that ends it.
    const qsizetype nul = input.indexOf('\0');
    const QByteArray before = nul < 0 ? input : input.first(nul);
    require(ini.text() == before);

    const ReferenceData reference = readAnyReference(ini);
    checkReference(reference);
    checkSettings(ini, reference);
    return 0;
}
