#pragma once
// The numbers commands take as arguments.
#include <QString>
#include <optional>

// Decimal ("200"), or hexadecimal after 0x ("0xC8"); nothing else, and within 0..max.
std::optional<int> parseNumberArgument(const QString& text, int max);
