#include "cli/commands/SettingsFiles.h"

#include <QDir>
#include <QFileInfo>

#include "core/params/IniFile.h"

std::optional<SettingsData> loadSettingsForSensor(const QString& path, QString& error)
{
    if (!QFileInfo(path).isFile()) {
        error = QStringLiteral("Cannot read the settings file %1: no such file").arg(path);
        return std::nullopt;
    }
    IniFile ini;
    QString why;
    if (!ini.load(path, &why)) {
        error = QStringLiteral("Cannot read the settings file %1: %2").arg(path, why);
        return std::nullopt;
    }
    const QString section = QString::fromLatin1(kSettingsSection);
    for (const char* key : kSettingsParamKeys) {
        const QString name = QString::fromLatin1(key);
        // A value that is no number reads as either default; a number reads the same with both.
        const int value = ini.readInteger(section, name, -1);
        if (!ini.hasKey(section, name) || value != ini.readInteger(section, name, -2) || value < 0 || value > 255) {
            error = QStringLiteral("%1 is not a valid settings file: %2 must be a number 0..255 in [%3]")
                        .arg(path, name, section);
            return std::nullopt;
        }
    }
    return readSettings(ini);
}

bool settingsFileWritable(const QString& path, QString& error)
{
    const QFileInfo info(path);
    if (!info.absoluteDir().exists()) {
        error = QStringLiteral("Cannot write the settings file %1: the folder does not exist").arg(path);
        return false;
    }
    if (info.exists()) {
        IniFile ini;
        QString why;
        if (!info.isFile() || !ini.load(path, &why)) {
            error = QStringLiteral("Cannot write the settings file %1: %2").arg(path, why.isEmpty() ? QStringLiteral("not a file") : why);
            return false;
        }
    }
    return true;
}

bool saveSettingsFile(const QString& path, const SettingsData& data, QString& error)
{
    IniFile ini;
    QString why;
    if (ini.load(path, &why)) {
        writeSettings(ini, data);
        if (ini.save(&why))
            return true;
    }
    error = QStringLiteral("Cannot write the settings file %1: %2").arg(path, why);
    return false;
}

QString settingsFileFor(const QString& path, uint32_t portId, int occurrence)
{
    const QFileInfo info(path);
    QString tag = QString::number(portId);
    if (occurrence > 0)
        tag += QLatin1Char('-') + QString::number(occurrence + 1);
    const QString suffix = info.suffix();
    const QString base = suffix.isEmpty() ? info.fileName() : info.fileName().chopped(suffix.size() + 1);
    const QString name = base + QLatin1Char('-') + tag + (suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix);
    return info.path() == QLatin1String(".") && !path.startsWith(QLatin1String("./")) ? name : info.path() + QLatin1Char('/') + name;
}
