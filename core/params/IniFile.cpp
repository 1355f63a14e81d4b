#include "core/params/IniFile.h"

// The packaged header keeps its template bodies behind SI_IMPLEMENTATION; instantiate them here.
#define SI_IMPLEMENTATION
#define SI_NO_CONVERSION
#include <SimpleIni.h>

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

#include <climits>
#include <string>

struct IniFile::Impl {
    CSimpleIniA ini{true, false, false}; // UTF-8, no duplicate keys, no multi-line values
    QString path;
    bool crlf = false;
    bool loadFailed = false;
    QString loadError;
};

namespace {

QByteArray key8(const QString& s)
{
    return s.toUtf8();
}

// Files written on Windows carry the ANSI code page; text that is not UTF-8 is taken as Latin-1.
QString decodeValue(const char* raw)
{
    const QByteArray bytes(raw);
    // A byte-order mark at the start of a value is part of the text, not a signature to drop.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString s = utf8.decode(bytes);
    if (utf8.hasError())
        s = QString::fromLatin1(bytes);
    return s;
}

// Like the profile functions: one pair of matching quotes around a value is dropped.
QString unquote(const QString& v)
{
    if (v.size() >= 2) {
        const QChar first = v.front();
        if ((first == QLatin1Char('"') || first == QLatin1Char('\'')) && v.back() == first)
            return v.mid(1, v.size() - 2);
    }
    return v;
}

// A value that would lose blanks or quotes on reading is written in quotes; line breaks would
// split the entry and are written as blanks.
QString fileForm(QString v)
{
    v.replace(QLatin1String("\r\n"), QLatin1String(" "));
    v.replace(QLatin1Char('\r'), QLatin1Char(' '));
    v.replace(QLatin1Char('\n'), QLatin1Char(' '));
    if (v.isEmpty())
        return v;
    const bool blankEdge = v.front().isSpace() || v.back().isSpace();
    if (blankEdge || unquote(v) != v)
        return QLatin1Char('"') + v + QLatin1Char('"');
    return v;
}

int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

} // namespace

IniFile::IniFile() : d(std::make_unique<Impl>())
{
    d->ini.SetSpaces(false);
    d->ini.SetQuotes(false);
    d->ini.SetMultiLine(false);
    d->ini.SetMultiKey(false);
    d->ini.SetUnicode(true);
}

IniFile::~IniFile() = default;

QString IniFile::path() const
{
    return d->path;
}

bool IniFile::load(const QString& path, QString* error)
{
    d->ini.Reset();
    d->path = path;
    d->crlf = false;
    d->loadFailed = false;
    d->loadError.clear();
    auto fail = [&](const QString& message) {
        d->loadFailed = true;
        d->loadError = message;
        if (error)
            *error = message;
        return false;
    };

    QFileInfo info(path);
    if (!info.exists())
        return true;
    if (!info.isFile())
        return fail(QStringLiteral("Datei kann nicht gelesen werden: %1").arg(path));
    if (info.size() > kMaxFileBytes)
        return fail(QStringLiteral("Datei ist zu groß (mehr als %1 MB): %2")
                        .arg(kMaxFileBytes / (1024 * 1024))
                        .arg(path));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("Datei kann nicht gelesen werden: %1 (%2)").arg(path, file.errorString()));
    // The size can change between the check and the read; never take more than the cap. Read in
    // chunks: asking for the whole cap at once reserves megabytes for every small file.
    QByteArray data;
    char chunk[16384];
    while (data.size() <= kMaxFileBytes) {
        const qint64 n = file.read(chunk, sizeof chunk);
        if (n < 0)
            return fail(QStringLiteral("Datei kann nicht gelesen werden: %1 (%2)").arg(path, file.errorString()));
        if (n == 0)
            break;
        data.append(chunk, n);
    }
    if (data.size() > kMaxFileBytes)
        return fail(QStringLiteral("Datei ist zu groß (mehr als %1 MB): %2")
                        .arg(kMaxFileBytes / (1024 * 1024))
                        .arg(path));
    d->crlf = data.contains("\r\n");
    if (d->ini.LoadData(data.constData(), static_cast<size_t>(data.size())) < 0) {
        d->ini.Reset();
        return fail(QStringLiteral("Datei kann nicht gelesen werden: %1").arg(path));
    }
    return true;
}

QString IniFile::readString(const QString& section, const QString& key, const QString& defaultValue) const
{
    const char* raw = d->ini.GetValue(key8(section).constData(), key8(key).constData(), nullptr);
    if (!raw)
        return defaultValue;
    return unquote(decodeValue(raw)).left(kMaxValueChars);
}

bool IniFile::hasKey(const QString& section, const QString& key) const
{
    return d->ini.GetValue(key8(section).constData(), key8(key).constData(), nullptr) != nullptr;
}

int IniFile::readInteger(const QString& section, const QString& key, int defaultValue) const
{
    if (!hasKey(section, key))
        return defaultValue;
    return parseInteger(readString(section, key), defaultValue);
}

int IniFile::parseInteger(const QString& text, int defaultValue)
{
    int i = 0;
    const int n = text.size();
    while (i < n && text[i].isSpace())
        ++i;
    bool negative = false;
    if (i < n && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    int base = 10;
    if (i < n && text[i] == QLatin1Char('$')) {
        base = 16;
        ++i;
    } else if (i + 1 < n && text[i] == QLatin1Char('0') &&
               (text[i + 1] == QLatin1Char('x') || text[i + 1] == QLatin1Char('X')) &&
               i + 2 < n && hexDigit(text[i + 2]) >= 0) {
        base = 16;
        i += 2;
    }
    long long value = 0;
    int digits = 0;
    for (; i < n; ++i) {
        const int dgt = hexDigit(text[i]);
        if (dgt < 0 || dgt >= base)
            break;
        value = value * base + dgt;
        ++digits;
        // Hexadecimal up to 8 digits may name a 32-bit pattern such as $FFFFFFFF.
        if (value > 0xFFFFFFFFLL)
            return defaultValue;
    }
    if (digits == 0)
        return defaultValue;
    if (base == 16 && !negative && value > INT_MAX)
        return static_cast<int>(static_cast<uint32_t>(value));
    if (negative)
        value = -value;
    if (value < INT_MIN || value > INT_MAX)
        return defaultValue;
    return static_cast<int>(value);
}

void IniFile::writeString(const QString& section, const QString& key, const QString& value)
{
    const QByteArray v = fileForm(value).toUtf8();
    d->ini.SetValue(key8(section).constData(), key8(key).constData(), v.constData());
}

void IniFile::writeInteger(const QString& section, const QString& key, int value)
{
    writeString(section, key, QString::number(value));
}

QByteArray IniFile::text() const
{
    std::string out;
    d->ini.Save(out, false);
    // The library separates sections by two blank lines; keep one, as a hand-made file has.
    QByteArray bytes;
    bytes.reserve(static_cast<qsizetype>(out.size()));
    bool lastBlank = true;
    for (const QByteArray& line : QByteArray::fromStdString(out).split('\n')) {
        const bool blank = line.isEmpty();
        if (blank && lastBlank)
            continue;
        bytes += line;
        bytes += '\n';
        lastBlank = blank;
    }
    while (bytes.endsWith("\n\n"))
        bytes.chop(1);
    if (d->crlf) {
        bytes.replace("\r\n", "\n");
        bytes.replace("\n", "\r\n");
    }
    return bytes;
}

bool IniFile::save(QString* error)
{
    auto fail = [&](const QString& message) {
        if (error)
            *error = message;
        return false;
    };
    if (d->loadFailed)
        return fail(d->loadError);
    if (d->path.isEmpty())
        return fail(QStringLiteral("Kein Dateiname"));
    const QFileInfo info(d->path);
    // A file marked read-only stays as it is, as it would on Windows.
    if (info.exists() && info.isFile() &&
        (!info.isWritable() ||
         !(info.permissions() & (QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther))))
        return fail(QStringLiteral("Datei ist schreibgeschützt: %1").arg(d->path));

    QSaveFile file(d->path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(QStringLiteral("Datei kann nicht geschrieben werden: %1 (%2)").arg(d->path, file.errorString()));
    const QByteArray bytes = text();
    if (file.write(bytes) != bytes.size()) {
        const QString why = file.errorString();
        file.cancelWriting();
        return fail(QStringLiteral("Datei kann nicht geschrieben werden: %1 (%2)").arg(d->path, why));
    }
    if (!file.commit())
        return fail(QStringLiteral("Datei kann nicht geschrieben werden: %1 (%2)").arg(d->path, file.errorString()));
    return true;
}
