#pragma once
// The COMMANDS section of a manual page as its reader sees it: each entry's tag as plain text (the
// font macros and escapes of man(7) undone) with the paragraph that describes it.
#include <QFile>
#include <QString>
#include <QStringList>
#include <vector>

struct ManEntry {
    QString tag;         // "eeprom write ADDR VALUE"
    QString description; // entries tagged together (.TP, then .TQ) share one paragraph
};

// The arguments of a request: split at blanks, a double-quoted argument keeps its blanks.
inline QStringList requestArguments(const QString& text)
{
    QStringList args;
    QString current;
    bool quoted = false, any = false;
    for (const QChar c : text) {
        if (c == QLatin1Char('"')) {
            quoted = !quoted;
            any = true;
        } else if (c == QLatin1Char(' ') && !quoted) {
            if (any)
                args << current;
            current.clear();
            any = false;
        } else {
            current += c;
            any = true;
        }
    }
    if (any)
        args << current;
    return args;
}

inline QString unescaped(QString text)
{
    text.replace(QLatin1String("\\-"), QLatin1String("-"));
    for (const char* escape : {"\\&", "\\fB", "\\fI", "\\fR", "\\fP"})
        text.remove(QLatin1String(escape));
    return text;
}

// A line as text: the font requests' arguments joined (.B and .I with blanks, the alternating
// ones such as .BI without), text lines as they stand, other requests nothing.
inline QString plainLine(const QString& line)
{
    if (!line.startsWith(QLatin1Char('.')))
        return unescaped(line);
    const QString request = line.section(QLatin1Char(' '), 0, 0);
    const QStringList args = requestArguments(line.mid(request.size()));
    if (request == QLatin1String(".B") || request == QLatin1String(".I"))
        return unescaped(args.join(QLatin1Char(' ')));
    static const QStringList alternating{".BI", ".BR", ".IB", ".IR", ".RB", ".RI"};
    if (alternating.contains(request))
        return unescaped(args.join(QString()));
    return {};
}

// The entries of the section in their order; none when the file or the section is missing.
inline std::vector<ManEntry> manPageCommands(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    std::vector<ManEntry> entries;
    qsizetype groupStart = 0; // the first entry the paragraph being read belongs to
    bool inSection = false, tagNext = false, inParagraph = false;
    for (const QString& line : lines) {
        if (line.startsWith(QLatin1String(".SH"))) {
            if (inSection)
                break;
            inSection = line == QLatin1String(".SH COMMANDS");
            continue;
        }
        if (!inSection)
            continue;
        if (line.startsWith(QLatin1String(".TP")) || line.startsWith(QLatin1String(".TQ"))) {
            if (line.startsWith(QLatin1String(".TP")))
                groupStart = qsizetype(entries.size());
            tagNext = true;
            inParagraph = false;
        } else if (line.startsWith(QLatin1String(".PP")) || line.startsWith(QLatin1String(".LP"))) {
            inParagraph = false;
        } else if (tagNext) {
            entries.push_back({plainLine(line), {}});
            tagNext = false;
            inParagraph = true;
        } else if (inParagraph) {
            const QString text = plainLine(line);
            if (text.isEmpty())
                continue;
            for (size_t i = size_t(groupStart); i < entries.size(); ++i)
                entries[i].description += (entries[i].description.isEmpty() ? QString() : QStringLiteral(" ")) + text;
        }
    }
    return entries;
}
