#pragma once
// The program's own drawings: the fork sensor, the application icon and the button glyphs.
#include <QIcon>
#include <QPixmap>
#include <QSize>

// The fork light-barrier sensor, scaled to fit size with its proportions kept.
QPixmap forkPicture(QSize size);

// A button glyph by name: read, send, load, save, search, connect, disconnect, update, live,
// version, info, calibrate. A null icon for an unknown name.
QIcon glyph(const char* name);

// The application icon.
QIcon applicationIcon();
