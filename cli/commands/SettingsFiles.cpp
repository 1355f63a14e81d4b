/*
 * Reads, checks and writes the settings files that scripts hand to send and compare.
 * loadSettingsForSensor checks the file can be read, lets IniFile parse it, takes the settings
 * through readSettings and then overwrites each parameter with a strictly parsed number.
 * saveSettingsFile loads the existing file and rewrites only the settings keys. settingsFileFor
 * derives one file name per adapter when several adapters share one path.
 */
#include "cli/commands/SettingsFiles.h"

#include <QDir>
#include <QFileInfo>

#include "cli/commands/Arguments.h"
#include "cli/commands/FileChecks.h"
#include "core/device/DeviceBlock.h"
#include "core/params/IniFile.h"

std::optional<SettingsData> loadSettingsForSensor(const QString& path, QString& error)
{
    QString why;
    if (!readableFile(path, why)) {
        error = QStringLiteral("Cannot read the settings file %1: %2").arg(path, why);
        return std::nullopt;
    }
    IniFile ini;
    if (!ini.load(path, &why)) {
        error = QStringLiteral("Cannot read the settings file %1: %2").arg(path, why);
        return std::nullopt;
    }
    // Every value a whole number a script meant: the window's lenient reading would take "7xyz"
    // for 7 and "1e1" for 1, and a sensor must not be sent what nobody wrote.
    const QString section = QString::fromLatin1(kSettingsSection);
    // readSettings supplies the rest of SettingsData; the loop below overwrites every params entry
    // with the strictly checked value.
    SettingsData data = readSettings(ini);
    for (int j = 0; j < kParamCount; ++j) {
        const QString key = QString::fromLatin1(kSettingsParamKeys[j]);
        // A missing key is an error here rather than a 0.
        if (!ini.hasKey(section, key)) {
            error = QStringLiteral("%1 is not a valid settings file: [%2] has no %3").arg(path, section, key);
            return std::nullopt;
        }
        const QString text = ini.readString(section, key);
        // Trimmed so surrounding spaces pass; 255 is the upper bound, so "256" is refused and the
        // message names file, line and the raw text.
        const std::optional<int> value = parseNumberArgument(text.trimmed(), 255);
        if (!value) {
            error = QStringLiteral("%1:%2: %3=%4 is not a number 0..255 (decimal, or hexadecimal after 0x)")
                        .arg(path).arg(ini.lineNumber(section, key)).arg(key, text);
            return std::nullopt;
        }
        data.params[j] = uint8_t(*value);
    }
    return data;
}

bool settingsFileWritable(const QString& path, QString& error)
{
    const QFileInfo info(path);
    if (!info.absoluteDir().exists()) {
        error = QStringLiteral("Cannot write the settings file %1: the folder does not exist").arg(path);
        return false;
    }
    // A new file has nothing to read: only the folder was checked.
    if (info.exists()) {
        // Its other sections and keys stay: it must read whole first.
        IniFile ini;
        QString why;
        if (!readableFile(path, why) || !ini.load(path, &why)) {
            error = QStringLiteral("Cannot write the settings file %1: %2").arg(path, why);
            return false;
        }
    }
    return true;
}

bool saveSettingsFile(const QString& path, const SettingsData& data, QString& error)
{
    IniFile ini;
    QString why;
    // Loading first keeps the file's other sections and keys; a failed load and a failed save both
    // end in the one error carrying IniFile's reason.
    if (ini.load(path, &why)) {
        writeSettings(ini, data);
        if (ini.save(&why))
            return true;
    }
    error = QStringLiteral("Cannot write the settings file %1: %2").arg(path, why);
    return false;
}

// Example: "line4.ini", port 2052063233, occurrence 0 gives "line4-2052063233.ini"; occurrence 1
// gives "line4-2052063233-2.ini", so the second adapter sharing a port ID is numbered 2.
QString settingsFileFor(const QString& path, uint32_t portId, int occurrence)
{
    const QFileInfo info(path);
    QString tag = QString::number(portId);
    if (occurrence > 0)
        tag += QLatin1Char('-') + QString::number(occurrence + 1);
    const QString suffix = info.suffix();
    // chopped drops the suffix and its dot; a name without a suffix is kept whole and gets no dot.
    const QString base = suffix.isEmpty() ? info.fileName() : info.fileName().chopped(suffix.size() + 1);
    const QString name = base + QLatin1Char('-') + tag + (suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix);
    // QFileInfo reports "." as the folder of a bare name; such a name stays bare, while
    // "./line4.ini" keeps its folder, so the result has the form the path was given in.
    return info.path() == QLatin1String(".") && !path.startsWith(QLatin1String("./")) ? name : info.path() + QLatin1Char('/') + name;
}
