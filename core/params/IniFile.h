#pragma once
// One INI text file in the form the Windows profile functions read and write: "[section]" lines
// and "key=value" lines, section and key names case-insensitive. Where a section name or a key
// appears twice, the first one counts: the first section of that name, the first key in it.
// Loaded whole, edited in memory, written back in one piece: a write changes the line of its key
// or adds one, every other line of the file stays as it was, byte for byte.
#include <QByteArray>
#include <QString>
#include <memory>

class IniFile {
public:
    IniFile();
    ~IniFile();
    IniFile(const IniFile&) = delete;
    IniFile& operator=(const IniFile&) = delete;

    // Files larger than this are refused rather than parsed.
    static constexpr qint64 kMaxFileBytes = 4 * 1024 * 1024;
    // Text values are read up to this many characters.
    static constexpr int kMaxValueChars = 2047;

    // Reads the file at path; a missing file is an empty INI. On failure error gets a message
    // and the object refuses to save, so a file it could not read is never overwritten.
    bool load(const QString& path, QString* error = nullptr);
    // Takes the text of an INI file from memory by the same rules; the object has no path then,
    // and its text comes out through text().
    bool loadData(const QByteArray& data, QString* error = nullptr);
    QString path() const;

    QString readString(const QString& section, const QString& key, const QString& defaultValue = {}) const;
    // Decimal, or hexadecimal after "0x" or "$"; leading blanks and a sign allowed, the leading
    // number taken when junk follows; not a number (or out of range) gives defaultValue.
    int readInteger(const QString& section, const QString& key, int defaultValue) const;
    bool hasKey(const QString& section, const QString& key) const;
    // The line of the file the key's value is read from, counting from 1; 0 when it is missing.
    int lineNumber(const QString& section, const QString& key) const;

    void writeString(const QString& section, const QString& key, const QString& value);
    void writeInteger(const QString& section, const QString& key, int value);

    // Replaces the file atomically; on failure the old file stays whole and error says why.
    bool save(QString* error = nullptr);
    // The file text save() would write.
    QByteArray text() const;

    // The integer rule of readInteger on one text.
    static int parseInteger(const QString& text, int defaultValue);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
