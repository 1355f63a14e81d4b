// The INI file layer and the settings and reference file mapping over it.
#include <QTest>

#include "core/params/IniFile.h"
#include "core/params/ReferenceFile.h"
#include "core/params/SettingsFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <unistd.h>

namespace {

// Writes bytes to path, replacing what was there. QVERIFY in a void helper returns only from the
// helper, so a failed open leaves the calling test running.
void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A missing or unreadable file reads as empty.
QByteArray readBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The twelve parameters are in the order writeSettings writes their keys, FrequencyOn through
// ucQTmin; 0xC1 appears in the file as Config=193. The legend has non-ASCII characters so UTF-8 is
// checked both ways.
SettingsData sampleSettings()
{
    SettingsData s;
    s.hwid = QStringLiteral("GL-L305");
    s.version = 170;
    const uint8_t p[12] = {5, 6, 0xC1, 255, 20, 200, 90, 110, 3, 2, 4, 200};
    std::copy(p, p + 12, s.params);
    s.legend = QString::fromUtf8("Linie 3 – Öffner, 25°C");
    return s;
}

} // namespace

class TestIniFile : public QObject {
    Q_OBJECT
private:
    // One temporary directory for all tests of this object; tests that reuse a file name remove it
    // first.
    QTemporaryDir dir_;
    QString file(const char* name) const { return dir_.filePath(QString::fromLatin1(name)); }

private slots:
    // Loading a missing file succeeds and starts empty. Saving then writes the [settings] keys in
    // a fixed order with LF line ends, and the file reads back to the same values.
    void settingsRoundTrip()
    {
        const QString path = file("round.ini");
        IniFile out;
        QVERIFY(out.load(path));
        writeSettings(out, sampleSettings());
        QString error;
        QVERIFY2(out.save(&error), qPrintable(error));

        QCOMPARE(readBytes(path),
                 QByteArray("[settings]\nHWID=GL-L305\nVersion=170\nFrequencyOn=5\nFrequencyOff=6\n"
                            "Config=193\nNoLevelTime=255\nReference0=20\nReference1=200\nLevelMin=90\n"
                            "LevelMax=110\nOffset=3\nCycle=2\nCompareCount=4\nucQTmin=200\nLegend=")
                     + sampleSettings().legend.toUtf8() + "\n");

        IniFile in;
        QVERIFY(in.load(path));
        const SettingsData got = readSettings(in);
        const SettingsData want = sampleSettings();
        QCOMPARE(got.hwid, want.hwid);
        QCOMPARE(got.version, 170);
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(got.params), 12),
                 QByteArray(reinterpret_cast<const char*>(want.params), 12));
        QCOMPARE(got.legend, want.legend);
        QCOMPARE(versionLogLine(got.version), QStringLiteral("Datei: V1.70"));
    }

    // Texts an INI reader might trim, unquote, split at = or ;, or take for a header; each must
    // read back exactly as written.
    void textsComeBackUnchanged_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QString();
        QTest::newRow("blanks around") << QStringLiteral("  Standardwerte  ");
        QTest::newRow("quoted") << QStringLiteral("\"Kunde A\"");
        QTest::newRow("single quoted") << QStringLiteral("'x'");
        QTest::newRow("equals and semicolon") << QStringLiteral("a=b ; c");
        QTest::newRow("section look-alike") << QStringLiteral("[settings]");
        QTest::newRow("multi-line tag") << QStringLiteral("<<<END");
        QTest::newRow("HW-ID?") << QStringLiteral("HW-ID?");
    }
    void textsComeBackUnchanged()
    {
        QFETCH(QString, text);
        const QString path = file("texts.ini");
        // Rows share one file name, so the previous row's file is removed.
        QFile::remove(path);
        {
            IniFile out;
            QVERIFY(out.load(path));
            out.writeString("settings", "Legend", text);
            // A key after the legend shows that the legend neither swallowed nor split the next
            // line.
            out.writeString("settings", "After", "x");
            QVERIFY(out.save());
        }
        IniFile in;
        QVERIFY(in.load(path));
        // The default "missing" tells an absent key apart from the empty text of the first row.
        QCOMPARE(in.readString("settings", "Legend", "missing"), text);
        QCOMPARE(in.readString("settings", "After"), QStringLiteral("x"));
    }

    // Each CR, LF, CRLF or NUL becomes one blank, so "\r\n" gives one blank, not two.
    void lineBreaksCannotSplitTheFile_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("read");
        QTest::newRow("line breaks") << QStringLiteral("eins\n[evil]\r\nzwei=3") << QStringLiteral("eins [evil] zwei=3");
        // A NUL byte would end the file's text and hide what follows it.
        QTest::newRow("NUL") << QStringLiteral("eins\n[evil]\rzwei=3") + QChar(0) + QStringLiteral("vier")
                             << QStringLiteral("eins [evil] zwei=3 vier");
    }
    void lineBreaksCannotSplitTheFile()
    {
        QFETCH(QString, text);
        QFETCH(QString, read);
        const QString path = file("breaks.ini");
        QFile::remove(path);
        IniFile out;
        QVERIFY(out.load(path));
        out.writeString("settings", "Legend", text);
        out.writeString("settings", "After", "x");
        QVERIFY(out.save());
        IniFile in;
        QVERIFY(in.load(path));
        QCOMPARE(in.readString("settings", "Legend"), read);
        QCOMPARE(in.readString("settings", "After"), QStringLiteral("x"));
        // No [evil] section arose from the text.
        QVERIFY(!in.hasKey("evil", "zwei"));
    }

    // Texts are cut to 2047 UTF-16 units. With 2046 'a' plus a two-unit character, keeping that
    // character would need 2048 units, so it is dropped. With 2045 'a' it ends exactly at 2047 and
    // stays.
    void longTextCut_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("read");
        QTest::newRow("plain") << QString(3000, QLatin1Char('a')) << QString(2047, QLatin1Char('a'));
        // U+1F600 takes two UTF-16 units; the cut never keeps half of it.
        const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
        QTest::newRow("two-unit character at the cut") << QString(2046, QLatin1Char('a')) + emoji + "b"
                                                       << QString(2046, QLatin1Char('a'));
        QTest::newRow("two-unit character just fits") << QString(2045, QLatin1Char('a')) + emoji + "b"
                                                      << QString(2045, QLatin1Char('a')) + emoji;
    }
    void longTextCut()
    {
        QFETCH(QString, text);
        QFETCH(QString, read);
        const QString path = file("long.ini");
        QFile::remove(path);
        IniFile out;
        QVERIFY(out.load(path));
        out.writeString("settings", "Legend", text);
        QVERIFY(out.save());
        IniFile in;
        QVERIFY(in.load(path));
        QCOMPARE(in.readString("settings", "Legend"), read);
        // What was read, written back, reads back the same.
        in.writeString("settings", "Legend", read);
        // The cut text, written back and loaded from memory, stays the same, so a second cut
        // changes nothing.
        IniFile again;
        QVERIFY(again.loadData(in.text()));
        QCOMPARE(again.readString("settings", "Legend"), read);
    }

    // writeSettings replaces FrequencyOn and Legend where they stand and adds the missing keys
    // after Legend inside [settings]. The comment, [first], the blank line and [last] are left
    // untouched.
    void otherContentStaysWhereItStands()
    {
        const QString path = file("keep.ini");
        writeBytes(path, "; made by hand\n[first]\nalpha=1\n\n[settings]\nCustom=keep me\nFrequencyOn=9\n"
                         "Legend=old\n\n[last]\nomega=2\n");
        IniFile ini;
        QVERIFY(ini.load(path));
        writeSettings(ini, sampleSettings());
        QVERIFY(ini.save());
        const QByteArray text = readBytes(path);
        QVERIFY(text.startsWith("; made by hand\n"));
        QVERIFY(text.contains("[first]\nalpha=1\n\n[settings]\nCustom=keep me\nFrequencyOn=5\nLegend="));
        QVERIFY(text.endsWith("\n\n[last]\nomega=2\n"));
        const int settings = text.indexOf("[settings]");
        const int last = text.indexOf("[last]");
        QVERIFY(settings > 0 && last > settings);
        QVERIFY(text.indexOf("omega=2", last) > last);
        // Existing keys replaced where they stand, new ones appended in the order written.
        const int custom = text.indexOf("Custom=keep me");
        const int freq = text.indexOf("FrequencyOn=5");
        const int legend = text.indexOf("Legend=");
        const int hwid = text.indexOf("HWID=");
        const int quality = text.indexOf("ucQTmin=200");
        QVERIFY(custom > settings && custom < freq);
        QVERIFY(freq < legend);
        // Appended keys follow Legend in the order written: HWID, then Version, then the rest up
        // to ucQTmin.
        QVERIFY(legend < hwid && hwid < text.indexOf("Version=170") && quality > hwid);
        QVERIFY(quality < last);
        QVERIFY(!text.contains("FrequencyOn=9"));
        // "old" was the previous legend value.
        QVERIFY(!text.contains("old"));
    }

    // A file as the Windows profile functions leave it: CRLF and keys in another case.
    void windowsFileLoads()
    {
        const QString path = file("windows.ini");
        writeBytes(path, "[SETTINGS]\r\nhwid=GL-100\r\nVERSION=170\r\nfrequencyon=7\r\nFrequencyOFF=3\r\n"
                         "config=0x41\r\nNoLevelTime=$1F\r\nReference0=  12\r\nReference1=300\r\n"
                         "LevelMin=-1\r\nLevelMax=110abc\r\nOffset=abc\r\nlegend=Werk \xC4\x0D\x0A");
        IniFile ini;
        QVERIFY(ini.load(path));
        const SettingsData s = readSettings(ini);
        QCOMPARE(s.hwid, QStringLiteral("GL-100"));
        QCOMPARE(s.version, 170);
        // Traced from the file: 0x41 and $1F are hex, and "  12" skips its blanks. 300 keeps its
        // low 8 bits, 44, and -1 becomes 255. "110abc" stops at the junk. "abc" and the missing
        // Cycle, CompareCount and ucQTmin give 0. Lower-case keys are found too.
        const int expected[12] = {7, 3, 0x41, 0x1F, 12, 44, 255, 110, 0, 0, 0, 0};
        for (int j = 0; j < 12; ++j)
            QVERIFY2(s.params[j] == expected[j], kSettingsParamKeys[j]);
        QCOMPARE(s.legend, QString::fromUtf8("Werk Ä")); // ANSI text taken as Latin-1

        // Saved back, it keeps its line ends and its own spelling of the keys.
        writeSettings(ini, s);
        QVERIFY(ini.save());
        const QByteArray text = readBytes(path);
        QVERIFY(text.startsWith("[SETTINGS]\r\nhwid=GL-100\r\nVERSION=170\r\nfrequencyon=7\r\n"));
        // With every CRLF removed no LF is left, so each line, new keys included, ends in CRLF.
        QVERIFY(!QByteArray(text).replace("\r\n", "").contains('\n'));
    }

    // A file kept by hand on Windows: sections and keys twice in other cases, comments, CRLF.
    void duplicatesReadFirstAndStayOnSave()
    {
        // Section and key names match regardless of case. Reading uses only the first section
        // named settings and the first of two keys with the same name.
        const QByteArray before = "; Pr\xC3\xBC" "fstand 2, von Hand gepflegt\r\n"
                                  "[Kunde]\r\n"
                                  "Name=Velmar\r\n"
                                  "\r\n"
                                  "[Settings]\r\n"
                                  "HWID=FGL-20\r\n"
                                  "frequencyon=7\r\n"
                                  "FREQUENCYON=8\r\n"
                                  "  Legend = erste  \r\n"
                                  "; alte Werte\r\n"
                                  "Config=0x41\r\n"
                                  "\r\n"
                                  "[SETTINGS]\r\n"
                                  "FrequencyOff=9\r\n"
                                  "HWID=zweite\r\n"
                                  "[settings]\r\n"
                                  "Version=99\r\n"
                                  "\r\n"
                                  "[kunde]\r\n"
                                  "Name=Andere\r\n";
        const QString path = file("hand.ini");
        writeBytes(path, before);
        IniFile ini;
        QVERIFY(ini.load(path));
        // [Kunde] and [kunde] are one name, and the first of them holds Name.
        QCOMPARE(ini.readString("kunde", "name"), QStringLiteral("Velmar"));
        const SettingsData s = readSettings(ini);
        QCOMPARE(s.hwid, QStringLiteral("FGL-20"));
        QCOMPARE(s.legend, QStringLiteral("erste"));
        QCOMPARE(int(s.params[0]), 7);    // FrequencyOn: the first of the two
        QCOMPARE(int(s.params[2]), 0x41); // Config
        // Keys that only a later section of the same name holds are not read.
        QCOMPARE(int(s.params[1]), 0);    // FrequencyOff
        QCOMPARE(s.version, 0);
        // FrequencyOff exists only in a later section, which hasKey does not see either.
        QVERIFY(!ini.hasKey("settings", "FrequencyOff"));

        writeSettings(ini, sampleSettings());
        QVERIFY(ini.save());
        // In the first section, existing keys keep their spelling and the blanks around '=', and
        // the second FREQUENCYON stays. Missing keys go after Config, the last key, ahead of the
        // blank line, in write order. Later sections are untouched.
        const QByteArray after = "; Pr\xC3\xBC" "fstand 2, von Hand gepflegt\r\n"
                                 "[Kunde]\r\n"
                                 "Name=Velmar\r\n"
                                 "\r\n"
                                 "[Settings]\r\n"
                                 "HWID=GL-L305\r\n"
                                 "frequencyon=5\r\n"
                                 "FREQUENCYON=8\r\n"
                                 "  Legend = " + sampleSettings().legend.toUtf8() + "\r\n"
                                 "; alte Werte\r\n"
                                 "Config=193\r\n"
                                 "Version=170\r\n"
                                 "FrequencyOff=6\r\n"
                                 "NoLevelTime=255\r\n"
                                 "Reference0=20\r\n"
                                 "Reference1=200\r\n"
                                 "LevelMin=90\r\n"
                                 "LevelMax=110\r\n"
                                 "Offset=3\r\n"
                                 "Cycle=2\r\n"
                                 "CompareCount=4\r\n"
                                 "ucQTmin=200\r\n"
                                 "\r\n"
                                 "[SETTINGS]\r\n"
                                 "FrequencyOff=9\r\n"
                                 "HWID=zweite\r\n"
                                 "[settings]\r\n"
                                 "Version=99\r\n"
                                 "\r\n"
                                 "[kunde]\r\n"
                                 "Name=Andere\r\n";
        QCOMPARE(readBytes(path), after);

        // The saved file reads back as the sample.
        IniFile back;
        QVERIFY(back.load(path));
        const SettingsData got = readSettings(back);
        QCOMPARE(got.hwid, sampleSettings().hwid);
        QCOMPARE(got.legend, sampleSettings().legend);
        QCOMPARE(got.version, 170);
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(got.params), 12),
                 QByteArray(reinterpret_cast<const char*>(sampleSettings().params), 12));
    }

    // A found key keeps its spelling and the blanks around '='. A new key goes after the section's
    // last line that is neither blank nor comment, even a line without a key. A missing section is
    // appended after a blank line. New lines use the file's line end, and a last line without one
    // gets one. A header with blanks and a remark still counts, a header without ']' ends the
    // section, and a NUL ends the text.
    void writesTouchOnlyTheirLines_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QByteArray>("after");
        QTest::newRow("in place, own spelling and blanks") << QByteArray("[s]\nA = 1\nb=2\n") << "s" << "a"
                                                           << QByteArray("[s]\nA = 7\nb=2\n");
        QTest::newRow("first of two keys") << QByteArray("[s]\na=1\nA=2\n") << "s" << "a"
                                           << QByteArray("[s]\na=7\nA=2\n");
        QTest::newRow("first of two sections") << QByteArray("[s]\na=1\n[S]\nb=2\n") << "s" << "b"
                                               << QByteArray("[s]\na=1\nb=7\n[S]\nb=2\n");
        QTest::newRow("new key ahead of blank and comment")
            << QByteArray("[s]\na=1\n\n; zu t\n[t]\nx=1\n") << "s" << "b"
            << QByteArray("[s]\na=1\nb=7\n\n; zu t\n[t]\nx=1\n");
        QTest::newRow("new key after lines without keys")
            << QByteArray("[s]\na=1\nMüll\n=leer\n\n[t]\n") << "s" << "b"
            << QByteArray("[s]\na=1\nMüll\n=leer\nb=7\n\n[t]\n");
        QTest::newRow("new key after a header alone") << QByteArray("[s]\n\n[t]\n") << "s" << "b"
                                                      << QByteArray("[s]\nb=7\n\n[t]\n");
        QTest::newRow("last line without line end") << QByteArray("[s]\na=1") << "s" << "b"
                                                    << QByteArray("[s]\na=1\nb=7\n");
        QTest::newRow("new section after a blank line") << QByteArray("[t]\nx=1\n") << "s" << "a"
                                                        << QByteArray("[t]\nx=1\n\n[s]\na=7\n");
        QTest::newRow("new section, no line end") << QByteArray("; nur\n; Kommentar") << "s" << "a"
                                                  << QByteArray("; nur\n; Kommentar\n\n[s]\na=7\n");
        QTest::newRow("new section in an empty file") << QByteArray() << "s" << "a" << QByteArray("[s]\na=7\n");
        QTest::newRow("keys before any section") << QByteArray("a=1\n") << "s" << "a"
                                                 << QByteArray("a=1\n\n[s]\na=7\n");
        QTest::newRow("CRLF for new lines") << QByteArray("[t]\r\nx=1\r\n") << "s" << "a"
                                            << QByteArray("[t]\r\nx=1\r\n\r\n[s]\r\na=7\r\n");
        QTest::newRow("byte-order mark kept") << QByteArray("\xEF\xBB\xBF[s]\na=1\n") << "s" << "a"
                                              << QByteArray("\xEF\xBB\xBF[s]\na=7\n");
        QTest::newRow("header with blanks and a remark") << QByteArray("[ s ] ; alt\na=1\n") << "s" << "a"
                                                         << QByteArray("[ s ] ; alt\na=7\n");
        QTest::newRow("broken header ends the section") << QByteArray("[s]\na=1\n[t\nb=1\n") << "s" << "b"
                                                        << QByteArray("[s]\na=1\nb=7\n[t\nb=1\n");
        // The explicit length 17 keeps the NUL; everything after it is dropped.
        QTest::newRow("a NUL byte ends the text") << QByteArray("[s]\na=1\n\0[s]\nb=1\n", 17) << "s" << "b"
                                                  << QByteArray("[s]\na=1\nb=7\n");
    }
    void writesTouchOnlyTheirLines()
    {
        QFETCH(QByteArray, before);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QByteArray, after);
        IniFile ini;
        QVERIFY(ini.loadData(before));
        ini.writeInteger(section, key, 7);
        QCOMPARE(ini.text(), after);
        IniFile back;
        QVERIFY(back.loadData(ini.text()));
        // Reloading the written text finds the key with value 7.
        QCOMPARE(back.readInteger(section, key, -1), 7);
    }

    // Untouched text comes out as the same bytes: BOM, mixed and lone-CR line ends, a header
    // without ']', junk lines, text after a header, an indented comment, and a last value without
    // a line end.
    void unchangedTextComesOutAsItCameIn()
    {
        const QByteArray text = "\xEF\xBB\xBF; Kopf\r\n\r\n[a]\rx = 1 \n\n[b\n=2\njunk\n[settings]\tRest\r\n"
                                "HWID=\xC4\r\n  ; eingerückt\r\nLegend=  \"zitiert\"  ";
        IniFile ini;
        QVERIFY(ini.loadData(text));
        QCOMPARE(ini.text(), text);
        // "x = 1 " trims to 1 and is found even though the line before it ends in a lone CR.
        QCOMPARE(ini.readInteger("a", "x", -1), 1);
        // The byte 0xC4 is not valid UTF-8 and reads as Latin-1 Ä.
        QCOMPARE(ini.readString("settings", "HWID"), QString::fromUtf8("Ä"));
        // Blanks and the surrounding quotes are stripped on reading.
        QCOMPARE(ini.readString("settings", "Legend"), QStringLiteral("zitiert"));
    }

    // Blanks and a sign may come first, then decimal digits, or hex after 0x, 0X or $. Digits are
    // read until the first non-digit, so "0x" yields its 0. No digits at all, or a value past 32
    // bits, gives the default, while $FFFFFFFF gives -1 as a 32-bit pattern.
    void integers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("value");
        QTest::newRow("decimal") << "42" << 42;
        QTest::newRow("negative") << "-1" << -1;
        QTest::newRow("plus") << "+7" << 7;
        QTest::newRow("0x hex") << "0x1F" << 31;
        QTest::newRow("0X hex") << "0X1f" << 31;
        QTest::newRow("dollar hex") << "$1F" << 31;
        QTest::newRow("negative hex") << "-$10" << -16;
        QTest::newRow("32-bit pattern") << "$FFFFFFFF" << -1;
        QTest::newRow("leading blanks") << "   12" << 12;
        QTest::newRow("trailing junk") << "12abc" << 12;
        QTest::newRow("hex trailing junk") << "0x1FZ" << 31;
        QTest::newRow("0x without digits") << "0x" << 0;
        QTest::newRow("not a number") << "abc" << -99;
        QTest::newRow("empty") << "" << -99;
        QTest::newRow("only sign") << "-" << -99;
        QTest::newRow("dollar alone") << "$" << -99;
        QTest::newRow("too large") << "99999999999" << -99;
        QTest::newRow("int max") << "2147483647" << 2147483647;
        QTest::newRow("int min") << "-2147483648" << int(-2147483647 - 1);
    }
    void integers()
    {
        QFETCH(QString, text);
        QFETCH(int, value);
        // -99 is the default, so rows expecting -99 are the texts that are refused.
        QCOMPARE(IniFile::parseInteger(text, -99), value);
    }

    // Lines count from 1 and the BOM is no line. CR, LF and CRLF each end a line, the first of two
    // matches counts, and a missing key gives 0.
    void keysKnowTheirLine_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("line");
        QTest::newRow("after the header") << QByteArray("[s]\nA=1") << "s" << "A" << 2;
        QTest::newRow("LF") << QByteArray("[s]\nA=1\nB=2\n") << "s" << "B" << 3;
        QTest::newRow("CR LF") << QByteArray("[s]\r\nA=1\r\nB=2\r\n") << "s" << "B" << 3;
        // Lookup ignores case: "b" finds B.
        QTest::newRow("CR alone") << QByteArray("[s]\rA=1\rB=2") << "s" << "b" << 3;
        // Blank lines and comments are kept as one run, yet each counts.
        QTest::newRow("blank and comment run") << QByteArray("[s]\n\n; x\n\r\n# y\nB=2\n") << "s" << "B" << 6;
        QTest::newRow("lines without a key") << QByteArray("[s]\njunk\nmore junk\nB=2\n") << "s" << "B" << 4;
        QTest::newRow("first of two") << QByteArray("[s]\nB=1\n[t]\n[s]\nB=2\n") << "s" << "B" << 2;
        QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF[s]\nB=2\n") << "s" << "B" << 2;
        QTest::newRow("missing") << QByteArray("[s]\nA=1\n") << "s" << "B" << 0;
    }
    void keysKnowTheirLine()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(int, line);
        IniFile ini;
        QVERIFY(ini.loadData(text));
        QCOMPARE(ini.lineNumber(section, key), line);
    }

    // Missing keys read as 0 or empty, and readInteger and readString return the given default for
    // a missing key or section.
    void missingKeysGiveDefaults()
    {
        const QString path = file("partial.ini");
        writeBytes(path, "[settings]\nFrequencyOn=5\n");
        IniFile ini;
        QVERIFY(ini.load(path));
        const SettingsData s = readSettings(ini);
        QCOMPARE(s.hwid, QString());
        QCOMPARE(s.version, 0);
        QCOMPARE(int(s.params[0]), 5);
        for (int j = 1; j < 12; ++j)
            QCOMPARE(int(s.params[j]), 0);
        QCOMPARE(s.legend, QString());
        QCOMPARE(ini.readInteger("settings", "Nope", 17), 17);
        QCOMPARE(ini.readString("nosection", "FrequencyOn", "d"), QStringLiteral("d"));
        // The expected text matches the low 8 bits of 300, which is 44, shown the way 170 is shown
        // as V1.70.
        QCOMPARE(versionLogLine(300), QStringLiteral("Datei: V0.44"));
    }

    // Files that are not settings files still load, with every setting 0.
    void oddFilesLoadAsZeros_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("plain text") << QByteArray("Dies ist keine INI-Datei.\nNur Text.\n");
        QTest::newRow("keys without section") << QByteArray("FrequencyOn=5\nConfig=3\n");
        // The explicit length 14 keeps the embedded zero bytes.
        QTest::newRow("binary with zeros") << QByteArray("\x00\xFF\xFE[settings\x00]\n=\x01\x02", 14);
        QByteArray noise;
        // 64 KiB of noise derived from the index alone, the same on every run.
        for (int i = 0; i < 65536; ++i)
            noise.append(char((i * 7919) >> 3));
        QTest::newRow("binary noise") << noise;
        // Without ']' the first line is no header, so FrequencyOn belongs to no section.
        QTest::newRow("broken header") << QByteArray("[settings\nFrequencyOn=5\n");
    }
    void oddFilesLoadAsZeros()
    {
        QFETCH(QByteArray, content);
        const QString path = file("odd.ini");
        writeBytes(path, content);
        IniFile ini;
        QString error;
        QVERIFY2(ini.load(path, &error), qPrintable(error));
        const SettingsData s = readSettings(ini);
        QCOMPARE(s.hwid, QString());
        QCOMPARE(s.version, 0);
        for (int j = 0; j < 12; ++j)
            QCOMPARE(int(s.params[j]), 0);
    }

    // The load fails with an error and nothing is read. Saving is refused and the file keeps its
    // size. loadData refuses the same bytes with an error naming 4 MB and leaves the text empty.
    void hugeFileRefused()
    {
        const QString path = file("huge.ini");
        QByteArray content("[settings]\nFrequencyOn=5\n");
        // The header plus kMaxFileBytes, so the content is over the limit by the header's length.
        content.append(QByteArray(IniFile::kMaxFileBytes, 'x'));
        writeBytes(path, content);
        IniFile ini;
        QString error;
        QVERIFY(!ini.load(path, &error));
        QVERIFY(!error.isEmpty());
        QCOMPARE(readSettings(ini).params[0], uint8_t(0));
        // A file that could not be read is never overwritten.
        writeSettings(ini, sampleSettings());
        QVERIFY(!ini.save(&error));
        QCOMPARE(QFileInfo(path).size(), qint64(content.size()));

        // The same text from memory is refused alike.
        IniFile fromMemory;
        error.clear();
        QVERIFY(!fromMemory.loadData(content, &error));
        QVERIFY(error.contains(QLatin1String("4 MB")));
        QCOMPARE(fromMemory.readInteger("settings", "FrequencyOn", -1), -1);
        QVERIFY(fromMemory.text().isEmpty());
    }

    // Loading a directory fails, and the error names its path.
    void directoryIsNotAFile()
    {
        IniFile ini;
        QString error;
        QVERIFY(!ini.load(dir_.path(), &error));
        QVERIFY(error.contains(dir_.path()));
    }

    // A missing file loads as empty text, so reads give their defaults.
    void missingFileIsEmpty()
    {
        IniFile ini;
        QVERIFY(ini.load(file("does-not-exist.ini")));
        QCOMPARE(ini.readInteger("settings", "FrequencyOn", 3), 3);
        QVERIFY(ini.text().isEmpty());
    }

    // A read-only file loads, but saving fails with its path in the error and leaves the old
    // bytes.
    void readOnlyFileKeptWhole()
    {
        const QString path = file("readonly.ini");
        const QByteArray old("[settings]\nFrequencyOn=9\n");
        writeBytes(path, old);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
        IniFile ini;
        QVERIFY(ini.load(path));
        writeSettings(ini, sampleSettings());
        QString error;
        QVERIFY(!ini.save(&error));
        QVERIFY(error.contains(path));
        QCOMPARE(readBytes(path), old);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    }

    // Only the directory is made read-only; the file keeps its write permission, yet saving must
    // fail and leave the old bytes.
    void readOnlyDirectoryKeepsOldFile()
    {
        // Root is not held back by permission bits.
        if (::geteuid() == 0)
            QSKIP("root writes into read-only directories");
        QTemporaryDir locked;
        const QString path = locked.filePath("settings.ini");
        const QByteArray old("[settings]\nFrequencyOn=9\n");
        writeBytes(path, old);
        QFile::setPermissions(locked.path(), QFile::ReadOwner | QFile::ExeOwner);
        IniFile ini;
        QVERIFY(ini.load(path));
        writeSettings(ini, sampleSettings());
        QString error;
        const bool saved = ini.save(&error);
        // Write permission comes back before any check, so a failing QVERIFY cannot leave a locked
        // directory for QTemporaryDir to remove.
        QFile::setPermissions(locked.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QVERIFY(!saved);
        QVERIFY(!error.isEmpty());
        QCOMPARE(readBytes(path), old);
    }

    // A path under missing folders loads as empty, but saving fails with an error and creates no
    // file.
    void missingFolderReported()
    {
        IniFile ini;
        const QString path = file("no/such/folder/x.ini");
        QVERIFY(ini.load(path));
        ini.writeInteger("settings", "Version", 170);
        QString error;
        QVERIFY(!ini.save(&error));
        QVERIFY(!error.isEmpty());
        QVERIFY(!QFile::exists(path));
    }

    // Index 35 stores FrequenzOn 5 and Referenz0 through Referenz35, which is 36 samples. Reading
    // with frequency 5 and last index 35 finds them compatible and leaves entry 36 at 0.
    void referenceRoundTrip()
    {
        const QString path = file("curve.ref");
        uint8_t samples[255] = {};
        for (int i = 0; i < 36; ++i)
            samples[i] = uint8_t(200 - i);
        {
            IniFile out;
            QVERIFY(out.load(path));
            QVERIFY(writeReference(out, 35, 5, samples));
            QVERIFY(out.save());
        }
        const QByteArray text = readBytes(path);
        QVERIFY(text.startsWith("[Referenz]\nIndex=35\nFrequenzOn=5\nReferenz0=200\nReferenz1=199\n"));
        QVERIFY(text.endsWith("Referenz35=165\n"));
        QVERIFY(!text.contains("Referenz36"));

        IniFile in;
        QVERIFY(in.load(path));
        const ReferenceData r = readReference(in, 5, 35);
        QVERIFY(r.compatible);
        QCOMPARE(r.index, 35);
        QCOMPARE(r.frequencyOn, 5);
        for (int i = 0; i <= 35; ++i)
            QCOMPARE(int(r.samples[i]), 200 - i);
        QCOMPARE(int(r.samples[36]), 0);
    }

    // Compatible only when Index equals the current last index and FrequenzOn the current
    // frequency; index 0, 255, negative or huge never is. index and frequencyOn report the file's
    // values even when incompatible, and 0 when absent.
    void referenceCompatibility_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("curFreq");
        QTest::addColumn<int>("curLast");
        QTest::addColumn<bool>("compatible");
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("freq");
        const QByteArray f35("[Referenz]\nIndex=35\nFrequenzOn=5\nReferenz0=300\nReferenz1=-1\n");
        QTest::newRow("matches") << f35 << 5 << 35 << true << 35 << 5;
        QTest::newRow("curve of 39 samples") << f35 << 5 << 38 << false << 35 << 5;
        QTest::newRow("pulse changed to 6") << f35 << 6 << 35 << false << 35 << 5;
        QTest::newRow("index 0") << QByteArray("[Referenz]\nIndex=0\nFrequenzOn=0\n") << 0 << 0 << false << 0 << 0;
        QTest::newRow("no index") << QByteArray("[Referenz]\nFrequenzOn=5\n") << 5 << 0 << false << 0 << 5;
        QTest::newRow("index 255 beyond the arrays") << QByteArray("[Referenz]\nIndex=255\nFrequenzOn=5\n")
                                                     << 5 << 255 << false << 255 << 5;
        QTest::newRow("negative index") << QByteArray("[Referenz]\nIndex=-3\nFrequenzOn=5\n")
                                        << 5 << -3 << false << -3 << 5;
        QTest::newRow("huge index") << QByteArray("[Referenz]\nIndex=0x7FFFFFFF\nFrequenzOn=5\n")
                                    << 5 << 0x7FFFFFFF << false << 0x7FFFFFFF << 5;
    }
    void referenceCompatibility()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, curFreq);
        QFETCH(int, curLast);
        QFETCH(bool, compatible);
        QFETCH(int, index);
        QFETCH(int, freq);
        const QString path = file("compat.ref");
        writeBytes(path, content);
        IniFile in;
        QVERIFY(in.load(path));
        const ReferenceData r = readReference(in, curFreq, curLast);
        QCOMPARE(r.compatible, compatible);
        QCOMPARE(r.index, index);
        QCOMPARE(r.frequencyOn, freq);
        if (compatible) {
            QCOMPARE(int(r.samples[0]), 44);  // 300, low 8 bits
            QCOMPARE(int(r.samples[1]), 255); // -1
            QCOMPARE(int(r.samples[2]), 0);   // missing
        }
    }

    // Index 0, -1, 255 and 1000 are refused and nothing is written. 254 is accepted and writes up
    // to Referenz254, all 255 entries of the array.
    void referenceStoreRefusesBadIndex()
    {
        uint8_t samples[255] = {};
        for (int bad : {0, -1, 255, 1000}) {
            IniFile out;
            QVERIFY(out.load(file("never.ref")));
            QVERIFY(!writeReference(out, bad, 5, samples));
            QVERIFY(out.text().isEmpty());
        }
        IniFile out;
        QVERIFY(out.load(file("full.ref")));
        QVERIFY(writeReference(out, 254, 5, samples));
        QVERIFY(out.text().contains("Referenz254=0"));
    }
};

QTEST_APPLESS_MAIN(TestIniFile)
#include "test_inifile.moc"
