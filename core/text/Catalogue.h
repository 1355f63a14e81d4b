#pragma once
// Translation of the German texts through the English message catalogue (gettext, domain "default").
#include <QString>

// Looks a German message id up in the catalogue; the id itself when it has no entry.
QString translate(const char* germanUtf8);
QString translate(const QString& german);

// gettext's customary name for the look-up.
#define _(msgid) translate(msgid)

// Makes the embedded catalogue available to gettext and selects English whatever the environment.
// Call once at start, before any text is looked up and before any second thread starts.
void setupTranslation();

// Where setupTranslation unpacked the catalogue for gettext; empty before or when it failed.
QString catalogueFilePath();
