/*
 * Parses a command's numeric argument, decimal or 0x-hexadecimal, bounded by max.
 */
#include "cli/commands/Arguments.h"

std::optional<int> parseNumberArgument(const QString& text, int max)
{
    const bool hex = text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive);
    const QString digits = hex ? text.mid(2) : text;
    if (digits.isEmpty())
        return std::nullopt;
    for (QChar c : digits) {
        const bool ok = hex ? (c.isDigit() || QStringLiteral("abcdefABCDEF").contains(c)) : c.isDigit();
        // Non-ASCII characters that isDigit would accept are refused here.
        if (!ok || c.unicode() > 127)
            return std::nullopt;
    }
    bool ok = false;
    const qulonglong value = digits.toULongLong(&ok, hex ? 16 : 10);
    // "0xC8" with max 255 gives 200; "0x" leaves no digits and fails earlier; "300" with max 255
    // fails here.
    if (!ok || value > qulonglong(max))
        return std::nullopt;
    return int(value);
}
