// libFuzzer target: the INI layer and the settings and reference mapping over arbitrary file bytes.
// fuzz-sources: params/IniFile.cpp params/SettingsFile.cpp params/ReferenceFile.cpp
// fuzz-pkg-config: Qt6Core
#include <fcntl.h>
#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "core/params/IniFile.h"
#include "core/params/ReferenceFile.h"
#include "core/params/SettingsFile.h"

namespace {

void require(bool condition)
{
    if (!condition)
        __builtin_trap();
}

// The INI layer reads files; every input goes through one scratch file.
const QString& scratchPath()
{
    static const QString path = [] {
        const char* shm = "/dev/shm";
        const QString dir = QDir(QString::fromLatin1(shm)).exists() ? QString::fromLatin1(shm) : QDir::tempPath();
        return dir + QStringLiteral("/tarvo-fuzz-ini-%1.ini").arg(::getpid());
    }();
    return path;
}

void writeScratch(const uint8_t* data, size_t size)
{
    const QByteArray name = scratchPath().toLocal8Bit();
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    require(fd >= 0);
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        require(n > 0);
        done += static_cast<size_t>(n);
    }
    ::close(fd);
}

bool sameSettings(const SettingsData& a, const SettingsData& b)
{
    for (int i = 0; i < 12; ++i)
        if (a.params[i] != b.params[i])
            return false;
    return a.hwid == b.hwid && a.legend == b.legend;
}

void checkSettings(IniFile& ini)
{
    const SettingsData data = readSettings(ini);
    require(data.version >= 0 && data.version <= 255);
    require(data.hwid.size() <= IniFile::kMaxValueChars && data.legend.size() <= IniFile::kMaxValueChars);
    require(versionLogLine(data.version).startsWith(QLatin1String("Datei: V")));

    // What was read, written back into the same file, reads back the same.
    writeSettings(ini, data);
    const QByteArray text = ini.text();
    writeScratch(reinterpret_cast<const uint8_t*>(text.constData()), static_cast<size_t>(text.size()));
    IniFile again;
    require(again.load(scratchPath()));
    const SettingsData back = readSettings(again);
    require(back.version == kSettingsFileVersion);
    require(sameSettings(data, back));
}

void checkReference(const IniFile& ini)
{
    // Taken as if the curve now shown matched the file, so the samples are read whenever they may be.
    const QString s = QString::fromLatin1(kReferenceSection);
    const int index = ini.readInteger(s, QStringLiteral("Index"), 0);
    const int frequencyOn = ini.readInteger(s, QStringLiteral("FrequenzOn"), 0);
    const ReferenceData r = readReference(ini, frequencyOn, index);
    require(r.index == index && r.frequencyOn == frequencyOn);
    require(r.compatible == referenceIndexStorable(index));
    if (!r.compatible)
        return;
    require(r.index >= 1 && r.index <= 254);

    IniFile out;
    require(writeReference(out, r.index, r.frequencyOn, r.samples.data()));
    const QByteArray text = out.text();
    writeScratch(reinterpret_cast<const uint8_t*>(text.constData()), static_cast<size_t>(text.size()));
    IniFile again;
    require(again.load(scratchPath()));
    const ReferenceData back = readReference(again, r.frequencyOn, r.index);
    require(back.compatible && back.samples == r.samples);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    writeScratch(data, size);
    IniFile ini;
    if (!ini.load(scratchPath()))
        return 0;
    checkReference(ini);
    checkSettings(ini);
    return 0;
}
