#pragma once
// Whether a file a command needs can be read, and if not why, in words a script's log can show.
#include <QString>

// True when path names a regular file that opens for reading; otherwise why: "no such file", "a
// folder, not a file", "not a regular file" (a device or a pipe), or the system's reason
// ("Permission denied").
bool readableFile(const QString& path, QString& why);
