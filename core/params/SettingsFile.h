#pragma once
// The settings file: one "settings" section with the hardware text, the file version, the twelve
// parameters and a legend.
#include <QString>
#include <cstdint>

class IniFile;

constexpr int kSettingsFileVersion = 170;
extern const char* const kSettingsSection;                // "settings"
extern const char* const kSettingsParamKeys[12];          // FrequencyOn .. ucQTmin

struct SettingsData {
    QString hwid;
    int version = 0;
    uint8_t params[12] = {};
    QString legend;
};

// Writes HWID, Version (always 170), the twelve parameters and Legend, in this order.
void writeSettings(IniFile& ini, const SettingsData& data);
// Missing keys give empty texts and 0; integers keep their low 8 bits.
SettingsData readSettings(const IniFile& ini);
// "Datei: V%d.%d%d" from the low 8 bits of the version.
QString versionLogLine(int version);
