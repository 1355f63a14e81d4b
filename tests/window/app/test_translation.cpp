// The English catalogue: its compiled form, where the programs find it (built and installed), the
// look-ups, the form translation, and English in every environment the tool may be started from.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <cstdio>
#include <cstring>
#include <iterator>

#include "core/text/Catalogue.h"
#include "window/app/FormTranslation.h"
#include "window/chart/SignalChart.h"

namespace {

// Texts the environment runs look up; the child prints one translation per line.
const char* const kProbes[] = {
    "Temperatur",
    "Gerät",
    "Alle Daten aus dem Gerät auslesen...",
    "ACHTUNG:\nSollen alle Einstellungen übertragen werden ?\n",
    "------ Suche Ports ------",
};
// Expected output of the child for each entry of kProbes at the same index; newlines appear as the
// two characters backslash and n because the child escapes them to keep one translation per line,
// and the last probe has no entry so it comes back unchanged.
const char* const kProbeAnswers[] = {
    "Temperature ",
    "Device",
    "All data from the device read out…",
    "ATTENTION:\\nAre all settings to be transferred?\\n",
    "------ Suche Ports ------",
};

QString builtCatalogue()
{
    // With TARVO_BINARY_DIR unset this becomes a path under /locale, and initTestCase fails on it.
    return qEnvironmentVariable("TARVO_BINARY_DIR") + "/locale/en/LC_MESSAGES/default.mo";
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    // Returns an empty array when the file cannot be opened, which parseMo rejects as shorter than
    // its header.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Child mode: set up the translation as the program does, print the catalogue it found, then the probes.
int printLookups(int argc, char** argv)
{
    QApplication app(argc, argv);
    // The QApplication must exist before setupTranslation; the catalogue path is printed first and
    // is an empty line when none was found.
    setupTranslation();
    std::printf("%s\n", qPrintable(catalogueFilePath()));
    for (const char* probe : kProbes) {
        // Escaping the newlines keeps each translation on one output line, so runChild can split
        // on newlines.
        QByteArray line = translate(probe).toUtf8().replace("\n", "\\n");
        std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
        std::fputc('\n', stdout);
    }
    return 0;
}

struct MoEntry {
    QByteArray id;
    QByteArray text;
};

// Reads a little-endian MO file; empty on any structural fault.
QList<MoEntry> parseMo(const QByteArray& mo, quint32* hashSize)
{
    // Reads a 32-bit little-endian word at the offset, or 0 when it would run past the end, so a
    // truncated table yields zeros instead of an out-of-range read.
    auto word = [&](qsizetype at) -> quint32 {
        return at + 4 <= mo.size() ? qFromLittleEndian<quint32>(mo.constData() + at) : 0;
    };
    // 28 bytes is the fixed MO header; the magic must be the little-endian value and the revision
    // 0.
    if (mo.size() < 28 || word(0) != 0x950412deU || word(4) != 0)
        return {};
    // n is the string count, ids and texts the offsets of the two tables, each entry eight bytes:
    // length, then offset.
    const quint32 n = word(8), ids = word(12), texts = word(16);
    *hashSize = word(20);
    QList<MoEntry> entries;
    for (quint32 i = 0; i < n; ++i) {
        const quint32 idLen = word(ids + 8 * i), idAt = word(ids + 8 * i + 4);
        const quint32 textLen = word(texts + 8 * i), textAt = word(texts + 8 * i + 4);
        // Each string must end strictly before the end of the data, leaving room for the NUL the
        // MO format puts after every string; any entry that fails rejects the whole file.
        if (qsizetype(idAt) + idLen >= mo.size() || qsizetype(textAt) + textLen >= mo.size())
            return {};
        entries.append({mo.mid(idAt, idLen), mo.mid(textAt, textLen)});
    }
    return entries;
}

} // namespace

class TestTranslation : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void compiledCatalogue();
    void catalogueBesideTheBuild();
    void catalogueOfAnInstall_data();
    void catalogueOfAnInstall();
    void lookUp_data();
    void lookUp();
    void translateFormTexts();
    void childWindowKeepsGerman();
    void englishInEveryEnvironment_data();
    void englishInEveryEnvironment();

private:
    QStringList runChild(const QProcessEnvironment& env, const QString& program = {}, QString* errors = nullptr);
};

// The catalogue must already be built; translation is then set up once in this process for the
// look-up and form tests.
void TestTranslation::initTestCase()
{
    QVERIFY2(QFile::exists(builtCatalogue()), qPrintable(builtCatalogue()));
    setupTranslation();
}

void TestTranslation::compiledCatalogue()
{
    quint32 hashSize = 0;
    const QList<MoEntry> entries = parseMo(readAll(builtCatalogue()), &hashSize);
    // 154 entries including the header, and a hash table of 211 slots.
    QCOMPARE(entries.size(), 154);
    QCOMPARE(hashSize, 211u);
    QVERIFY(entries.first().id.isEmpty());
    // Strictly increasing ids mean the entries are sorted with no duplicates; every entry after
    // the header must have a translation.
    for (int i = 1; i < entries.size(); ++i) {
        QVERIFY2(std::strcmp(entries[i - 1].id.constData(), entries[i].id.constData()) < 0,
                 entries[i].id.constData());
        QVERIFY2(!entries[i].text.isEmpty(), entries[i].id.constData());
    }
    const QByteArray header = entries.first().text;
    // The header must declare UTF-8 in 8bit encoding and de_DE, and have no Plural-Forms.
    QVERIFY(header.contains("MIME-Version: 1.0\n"));
    QVERIFY(header.contains("Content-Type: text/plain; charset=UTF-8\n"));
    QVERIFY(header.contains("Content-Transfer-Encoding: 8bit\n"));
    QVERIFY(header.contains("Language: de_DE\n"));
    QVERIFY(!header.contains("Plural-Forms"));
}

void TestTranslation::catalogueBesideTheBuild()
{
    // The test programs sit in the build folder as the programs do.
    QCOMPARE(QFileInfo(catalogueFilePath()).canonicalFilePath(), QFileInfo(builtCatalogue()).canonicalFilePath());
}

void TestTranslation::catalogueOfAnInstall_data()
{
    // The path is relative to the temporary prefix; the two rows with another language or domain
    // check that only the en folder and default.mo count.
    QTest::addColumn<QString>("catalogueAt");  // below the install's prefix; empty: none installed
    QTest::addColumn<bool>("english");
    QTest::newRow("under share/locale") << "share/locale/en/LC_MESSAGES/default.mo" << true;
    QTest::newRow("beside the program") << "bin/locale/en/LC_MESSAGES/default.mo" << true;
    QTest::newRow("another language only") << "share/locale/de/LC_MESSAGES/default.mo" << false;
    QTest::newRow("another domain only") << "share/locale/en/LC_MESSAGES/tarvo.mo" << false;
    QTest::newRow("none installed") << "" << false;
}

// The program copied into an install's bin folder finds the catalogue from there, whatever the
// prefix; without one it still runs, in German, says where it looked, and writes nothing anywhere.
void TestTranslation::catalogueOfAnInstall()
{
    QFETCH(QString, catalogueAt);
    QFETCH(bool, english);
    QTemporaryDir prefix;
    QVERIFY(prefix.isValid());
    // Copies this test program itself into the prefix's bin folder; started with --print-lookups
    // it runs as the child.
    const QString program = prefix.path() + "/bin/tarvo-probe";
    QVERIFY(QDir().mkpath(prefix.path() + "/bin"));
    QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), program));
    const QString catalogue = catalogueAt.isEmpty() ? QString() : prefix.path() + '/' + catalogueAt;
    if (!catalogue.isEmpty()) {
        QVERIFY(QDir().mkpath(QFileInfo(catalogue).absolutePath()));
        QVERIFY(QFile::copy(builtCatalogue(), catalogue));
    }
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // HOME and the cache folder point into an empty temporary folder, so the last check can prove
    // nothing was written there.
    env.insert("HOME", home.path());
    env.insert("XDG_CACHE_HOME", home.path() + "/cache");
    env.insert("QT_QPA_PLATFORM", "offscreen");

    QString errors;
    const QStringList lines = runChild(env, program, &errors);
    // The child always prints the catalogue line plus one per probe, also when none is found.
    QCOMPARE(lines.size(), 1 + int(std::size(kProbes)));
    QStringList expected;
    for (size_t i = 0; i < std::size(kProbes); ++i)
        expected << QString::fromUtf8(english ? kProbeAnswers[i] : kProbes[i]).replace("\n", "\\n");
    QCOMPARE(lines.mid(1), expected);
    if (english) {
        QCOMPARE(lines.first(), catalogue);
    } else {
        QCOMPARE(lines.first(), QString());
        // Without a catalogue, stderr must name both searched places, bin/locale and share/locale
        // under the prefix.
        QVERIFY2(errors.contains(prefix.path() + "/bin/locale") && errors.contains(prefix.path() + "/share/locale"),
                 qPrintable(errors));
    }
    // Hidden entries are included, so even a dot file created in HOME fails.
    QCOMPARE(QDir(home.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
}

void TestTranslation::lookUp_data()
{
    QTest::addColumn<QString>("german");
    QTest::addColumn<QString>("english");
    // Look-ups keep the translation exactly, including trailing blanks, doubled blanks and the
    // ellipsis character.
    QTest::newRow("trailing blank") << "Temperatur" << "Temperature ";
    QTest::newRow("ellipsis") << "Alle Daten aus dem Gerät auslesen..."
                              << QString::fromUtf8("All data from the device read out…");
    QTest::newRow("update warning")
        << "ACHTUNG:\nDas Update wird auf eigene Gefahr durchgeführt.\n\nWird ein laufendes Update "
           "unterbrochen,\nso ist das Gerät nicht mehr funktionsfähig!\n\nIch erkläre mich damit "
           "einverstanden.\n"
        << "ATTENTION:\nThe update is at your own risk accomplished.\n\nIf a current update is "
           "interrupted,\nthen the equipment is no longer functional!\n\nI explain myself in "
           "agreement with it.\n";
    QTest::newRow("group caption spelling") << "Refernzwerte" << "Reference values";
    QTest::newRow("chart title spelling") << "Referenzwerte" << "Reference value";
    QTest::newRow("no entry") << "------ Suche Ports ------" << "------ Suche Ports ------";
    QTest::newRow("no entry, port id") << "%d. port-ID: %lu" << "%d. port-ID: %lu";
    QTest::newRow("caption prefix") << "Tarvo-Manager V" << "Tarvo-Manager V";
    QTest::newRow("format string") << "%d Ports gefunden:" << "%d Ports found:";
    QTest::newRow("leading umlaut") << QString::fromUtf8("Übertragen") << "Transfer";
    QTest::newRow("double blank") << "Warte auf Blockprogrammierung:"
                                  << QString::fromUtf8("Wait of  block programming…");
    QTest::newRow("doubled filter") << "Einstellungen (*.ini)|*.ini|Einstellungen (*.ini)|*.ini"
                                    << "Settings (*.ini)|*.ini|Settings (*.ini)|*.ini";
    QTest::newRow("mnemonic") << "&Verbinden" << "&Connect";
    // Only exact matches translate; a different case, an extra blank or part of an entry returns
    // the input unchanged, and an empty string returns empty rather than the header entry.
    QTest::newRow("exact case only") << "temperatur" << "temperatur";
    QTest::newRow("exact spacing only") << "Temperatur " << "Temperatur ";
    QTest::newRow("no partial match") << "Laden und Speichern" << "Laden und Speichern";
    QTest::newRow("empty is not the header") << "" << "";
}

void TestTranslation::lookUp()
{
    QFETCH(QString, german);
    QFETCH(QString, english);
    QCOMPARE(translate(german), english);
    // The _ function must give the same result from the UTF-8 bytes as translate does from the
    // QString.
    QCOMPARE(_(german.toUtf8().constData()), english);
}

void TestTranslation::translateFormTexts()
{
    QWidget form;
    // The full title and its prefix have no entry, so the title stays as it is.
    form.setWindowTitle("Tarvo-Manager V1.70");
    auto* file = new QGroupBox("Datei", &form);
    auto* load = new QPushButton("Laden", file);
    load->setToolTip("Alle Einstellungen aus Datei laden...");
    auto* label = new QLabel("Legende", &form);
    auto* picture = new QLabel(&form);
    // A label showing only a pixmap must keep it after translation.
    picture->setPixmap(QPixmap(8, 8));
    auto* comment = new QLineEdit("Standardwerte", &form);
    auto* cycles = new QComboBox(&form);
    // "NO" has no entry and stays; the others are translated item by item.
    cycles->addItems({"1 Zyklus", "2 Zyklen", "3 Zyklen", "NO"});
    auto* memo = new QPlainTextEdit("Gerät\nunbekannt", &form);
    auto* action = new QAction("Speichern", &form);
    form.addAction(action);
    auto* chart = new SignalChart(&form);
    chart->setTitle("Referenzwerte");
    chart->setSeriesTitle(1, "Temperatur");
    chart->setSeriesTitle(2, "Series2");

    translateForm(&form);

    QCOMPARE(form.windowTitle(), "Tarvo-Manager V1.70");
    QCOMPARE(file->title(), "File");
    QCOMPARE(load->text(), "Load");
    QCOMPARE(load->toolTip(), QString::fromUtf8("All attitudes from file load…"));
    QCOMPARE(label->text(), "Description");
    QVERIFY(!picture->pixmap().isNull());
    QCOMPARE(comment->text(), "Default values");
    QCOMPARE(cycles->itemText(0), "1 Cycle");
    QCOMPARE(cycles->itemText(2), "3 Cycles");
    QCOMPARE(cycles->itemText(3), "NO");
    // Only "Gerät" turns into "Device"; "unbekannt" stays German.
    QCOMPARE(memo->toPlainText(), "Device\nunbekannt");
    QCOMPARE(action->text(), "Store");
    QCOMPARE(chart->title(), "Reference value");
    QCOMPARE(chart->seriesTitle(1), "Temperature ");
    QCOMPARE(chart->seriesTitle(2), "Series2");
}

void TestTranslation::childWindowKeepsGerman()
{
    QWidget form;
    auto* own = new QLabel("Laden", &form);
    // A child with the Qt::Window flag is a separate window, and translateForm leaves its texts
    // untouched.
    QWidget eeprom(&form, Qt::Window);
    auto* foreign = new QLabel("Laden", &eeprom);

    translateForm(&form);

    QCOMPARE(own->text(), "Load");
    QCOMPARE(foreign->text(), "Laden");
}

// The child's lines: the catalogue it found (empty when none), then one per probe.
QStringList TestTranslation::runChild(const QProcessEnvironment& env, const QString& program, QString* errors)
{
    // Runs this program, or the given copy, in child mode; waits up to 60 seconds.
    QProcess child;
    child.setProcessEnvironment(env);
    child.start(program.isEmpty() ? QCoreApplication::applicationFilePath() : program, {"--print-lookups"});
    const bool done = child.waitForFinished(60000) && child.exitStatus() == QProcess::NormalExit;
    const QString stderrText = QString::fromLocal8Bit(child.readAllStandardError());
    if (errors)
        *errors = stderrText;
    // A timeout, crash or non-zero exit returns an empty list and prints the child's stderr as a
    // warning.
    if (!done || child.exitCode() != 0) {
        qWarning() << stderrText;
        return {};
    }
    QString out = QString::fromUtf8(child.readAllStandardOutput());
    // Dropping the final newline keeps split from adding an empty last element, while an empty
    // catalogue line at the start stays as an empty first entry.
    if (out.endsWith('\n'))
        out.chop(1);
    return out.split('\n');
}

void TestTranslation::englishInEveryEnvironment_data()
{
    QTest::addColumn<QStringList>("set");
    QTest::newRow("nothing set") << QStringList{};
    QTest::newRow("LANG=C") << QStringList{"LANG=C"};
    QTest::newRow("LC_ALL=C") << QStringList{"LC_ALL=C"};
    QTest::newRow("LC_ALL=POSIX") << QStringList{"LC_ALL=POSIX"};
    QTest::newRow("German, not installed") << QStringList{"LANG=de_DE.UTF-8"};
    QTest::newRow("LC_MESSAGES German") << QStringList{"LANG=C.UTF-8", "LC_MESSAGES=de_DE.UTF-8"};
    QTest::newRow("LANGUAGE other") << QStringList{"LANG=C.UTF-8", "LANGUAGE=de:fr"};
    QTest::newRow("LC_ALL=C and LANGUAGE other") << QStringList{"LC_ALL=C", "LANGUAGE=fr"};
}

void TestTranslation::englishInEveryEnvironment()
{
    QFETCH(QStringList, set);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // All locale variables are removed first so the host's settings cannot leak into a row, then
    // only the row's are set.
    for (const char* name : {"LANG", "LC_ALL", "LC_MESSAGES", "LC_CTYPE", "LANGUAGE"})
        env.remove(name);
    for (const QString& pair : set)
        env.insert(pair.section('=', 0, 0), pair.section('=', 1));
    env.insert("QT_QPA_PLATFORM", "offscreen");

    QStringList expected;
    for (const char* answer : kProbeAnswers)
        expected << QString::fromUtf8(answer);
    // mid(1, ...) skips the catalogue line; every row, German and C locales included, must give
    // the English answers, so the translation ignores these variables.
    QCOMPARE(runChild(env).mid(1, int(std::size(kProbeAnswers))), expected);
}

int main(int argc, char** argv)
{
    // The child mode is checked before QTest sees the arguments, so the same program serves as
    // test runner and as child.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--print-lookups") == 0)
            return printLookups(argc, argv);
    }
    QApplication app(argc, argv);
    TestTranslation test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_translation.moc"
