#pragma once
// The outcome of a run, for people (one block per adapter, errors on standard error) or as one
// JSON document {"adapters": [...], "error": ...} on standard output.
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <vector>

#include "cli/output/Report.h"

class Command;
class Console;

void printText(const Command& command, const std::vector<AdapterReport>& reports, Console& console);
// error: why the command ran on no adapter at all (usage, file), or empty.
void printJson(const std::vector<AdapterReport>& reports, const QString& error, Console& console);
// One JSON document on one line of standard output, with the schema's version.
void printDocument(Console& console, QJsonObject document);
// null for an empty text: "no error".
QJsonValue nullOr(const QString& text);
