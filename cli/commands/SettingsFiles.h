#pragma once
// Settings files for scripts: a file to send or compare must hold all twelve settings as numbers
// 0..255 (the window loads anything, a missing key as 0; a script must not send that); a saved
// file is the one the window's Store writes.
#include <QString>
#include <optional>

#include "core/params/SettingsFile.h"

// The settings of the file, or none and why in `error`.
std::optional<SettingsData> loadSettingsForSensor(const QString& path, QString& error);
// Whether `path` can take a settings file: its folder exists, and an existing file can be read.
bool settingsFileWritable(const QString& path, QString& error);
// Writes the keys of the settings file into `path`; other sections and keys stay.
bool saveSettingsFile(const QString& path, const SettingsData& data, QString& error);
// Where the settings of one of several adapters go: the port ID (and the adapter's occurrence
// when several share it) before the extension, "line4.ini" -> "line4-2052063233.ini".
QString settingsFileFor(const QString& path, uint32_t portId, int occurrence);
