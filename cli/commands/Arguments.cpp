#include "cli/commands/Arguments.h"

std::optional<int> parseNumberArgument(const QString& text, int max)
{
    const bool hex = text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive);
    const QString digits = hex ? text.mid(2) : text;
    if (digits.isEmpty())
        return std::nullopt;
    for (QChar c : digits) {
        const bool ok = hex ? (c.isDigit() || QStringLiteral("abcdefABCDEF").contains(c)) : c.isDigit();
        if (!ok || c.unicode() > 127)
            return std::nullopt;
    }
    bool ok = false;
    const qulonglong value = digits.toULongLong(&ok, hex ? 16 : 10);
    if (!ok || value > qulonglong(max))
        return std::nullopt;
    return int(value);
}

bool argumentCount(const QStringList& args, int count, const QString& synopsis, QString& error)
{
    if (args.size() == count)
        return true;
    const QString command = synopsis.section(QLatin1Char(' '), 0, 0);
    if (args.size() > count)
        error = QStringLiteral("Unexpected argument \"%1\" after \"%2\". Usage: tarvo-cli %3")
                    .arg(args[count], command, synopsis);
    else
        error = QStringLiteral("\"%1\" needs %2 argument%3. Usage: tarvo-cli %4")
                    .arg(command).arg(count).arg(count == 1 ? QString() : QStringLiteral("s"), synopsis);
    return false;
}
