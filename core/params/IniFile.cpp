#include "core/params/IniFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstring>
#include <vector>

namespace {

// What one line of the file is to a reader.
enum class Kind : unsigned char {
    Blank,   // nothing but blanks
    Comment, // ';' or '#' first
    Header,  // "[name]"; what follows the ']' is ignored
    Broken,  // '[' without ']': opens a section that no name finds
    Entry,   // "key=value"
    Other,   // no '=', or nothing before it: read as nothing
};

enum class End : unsigned char { None, Lf, CrLf, Cr };

QByteArrayView endBytes(End e)
{
    switch (e) {
    case End::Lf:
        return "\n";
    case End::CrLf:
        return "\r\n";
    case End::Cr:
        return "\r";
    case End::None:
        break;
    }
    return {};
}

// One line of the file, or a run of lines that a reader passes over alike: blank lines and
// comments, or lines that say nothing a reader takes. A run holds the line ends between its lines
// in its text and takes the kind of its last line.
struct Line {
    QByteArray text; // without its (last) line end
    End end = End::None; // None only on the last line of a file that ends without one
    Kind kind = Kind::Blank;
    // The section name or the key, and the value, within text; blanks around each dropped.
    qsizetype nameStart = 0;
    qsizetype nameLength = 0;
    qsizetype valueStart = 0;
    qsizetype valueLength = 0;

    QByteArrayView name() const { return QByteArrayView(text).sliced(nameStart, nameLength); }
    QByteArrayView value() const { return QByteArrayView(text).sliced(valueStart, valueLength); }
};

// A key of a section: the hash of its name and the index of its line within the section.
struct KeyRef {
    size_t hash;
    qsizetype line;
    bool operator<(const KeyRef& o) const { return hash != o.hash ? hash < o.hash : line < o.line; }
};

// A header line and the lines up to the next one, as a range of the file's lines. The lines
// before the first header, and those after a broken header, form sections without a name.
struct Section {
    bool named = false;
    qsizetype first = 0; // the header when named
    qsizetype count = 0;
    // Its keys ordered by hash and then by line, so the first of equal keys comes first. Lines
    // are only ever added behind the last key of a section, so the indexes stay valid.
    std::vector<KeyRef> keys;
};

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

char asciiLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

// Names compare without regard to the case of ASCII letters, as the profile functions do.
size_t nameHash(QByteArrayView name)
{
    size_t h = 14695981039346656037ULL;
    const char* p = name.data();
    for (qsizetype i = 0; i < name.size(); ++i)
        h = (h ^ static_cast<unsigned char>(asciiLower(p[i]))) * 1099511628211ULL;
    return h;
}

bool sameName(QByteArrayView a, QByteArrayView b)
{
    if (a.size() != b.size())
        return false;
    const char* p = a.data();
    const char* q = b.data();
    if (std::memcmp(p, q, size_t(a.size())) == 0)
        return true;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (asciiLower(p[i]) != asciiLower(q[i]))
            return false;
    return true;
}

void classify(Line& l)
{
    const char* p = l.text.constData();
    const qsizetype n = l.text.size();
    qsizetype i = 0;
    while (i < n && isBlank(p[i]))
        ++i;
    l.nameStart = l.nameLength = l.valueStart = l.valueLength = 0;
    if (i == n) {
        l.kind = Kind::Blank;
        return;
    }
    if (p[i] == ';' || p[i] == '#') {
        l.kind = Kind::Comment;
        return;
    }
    if (p[i] == '[') {
        const qsizetype close = l.text.indexOf(']', i + 1);
        if (close < 0) {
            l.kind = Kind::Broken;
            return;
        }
        qsizetype s = i + 1;
        qsizetype e = close;
        while (s < e && isBlank(p[s]))
            ++s;
        while (e > s && isBlank(p[e - 1]))
            --e;
        l.kind = Kind::Header;
        l.nameStart = s;
        l.nameLength = e - s;
        return;
    }
    const qsizetype eq = l.text.indexOf('=', i);
    qsizetype keyEnd = eq;
    while (keyEnd > i && isBlank(p[keyEnd - 1]))
        --keyEnd;
    if (eq < 0 || keyEnd == i) {
        l.kind = Kind::Other;
        return;
    }
    qsizetype v = eq + 1;
    qsizetype vEnd = n;
    while (v < vEnd && isBlank(p[v]))
        ++v;
    while (vEnd > v && isBlank(p[vEnd - 1]))
        --vEnd;
    l.kind = Kind::Entry;
    l.nameStart = i;
    l.nameLength = keyEnd - i;
    l.valueStart = v;
    l.valueLength = vEnd - v;
}

bool passedOver(Kind k)
{
    return k == Kind::Blank || k == Kind::Comment;
}

Line makeLine(QByteArray text, End end)
{
    Line l;
    l.text = std::move(text);
    l.end = end;
    classify(l);
    return l;
}

// The index in lines of the first line of the section with that key, or -1.
qsizetype keyIndex(const std::vector<Line>& lines, const Section& s, QByteArrayView key)
{
    const size_t h = nameHash(key);
    auto it = std::lower_bound(s.keys.begin(), s.keys.end(), KeyRef{h, -1});
    for (; it != s.keys.end() && it->hash == h; ++it)
        if (sameName(lines[size_t(s.first + it->line)].name(), key))
            return s.first + it->line;
    return -1;
}

void addKey(const std::vector<Line>& lines, Section& s, qsizetype line)
{
    const KeyRef k{nameHash(lines[size_t(s.first + line)].name()), line};
    s.keys.insert(std::upper_bound(s.keys.begin(), s.keys.end(), k), k);
}

// A section or key name in the UTF-8 the file is compared in; names as short as the program's own
// need no allocation.
class Utf8Name {
public:
    explicit Utf8Name(QStringView name)
    {
        QStringEncoder utf8(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
        const qsizetype need = utf8.requiredSpace(name.size());
        char* out = stack_;
        if (need > qsizetype(sizeof stack_)) {
            heap_.resize(need);
            out = heap_.data();
        }
        view_ = QByteArrayView(out, utf8.appendToBuffer(out, name) - out);
    }
    Utf8Name(const Utf8Name&) = delete;
    Utf8Name& operator=(const Utf8Name&) = delete;
    operator QByteArrayView() const { return view_; }

private:
    char stack_[96];
    QByteArray heap_;
    QByteArrayView view_;
};

bool isAscii(QByteArrayView bytes)
{
    const char* p = bytes.data();
    for (qsizetype i = 0; i < bytes.size(); ++i)
        if (static_cast<unsigned char>(p[i]) >= 0x80)
            return false;
    return true;
}

// Files written on Windows carry the ANSI code page; text that is not UTF-8 is taken as Latin-1.
QString decodeValue(QByteArrayView bytes)
{
    if (isAscii(bytes))
        return QString::fromLatin1(bytes);
    // A byte-order mark at the start of a value is part of the text, not a signature to drop.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString s = utf8.decode(bytes);
    if (utf8.hasError())
        s = QString::fromLatin1(bytes);
    return s;
}

// One character of decoded text, or one byte of ASCII text.
char16_t unit(QChar c)
{
    return c.unicode();
}

char16_t unit(char c)
{
    return static_cast<unsigned char>(c);
}

// Like the profile functions: one pair of matching quotes around a value is dropped.
template <typename View>
View unquoted(View v)
{
    if (v.size() >= 2) {
        const char16_t first = unit(v.front());
        if ((first == u'"' || first == u'\'') && unit(v.back()) == first)
            return v.sliced(1, v.size() - 2);
    }
    return v;
}

// Text is read up to its length limit; a cut never leaves half a character.
QStringView cutToReadLength(QStringView v)
{
    if (v.size() > IniFile::kMaxValueChars) {
        qsizetype n = IniFile::kMaxValueChars;
        if (v.at(n - 1).isHighSurrogate())
            --n;
        return v.first(n);
    }
    return v;
}

// A value that would lose blanks or quotes on reading is written in quotes; line breaks would
// split the entry, and a NUL byte would end the file, so these are written as blanks.
QString fileForm(QString v)
{
    v.replace(QLatin1String("\r\n"), QLatin1String(" "));
    v.replace(QLatin1Char('\r'), QLatin1Char(' '));
    v.replace(QLatin1Char('\n'), QLatin1Char(' '));
    v.replace(QChar(0), QLatin1Char(' '));
    if (v.isEmpty())
        return v;
    const bool blankEdge = v.front().isSpace() || v.back().isSpace();
    if (blankEdge || unquoted(QStringView(v)).size() != v.size())
        return QLatin1Char('"') + v + QLatin1Char('"');
    return v;
}

int hexDigit(char16_t u)
{
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

// The integer rule of IniFile::readInteger over decoded text, or over the file's bytes when they
// are ASCII and so read the same.
template <typename Ch>
int integerOf(const Ch* text, qsizetype n, int defaultValue)
{
    qsizetype i = 0;
    while (i < n && QChar::isSpace(unit(text[i])))
        ++i;
    bool negative = false;
    if (i < n && (unit(text[i]) == u'-' || unit(text[i]) == u'+')) {
        negative = unit(text[i]) == u'-';
        ++i;
    }
    int base = 10;
    if (i < n && unit(text[i]) == u'$') {
        base = 16;
        ++i;
    } else if (i + 2 < n && unit(text[i]) == u'0' && (unit(text[i + 1]) == u'x' || unit(text[i + 1]) == u'X') &&
               hexDigit(unit(text[i + 2])) >= 0) {
        base = 16;
        i += 2;
    }
    long long value = 0;
    int digits = 0;
    for (; i < n; ++i) {
        const int dgt = hexDigit(unit(text[i]));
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

// The text of a key's value as a reader gets it.
QString textOf(const Line& l)
{
    const QString decoded = decodeValue(l.value());
    const QStringView text = cutToReadLength(unquoted(QStringView(decoded)));
    return text.size() == decoded.size() ? decoded : text.toString();
}

QString tooLarge()
{
    return QStringLiteral("Datei ist zu groß (mehr als %1 MB)").arg(IniFile::kMaxFileBytes / (1024 * 1024));
}

const char kUtf8Signature[] = "\xEF\xBB\xBF";

} // namespace

struct IniFile::Impl {
    QString path;
    bool loadFailed = false;
    QString loadError;

    // The text as loaded; lines not written since point into it.
    QByteArray data;
    QByteArray signature; // a UTF-8 byte-order mark the file starts with, kept as it is
    End newline = End::Lf; // the file's first line end, given to the lines it gets
    std::vector<Line> lines;
    std::vector<Section> sections;

    void reset()
    {
        lines.clear();
        sections.clear();
        sections.emplace_back();
        data.clear();
        signature.clear();
        newline = End::Lf;
        loadFailed = false;
        loadError.clear();
    }

    void parse(const QByteArray& bytes);
    const Line* find(QByteArrayView section, QByteArrayView key) const;
    qsizetype findIndex(QByteArrayView section, QByteArrayView key) const;
    int findSection(QByteArrayView name) const;
    int appendSection(QByteArrayView name);
    void write(QByteArrayView section, QByteArrayView key, QByteArrayView value);
    QByteArray text() const;
};

void IniFile::Impl::parse(const QByteArray& bytes)
{
    data = bytes;
    // A NUL byte ends the text: nothing after it is read, nor written back.
    qsizetype size = data.indexOf('\0');
    if (size < 0)
        size = data.size();
    const char* p = data.constData();
    qsizetype i = 0;
    if (size >= 3 && std::memcmp(p, kUtf8Signature, 3) == 0) {
        signature = data.first(3);
        i = 3;
    }
    // The next LF and CR at or after a place, found with memchr.
    auto next = [&](char c, qsizetype from) {
        const void* hit = std::memchr(p + from, c, size_t(size - from));
        return hit ? static_cast<const char*>(hit) - p : size;
    };
    // Room for the lines at once, as a usual file needs it: one per line end, but as runs are kept
    // as one, no more than a header or key and a run of other lines for each '[' and '='.
    auto count = [&](char c) {
        qsizetype n = 0;
        for (qsizetype at = next(c, i); at < size; at = next(c, at + 1))
            ++n;
        return n;
    };
    const qsizetype ends = std::max(count('\n'), count('\r')) + 1;
    const qsizetype marks = 2 * (count('[') + count('=')) + 2;
    lines.reserve(size_t(std::min(ends, marks)));

    bool newlineSeen = false;
    qsizetype runStart = 0; // where the text of the last line or run begins
    qsizetype lf = next('\n', i);
    qsizetype cr = next('\r', i);
    while (i < size) {
        if (lf < i)
            lf = next('\n', i);
        if (cr < i)
            cr = next('\r', i);
        const qsizetype j = std::min(lf, cr);
        End end = End::None;
        qsizetype endLength = 0;
        if (j < size) {
            const bool crlf = p[j] == '\r' && j + 1 < size && p[j + 1] == '\n';
            end = crlf ? End::CrLf : (p[j] == '\r' ? End::Cr : End::Lf);
            endLength = crlf ? 2 : 1;
            if (!newlineSeen)
                newline = end;
            newlineSeen = true;
        }
        Line l = makeLine(QByteArray::fromRawData(p + i, j - i), end);
        if (l.kind == Kind::Header || l.kind == Kind::Broken) {
            Section& added = sections.emplace_back();
            added.named = l.kind == Kind::Header;
            added.first = qsizetype(lines.size());
        }
        Section& current = sections.back();
        // Runs of lines that are read alike are kept as one, so a file of blank lines or of
        // lines without keys costs no more than its text.
        Line* last = current.count > 0 ? &lines.back() : nullptr;
        if (last && ((passedOver(last->kind) && passedOver(l.kind)) ||
                     (last->kind == Kind::Other && l.kind == Kind::Other))) {
            last->text = QByteArray::fromRawData(p + runStart, j - runStart);
            last->end = end;
            last->kind = l.kind;
        } else {
            lines.push_back(std::move(l));
            if (lines.back().kind == Kind::Entry)
                current.keys.push_back(KeyRef{nameHash(lines.back().name()), current.count});
            ++current.count;
            runStart = i;
        }
        i = j + endLength;
    }
    for (Section& sec : sections)
        std::sort(sec.keys.begin(), sec.keys.end());
}

int IniFile::Impl::findSection(QByteArrayView name) const
{
    for (size_t s = 0; s < sections.size(); ++s)
        if (sections[s].named && sameName(lines[size_t(sections[s].first)].name(), name))
            return int(s);
    return -1;
}

qsizetype IniFile::Impl::findIndex(QByteArrayView section, QByteArrayView key) const
{
    const int s = findSection(section);
    return s < 0 ? -1 : keyIndex(lines, sections[size_t(s)], key);
}

const Line* IniFile::Impl::find(QByteArrayView section, QByteArrayView key) const
{
    const qsizetype k = findIndex(section, key);
    return k < 0 ? nullptr : &lines[size_t(k)];
}

int IniFile::Impl::appendSection(QByteArrayView name)
{
    // After one blank line, unless the file is empty or already ends in one.
    if (!lines.empty()) {
        Line& last = lines.back();
        if (last.end == End::None)
            last.end = newline;
        if (last.kind != Kind::Blank) {
            lines.push_back(makeLine(QByteArray(), newline));
            ++sections.back().count;
        }
    }
    Section& added = sections.emplace_back();
    added.named = true;
    added.first = qsizetype(lines.size());
    added.count = 1;
    lines.push_back(makeLine('[' + name.toByteArray() + ']', newline));
    return int(sections.size() - 1);
}

void IniFile::Impl::write(QByteArrayView section, QByteArrayView key, QByteArrayView value)
{
    int s = findSection(section);
    if (s < 0)
        s = appendSection(section);
    Section& sec = sections[size_t(s)];
    if (const qsizetype k = keyIndex(lines, sec, key); k >= 0) {
        // The line keeps its own spelling of the key, the blanks around the '=', and its line end.
        Line& l = lines[size_t(k)];
        QByteArray text;
        text.reserve(l.valueStart + value.size());
        text.append(QByteArrayView(l.text).first(l.valueStart));
        text.append(value);
        l = makeLine(std::move(text), l.end);
        return;
    }
    // A new key goes after the last line of the section that says something, ahead of the blank
    // lines and comments that lead into the next section.
    qsizetype at = sec.count;
    while (at > 0 && passedOver(lines[size_t(sec.first + at - 1)].kind))
        --at;
    if (at > 0 && lines[size_t(sec.first + at - 1)].end == End::None)
        lines[size_t(sec.first + at - 1)].end = newline;
    QByteArray text;
    text.reserve(key.size() + 1 + value.size());
    text.append(key);
    text.append('=');
    text.append(value);
    lines.insert(lines.begin() + sec.first + at, makeLine(std::move(text), newline));
    ++sec.count;
    for (size_t later = size_t(s) + 1; later < sections.size(); ++later)
        ++sections[later].first;
    addKey(lines, sec, at);
}

QByteArray IniFile::Impl::text() const
{
    qsizetype size = signature.size();
    for (const Line& l : lines)
        size += l.text.size() + endBytes(l.end).size();
    QByteArray out;
    out.reserve(size);
    out += signature;
    for (const Line& l : lines) {
        out += l.text;
        out += endBytes(l.end);
    }
    return out;
}

IniFile::IniFile() : d(std::make_unique<Impl>())
{
    d->reset();
}

IniFile::~IniFile() = default;

QString IniFile::path() const
{
    return d->path;
}

bool IniFile::loadData(const QByteArray& data, QString* error)
{
    d->reset();
    d->path.clear();
    if (data.size() > kMaxFileBytes) {
        d->loadFailed = true;
        d->loadError = tooLarge();
        if (error)
            *error = d->loadError;
        return false;
    }
    d->parse(data);
    return true;
}

bool IniFile::load(const QString& path, QString* error)
{
    d->reset();
    d->path = path;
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
        return fail(tooLarge() + QStringLiteral(": ") + path);
    QFile file(path);
    // Read straight into one buffer; the file's own read buffer would only copy.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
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
        return fail(tooLarge() + QStringLiteral(": ") + path);
    const bool loaded = loadData(data, error);
    d->path = path;
    return loaded;
}

QString IniFile::readString(const QString& section, const QString& key, const QString& defaultValue) const
{
    const Line* l = d->find(Utf8Name(section), Utf8Name(key));
    if (!l)
        return defaultValue;
    return textOf(*l);
}

bool IniFile::hasKey(const QString& section, const QString& key) const
{
    return d->find(Utf8Name(section), Utf8Name(key)) != nullptr;
}

int IniFile::lineNumber(const QString& section, const QString& key) const
{
    const qsizetype k = d->findIndex(Utf8Name(section), Utf8Name(key));
    if (k < 0)
        return 0;
    // Every line before it ends once, and a run of lines holds the ends between its lines.
    int number = 1;
    for (qsizetype i = 0; i < k; ++i) {
        const QByteArray& text = d->lines[size_t(i)].text;
        for (qsizetype c = 0; c < text.size(); ++c)
            if (text[c] == '\r' || (text[c] == '\n' && (c == 0 || text[c - 1] != '\r')))
                ++number;
        ++number;
    }
    return number;
}

int IniFile::readInteger(const QString& section, const QString& key, int defaultValue) const
{
    const Line* l = d->find(Utf8Name(section), Utf8Name(key));
    if (!l)
        return defaultValue;
    // Digits need no decoding: ASCII reads the same as bytes or as text, at one byte a character.
    const QByteArrayView raw = l->value();
    if (isAscii(raw)) {
        const QByteArrayView text = unquoted(raw);
        return integerOf(text.data(), std::min<qsizetype>(text.size(), kMaxValueChars), defaultValue);
    }
    return parseInteger(textOf(*l), defaultValue);
}

int IniFile::parseInteger(const QString& text, int defaultValue)
{
    return integerOf(text.constData(), text.size(), defaultValue);
}

void IniFile::writeString(const QString& section, const QString& key, const QString& value)
{
    d->write(Utf8Name(section), Utf8Name(key), fileForm(value).toUtf8());
}

void IniFile::writeInteger(const QString& section, const QString& key, int value)
{
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    d->write(Utf8Name(section), Utf8Name(key), QByteArrayView(digits, end - digits));
}

QByteArray IniFile::text() const
{
    return d->text();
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
