// Settings files through the Save and Load buttons of the main window.
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include "window/app/Colours.h"
#include "core/params/IniFile.h"
#include "window/params/UpDown.h"
#include "support/Bench.h"

namespace {

// Returns an empty array when the file cannot be opened, so a compare against a missing file fails
// on content.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Also checks that every byte was written, so a short write fails here and not in the test's
    // later checks.
    QCOMPARE(f.write(bytes), bytes.size());
}

// The setup values widened to int, so they compare directly against plain int vectors such as
// kCanonicalParams.
std::vector<int> params(const TForm1& f) { return {f.data().setup.begin(), f.data().setup.end()}; }

// Read from the controls, not from data(), because load puts these texts into the widgets.
QString legend(Bench& bench) { return bench.w<QLineEdit>("edComment")->text(); }
QString hwid(Bench& bench) { return bench.w<QLabel>("lblHWID")->text(); }

// An empty path stands for a cancelled dialog in the tests below.
void save(Bench& bench, const QString& path)
{
    bench.services.fileNext(path);
    bench.form().bbSaveClick();
}

void load(Bench& bench, const QString& path)
{
    bench.services.fileNext(path);
    bench.form().bbLoadClick();
}

// A parameter set the controls can show, so it survives set_var unchanged.
const QByteArray kCanonical = "[settings]\n"
                              "HWID=FGL-20\n"
                              "Version=170\n"
                              "FrequencyOn=7\n"
                              "FrequencyOff=9\n"
                              "Config=193\n"
                              "NoLevelTime=12\n"
                              "Reference0=30\n"
                              "Reference1=210\n"
                              "LevelMin=80\n"
                              "LevelMax=120\n"
                              "Offset=15\n"
                              "Cycle=2\n"
                              "CompareCount=3\n"
                              "ucQTmin=20\n"
                              "Legend=Linie 4\n";
// Same order as the keys are saved: FrequencyOn first, ucQTmin last; Config 193 is 0xC1, the "$C1"
// of the file written with the profile functions.
const std::vector<int> kCanonicalParams = {7, 9, 193, 12, 30, 210, 80, 120, 15, 2, 3, 20};

} // namespace

class TestSettingsFile : public QObject {
    Q_OBJECT
private slots:
    // Save and load each open one dialog; both must ask for .ini, both must have mustExist set,
    // and the filter must begin with "Settings (*.ini)".
    void dialogsAskForIniFiles()
    {
        Bench bench;
        bench.start();
        QTemporaryDir dir;
        save(bench, dir.filePath("a.ini"));
        load(bench, dir.filePath("a.ini"));
        QCOMPARE(int(bench.services.dialogs.size()), 2);
        for (const FileDialogSpec& spec : bench.services.dialogs) {
            QCOMPARE(spec.defaultSuffix, QStringLiteral("ini"));
            QVERIFY(spec.mustExist);
            QVERIFY2(spec.filter.startsWith(QLatin1String("Settings (*.ini)")), qPrintable(spec.filter));
        }
        QVERIFY(bench.services.allAnswered());
    }

    // Texts that must come back byte for byte: empty, surrounding blanks, quotes, characters that
    // mean something in ini syntax, non-ASCII letters and a leading byte-order mark.
    void savedFileLoadsBackUnchanged_data()
    {
        QTest::addColumn<QString>("hwidText");
        QTest::addColumn<QString>("legendText");
        QTest::newRow("plain") << QStringLiteral("FGL-20") << QStringLiteral("Standardwerte");
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("blanks kept") << QStringLiteral(" HW ") << QStringLiteral("  eingerückt  ");
        QTest::newRow("quotes kept") << QStringLiteral("\"FGL\"") << QStringLiteral("'Linie 3'");
        QTest::newRow("ini characters") << QStringLiteral("[x]") << QStringLiteral("a=b; c # d [e]");
        QTest::newRow("umlauts") << QStringLiteral("Gabel µ") << QStringLiteral("Prüfstand Größe 5");
        QTest::newRow("byte-order mark first") << QString(QChar(0xFEFF)) + "FGL" << QString(QChar(0xFEFF)) + "Linie";
    }
    void savedFileLoadsBackUnchanged()
    {
        QFETCH(QString, hwidText);
        QFETCH(QString, legendText);
        QTemporaryDir dir;
        const QString path = dir.filePath("set.ini");
        Bench bench;
        bench.start();
        bench.selectAdapter();
        // A read first fills the controls from the sensor; two of them are then changed so the
        // file holds values other than the read ones.
        QVERIFY(bench.form().bbReadClick());
        bench.w<UpDown>("udFrequenzOn")->setPosition(7);
        // Index 2 is what the loading window must show as "3 Cycles" and what setup[9] must hold.
        bench.w<QComboBox>("cbZyklen")->setCurrentIndex(2);
        bench.w<QLabel>("lblHWID")->setText(hwidText);
        bench.w<QLineEdit>("edComment")->setText(legendText);
        bench.form().clearLog();
        save(bench, path);
        QCOMPARE(bench.log(), QStringList()); // nothing logged on success
        QVERIFY(bench.services.errors.isEmpty());
        // Save copies the controls into setup, so pulse 7 and cycle index 2 are now in the saved
        // values.
        const std::vector<int> saved = params(bench.form());
        QCOMPARE(saved[0], 7);
        QCOMPARE(saved[9], 2);

        // A second, fresh window loads the file, so nothing left from the first window can make
        // the compare pass.
        Bench other;
        other.start();
        load(other, path);
        QCOMPARE(params(other.form()), saved);
        QCOMPARE(hwid(other), hwidText);
        QCOMPARE(legend(other), legendText);
        QCOMPARE(other.w<QComboBox>("cbZyklen")->currentText(), QStringLiteral("3 Cycles"));
        QVERIFY(other.services.allAnswered());
    }

    // A new file holds the section header, HWID, Version=170, the twelve setup keys in setup
    // order, and Legend last.
    void savedKeysInOrder()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("new.ini");
        Bench bench;
        bench.start();
        bench.w<QLabel>("lblHWID")->setText(QStringLiteral("FGL-20"));
        bench.w<QLineEdit>("edComment")->setText(QStringLiteral("Linie 4"));
        save(bench, path);
        QStringList expected = {"[settings]", "HWID=FGL-20", "Version=170"};
        const char* const keys[] = {"FrequencyOn", "FrequencyOff", "Config", "NoLevelTime", "Reference0", "Reference1",
                                    "LevelMin", "LevelMax", "Offset", "Cycle", "CompareCount", "ucQTmin"};
        for (int i = 0; i < 12; ++i)
            expected << QStringLiteral("%1=%2").arg(QLatin1String(keys[i])).arg(int(bench.form().data().setup[size_t(i)]));
        expected << "Legend=Linie 4";
        QCOMPARE(QString::fromUtf8(readAll(path)).split(QLatin1Char('\n'), Qt::SkipEmptyParts), expected);
    }

    // Saving into an existing file rewrites only its own keys: other sections, a leading comment
    // and foreign keys inside [settings] stay, FrequencyOn is overwritten and Version is added.
    void savingKeepsWhatElseTheFileHolds()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("shared.ini");
        writeFile(path, "; Prüfstand 2\n"
                        "[Kunde]\n"
                        "Name=Velmar\n"
                        "\n"
                        "[settings]\n"
                        "Operator=Max\n"
                        "FrequencyOn=1\n"
                        "\n"
                        "[Zeiten]\n"
                        "Start=8\n");
        Bench bench;
        bench.start();
        save(bench, path);
        IniFile ini;
        QVERIFY(ini.load(path));
        QCOMPARE(ini.readString("Kunde", "Name"), QStringLiteral("Velmar"));
        QCOMPARE(ini.readInteger("Zeiten", "Start", -1), 8);
        QCOMPARE(ini.readString("settings", "Operator"), QStringLiteral("Max"));
        QCOMPARE(ini.readInteger("settings", "FrequencyOn", -1), int(bench.form().data().setup[0]));
        QCOMPARE(ini.readInteger("settings", "Version", -1), 170);
        // Comment line checked as bytes: it must still be first, with its UTF-8 text unchanged.
        QVERIFY(readAll(path).startsWith("; Prüfstand 2\n"));
    }

    // HWID is saved exactly as the label shows it, including the placeholder texts after start-up
    // and after a failed read.
    void hardwareTextAsTheLabelShowsIt_data()
    {
        QTest::addColumn<bool>("failedRead");
        QTest::addColumn<QString>("expected");
        QTest::newRow("after start-up") << false << QStringLiteral("HW-ID?");
        QTest::newRow("after a failed read") << true << QStringLiteral("HW?");
    }
    void hardwareTextAsTheLabelShowsIt()
    {
        QFETCH(bool, failedRead);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        Bench bench;
        bench.start();
        if (failedRead) {
            bench.selectAdapter();
            // With the sensor silent the read fails and the label shows its failure text.
            bench.sensor->setFault(sim::Fault::NoAnswer);
            QVERIFY(!bench.form().bbReadClick());
        }
        save(bench, dir.filePath("s.ini"));
        IniFile ini;
        QVERIFY(ini.load(dir.filePath("s.ini")));
        QCOMPARE(ini.readString("settings", "HWID"), expected);
    }

    // The log's version line uses Version's low byte, hundreds as the major part and the rest as
    // two digits: 300 & 0xFF = 44 gives V0.44, -1 gives 255 and V2.55, 0xAA is 170 and V1.70;
    // missing or non-numeric gives V0.00.
    void versionLine_data()
    {
        QTest::addColumn<QByteArray>("version");
        QTest::addColumn<QString>("line");
        QTest::newRow("170") << QByteArray("Version=170\n") << QStringLiteral("Datei: V1.70");
        QTest::newRow("300 keeps 44") << QByteArray("Version=300\n") << QStringLiteral("Datei: V0.44");
        QTest::newRow("-1 keeps 255") << QByteArray("Version=-1\n") << QStringLiteral("Datei: V2.55");
        QTest::newRow("hexadecimal") << QByteArray("Version=0xAA\n") << QStringLiteral("Datei: V1.70");
        QTest::newRow("missing") << QByteArray() << QStringLiteral("Datei: V0.00");
        QTest::newRow("not a number") << QByteArray("Version=neu\n") << QStringLiteral("Datei: V0.00");
    }
    void versionLine()
    {
        QFETCH(QByteArray, version);
        QFETCH(QString, line);
        QTemporaryDir dir;
        writeFile(dir.filePath("v.ini"), "[settings]\n" + version + "FrequencyOn=5\nFrequencyOff=5\n");
        Bench bench;
        bench.start();
        bench.form().clearLog();
        load(bench, dir.filePath("v.ini"));
        // value(0) returns an empty string when the log is empty, so a missing line fails the
        // compare instead of indexing out of range.
        QCOMPARE(bench.log().value(0), line);
    }

    // Keys absent from the file load as 0 or empty: Cycle preset to 2 becomes 0 and shows "1
    // Cycle", and the legend becomes empty.
    void missingKeysLoadAsZeroAndEmpty()
    {
        QTemporaryDir dir;
        writeFile(dir.filePath("m.ini"), "[settings]\nHWID=FGL\nFrequencyOn=5\nFrequencyOff=5\n");
        Bench bench;
        bench.start();
        bench.form().data().setup[9] = 2;
        bench.form().SetFormA(0);
        load(bench, dir.filePath("m.ini"));
        QCOMPARE(legend(bench), QString());
        QCOMPARE(int(bench.form().data().setup[9]), 0);
        QCOMPARE(bench.w<QComboBox>("cbZyklen")->currentText(), QStringLiteral("1 Cycle"));
        QCOMPARE(hwid(bench), QStringLiteral("FGL"));
    }

    // FrequencyOn 3 with CompareCount 5 still loads, but marks edCompareCount red and logs the
    // warning after the version line; V0.00 because the file has no Version.
    void compareCountTooHighForThePulse()
    {
        QTemporaryDir dir;
        writeFile(dir.filePath("c.ini"), "[settings]\nFrequencyOn=3\nFrequencyOff=9\nCompareCount=5\nucQTmin=20\n");
        Bench bench;
        bench.start();
        bench.form().clearLog();
        load(bench, dir.filePath("c.ini"));
        QCOMPARE(backgroundOf(bench.widget("edCompareCount")), winColour(kColourRed));
        QCOMPARE(bench.log().value(0), QStringLiteral("Datei: V0.00"));
        QVERIFY(bench.log().contains(QStringLiteral("Too many points of evaluation with selected frequency!!!")));
    }

    // Section and key names are matched without regard to case, CRLF line ends are read, and "$C1"
    // is read as hexadecimal 193.
    void fileWrittenByTheProfileFunctionsLoadsTheSame()
    {
        QTemporaryDir dir;
        QByteArray windows = "[Settings]\r\n"
                             "hwid=FGL-20\r\n"
                             "VERSION=170\r\n"
                             "frequencyon=7\r\n"
                             "FREQUENCYOFF=9\r\n"
                             "config=$C1\r\n"
                             "NoLevelTime=12\r\n"
                             "REFERENCE0=30\r\n"
                             "reference1=210\r\n"
                             "levelmin=80\r\n"
                             "LEVELMAX=120\r\n"
                             "offset=15\r\n"
                             "CYCLE=2\r\n"
                             "comparecount=3\r\n"
                             "UCQTMIN=20\r\n"
                             "legend=Linie 4\r\n";
        writeFile(dir.filePath("w.ini"), windows);
        Bench bench;
        bench.start();
        load(bench, dir.filePath("w.ini"));
        QCOMPARE(params(bench.form()), kCanonicalParams);
        QCOMPARE(hwid(bench), QStringLiteral("FGL-20"));
        QCOMPARE(legend(bench), QStringLiteral("Linie 4"));
        // Saved back, the file keeps its line ends and does not grow a second section.
        save(bench, dir.filePath("w.ini"));
        const QByteArray after = readAll(dir.filePath("w.ini"));
        QVERIFY(!after.contains("\n[settings]"));
        // Equal counts mean every newline is still preceded by a carriage return.
        QCOMPARE(after.count("\r\n"), after.count("\n"));
    }

    // Clicking the pulse control alone leaves setup[0] at 0; Save copies the controls into setup
    // before the dialog, so even a cancelled save leaves 11 there while writing no file and
    // reporting no error.
    void cancelledSaveStillTakesTheControls()
    {
        QTemporaryDir dir;
        Bench bench;
        bench.start();
        bench.w<UpDown>("udFrequenzOn")->setPosition(11);
        bench.form().udFrequenzOnClick();
        QCOMPARE(int(bench.form().data().setup[0]), 0);
        save(bench, QString());
        QCOMPARE(int(bench.form().data().setup[0]), 11);
        QVERIFY(QDir(dir.path()).entryList(QDir::Files).isEmpty());
        QVERIFY(bench.services.errors.isEmpty());
    }

    // A cancelled load leaves setup, the log and the legend's default text as they were.
    void cancelledLoadChangesNothing()
    {
        Bench bench;
        bench.start();
        bench.form().clearLog();
        const auto before = params(bench.form());
        load(bench, QString());
        QCOMPARE(params(bench.form()), before);
        QCOMPARE(bench.log(), QStringList());
        QCOMPARE(legend(bench), QStringLiteral("Default values"));
    }

    // Ways the save target can fail: 0 an existing read-only file, 1 a path inside a folder that
    // does not exist, 2 a path that is itself a folder.
    void failedSaveKeepsTheOldFileAndSaysSo_data()
    {
        QTest::addColumn<int>("target");
        QTest::newRow("read-only file") << 0;
        QTest::newRow("missing folder") << 1;
        QTest::newRow("folder in the way") << 2;
    }
    // In every case old.ini keeps its exact bytes, one error starting "Error: " names the target,
    // and nothing is logged.
    void failedSaveKeepsTheOldFileAndSaysSo()
    {
        QFETCH(int, target);
        QTemporaryDir dir;
        QString path = dir.filePath("old.ini");
        writeFile(path, kCanonical);
        if (target == 0)
            QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        if (target == 1)
            path = dir.filePath("gone/old.ini");
        if (target == 2) {
            path = dir.filePath("sub");
            QVERIFY(QDir(dir.path()).mkdir("sub"));
        }
        Bench bench;
        bench.start();
        bench.form().clearLog();
        save(bench, path);
        QCOMPARE(readAll(dir.filePath("old.ini")), kCanonical);
        QCOMPARE(bench.services.errors.size(), 1);
        QVERIFY2(bench.services.errors[0].startsWith(QLatin1String("Error: ")), qPrintable(bench.services.errors[0]));
        // The file name is "old.ini" for targets 0 and 1 and "sub" for target 2.
        QVERIFY2(bench.services.errors[0].contains(QFileInfo(path).fileName()), qPrintable(bench.services.errors[0]));
        QCOMPARE(bench.log(), QStringList());
        if (target == 0)
            QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    }

    // Content that is not a settings file loads as all zeros with empty texts and no error, and
    // the version line reads V0.00.
    void foreignFilesLoadAsZeros_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("frequencyOn");
        QByteArray binary(64 * 1024, '\0');
        // Fixed seed 7, so the 64 KiB of binary are the same bytes on every run.
        QRandomGenerator rng(7);
        for (char& c : binary)
            c = static_cast<char>(rng.bounded(256));
        QTest::newRow("empty") << QByteArray() << 0;
        QTest::newRow("text") << QByteArray("Dies ist keine Einstellungsdatei.\nFrequencyOn=9\n") << 0;
        QTest::newRow("other section") << QByteArray("[Referenz]\nIndex=35\nFrequenzOn=5\n") << 0;
        QTest::newRow("binary") << binary << 0;
        // What stands before a NUL byte is text; the NUL ends it.
        static const char withNul[] = "[settings]\nFrequencyOn=9\0\nLegend=x\0y\n";
        // sizeof - 1 drops only the literal's own terminating NUL and keeps the embedded ones;
        // QByteArray from a plain char pointer would stop at the first NUL.
        QTest::newRow("nul bytes") << QByteArray(withNul, sizeof withNul - 1) << 9;
        // 3 MiB loads without an error, so IniFile::kMaxFileBytes is at least that; one byte past
        // kMaxFileBytes is refused in the next test.
        QTest::newRow("large") << QByteArray(3 * 1024 * 1024, 'x') << 0;
    }
    void foreignFilesLoadAsZeros()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, frequencyOn);
        QTemporaryDir dir;
        writeFile(dir.filePath("f.ini"), content);
        Bench bench;
        bench.start();
        // Every entry prefilled with 7, so the all-zero result shows the load wrote each of the
        // twelve.
        bench.form().data().setup.fill(7);
        bench.form().clearLog();
        load(bench, dir.filePath("f.ini"));
        QVERIFY(bench.services.errors.isEmpty());
        QCOMPARE(bench.log().value(0), QStringLiteral("Datei: V0.00"));
        std::vector<int> expected(12, 0);
        expected[0] = frequencyOn;
        QCOMPARE(params(bench.form()), expected);
        QCOMPARE(hwid(bench), QString());
        QCOMPARE(legend(bench), QString());
    }

    // Files that cannot be read: 0 never created, 1 a folder with the file's name, 2 one byte
    // longer than IniFile::kMaxFileBytes.
    void unreadableFileIsReportedAndChangesNothing_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("gone since the dialog") << 0;
        QTest::newRow("a folder") << 1;
        QTest::newRow("too large") << 2;
    }
    // All three are reported as "Error: file cannot open" with the name and leave setup, the
    // legend and the log unchanged.
    void unreadableFileIsReportedAndChangesNothing()
    {
        QFETCH(int, kind);
        QTemporaryDir dir;
        QString path = dir.filePath("x.ini");
        if (kind == 1)
            QVERIFY(QDir(dir.path()).mkdir("x.ini"));
        if (kind == 2)
            writeFile(path, QByteArray(int(IniFile::kMaxFileBytes) + 1, '\n'));
        Bench bench;
        bench.start();
        bench.form().data().setup.fill(3);
        bench.w<QLineEdit>("edComment")->setText(QStringLiteral("bleibt"));
        bench.form().clearLog();
        load(bench, path);
        QCOMPARE(bench.services.errors.size(), 1);
        QVERIFY2(bench.services.errors[0].startsWith(QLatin1String("Error: file cannot open")),
                 qPrintable(bench.services.errors[0]));
        QVERIFY2(bench.services.errors[0].contains(QLatin1String("x.ini")), qPrintable(bench.services.errors[0]));
        QCOMPARE(params(bench.form()), std::vector<int>(12, 3));
        QCOMPARE(legend(bench), QStringLiteral("bleibt"));
        QCOMPARE(bench.log(), QStringList());
    }
};

QTEST_MAIN(TestSettingsFile)
#include "test_settingsfile.moc"
