#pragma once
// Translation of the German texts through the English message catalogue (gettext, domain "default").
#include <QString>

// Looks a German message id up in the catalogue; the id itself when it has no entry.
QString translate(const char* germanUtf8);
QString translate(const QString& german);

// gettext's customary name for the look-up.
#define _(msgid) translate(msgid)

// Binds the catalogue and selects English whatever the environment. The catalogue is looked for
// beside the program (a build folder: build/locale), then in the install's locale folder
// (/usr/share/locale for a program in /usr/bin). Call once at start, after the application
// object exists, before any text is looked up and before any second thread starts.
void setupTranslation();

// The catalogue file setupTranslation found; empty before or when there is none.
QString catalogueFilePath();
