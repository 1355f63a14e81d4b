#pragma once
// The arguments of the commands: counts and numbers.
#include <QString>
#include <QStringList>
#include <optional>

// Decimal ("200"), or hexadecimal after 0x ("0xC8"); nothing else, and within 0..max.
std::optional<int> parseNumberArgument(const QString& text, int max);
// True when args has exactly `count` entries; otherwise error says how the command is written.
bool argumentCount(const QStringList& args, int count, const QString& synopsis, QString& error);
