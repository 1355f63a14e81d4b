#pragma once
// Reading and updating the INI files the operator picked, with the operator told about failures.
#include <QString>
#include <functional>

#include "core/params/IniFile.h"

class QWidget;

// Loads an existing file for reading; when it cannot be read the operator is told and false returned.
bool loadIniForReading(QWidget* parent, const QString& path, IniFile& ini);

// Reads the file (a missing one is created), lets write put its keys in, and replaces the file
// atomically: keys and sections it does not write stay. On failure the operator is told, the old
// file stays whole, and false is returned.
bool updateIniFile(QWidget* parent, const QString& path, const std::function<void(IniFile&)>& write);
