/*
 * Moves the hardware text, version, twelve device parameters and legend between SettingsData and
 * the settings section of an IniFile. The key table fixes which params slot each name belongs to,
 * and versionLogLine formats the version for the log.
 */
#include "core/params/SettingsFile.h"

#include "core/params/IniFile.h"

const char* const kSettingsSection = "settings";
const char* const kSettingsParamKeys[12] = {
    "FrequencyOn", "FrequencyOff", "Config", "NoLevelTime", "Reference0", "Reference1",
    "LevelMin", "LevelMax", "Offset", "Cycle", "CompareCount", "ucQTmin",
};

void writeSettings(IniFile& ini, const SettingsData& data)
{
    const QString s = QString::fromLatin1(kSettingsSection);
    ini.writeString(s, QStringLiteral("HWID"), data.hwid);
    ini.writeInteger(s, QStringLiteral("Version"), kSettingsFileVersion);
    for (int j = 0; j < 12; ++j)
        ini.writeInteger(s, QString::fromLatin1(kSettingsParamKeys[j]), data.params[j]);
    ini.writeString(s, QStringLiteral("Legend"), data.legend);
}

SettingsData readSettings(const IniFile& ini)
{
    const QString s = QString::fromLatin1(kSettingsSection);
    SettingsData data;
    data.hwid = ini.readString(s, QStringLiteral("HWID"), QString());
    data.version = ini.readInteger(s, QStringLiteral("Version"), 0) & 0xFF;
    for (int j = 0; j < 12; ++j)
        data.params[j] = static_cast<uint8_t>(ini.readInteger(s, QString::fromLatin1(kSettingsParamKeys[j]), 0));
    data.legend = ini.readString(s, QStringLiteral("Legend"), QString());
    return data;
}

QString versionLogLine(int version)
{
    const int v = version & 0xFF;
    // The digits are hundreds, tens and units, so 170 prints as V1.70.
    return QStringLiteral("Datei: V%1.%2%3").arg(v / 100).arg((v / 10) % 10).arg(v % 10);
}
