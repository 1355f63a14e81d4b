// How tarvo-cli is written, as its command table declares it: the manual page's COMMANDS section
// holds the same commands with the same synopses, --help lists them, and a command written
// wrongly is refused with how it is written, before any adapter is listed.
#include <QJsonArray>
#include <QtTest>

#include "CliRun.h"
#include "ManPage.h"
#include "cli/commands/CommandTable.h"
#include "core/link/AdapterBackend.h"

namespace {
// The phrase that marks a command changing the sensor on the man page; the help test derives its
// "* " mark from the same phrase.
const QString kChangesTheSensor = QStringLiteral("Changes the sensor: needs --yes");
} // namespace

class TestCliUsage : public QObject {
    Q_OBJECT

    std::vector<ManEntry> manPage;

    // Synopses in command table order, the order both the page and --help are held to.
    QStringList tableSynopses() const
    {
        QStringList synopses;
        for (const CommandSpec& c : commandTable())
            synopses << c.synopsis();
        return synopses;
    }

private slots:
    void initTestCase()
    {
        // The page is read from the source tree named by TARVO_TEST_SOURCE_DIR, not from an
        // installed copy.
        const QString path = qEnvironmentVariable("TARVO_TEST_SOURCE_DIR") + QStringLiteral("/packaging/man/tarvo-cli.1");
        manPage = manPageCommands(path);
        // An empty list fails here, and QtTest then runs none of the other functions, so their
        // loops never run over an empty page.
        QVERIFY2(!manPage.empty(), qPrintable(path + QStringLiteral(": no COMMANDS section")));
    }

    void manPageAndTableHoldTheSameCommands()
    {
        QStringList onPage;
        for (const ManEntry& e : manPage)
            onPage << e.tag;
        const QStringList inTable = tableSynopses();
        // The two membership loops name each synopsis missing from either side; the final
        // comparison then also catches a different order or a duplicate.
        for (const QString& s : inTable)
            QVERIFY2(onPage.contains(s), qPrintable(QStringLiteral("tarvo-cli.1 lacks \"%1\"").arg(s)));
        for (const QString& s : onPage)
            QVERIFY2(inTable.contains(s), qPrintable(QStringLiteral("the command table lacks \"%1\"").arg(s)));
        // In one order, so that the page reads like --help.
        QCOMPARE(onPage, inTable);
    }

    void manPageSaysWhichCommandsChangeTheSensor()
    {
        for (const CommandSpec& c : commandTable()) {
            // Entries are matched by exact synopsis; the phrase must be on the page exactly for
            // the commands whose table entry sets changesSensor.
            const auto e = std::find_if(manPage.begin(), manPage.end(), [&c](const ManEntry& m) { return m.tag == c.synopsis(); });
            if (e == manPage.end())
                continue; // the comparison of the lists tells
            QVERIFY2(e->description.contains(kChangesTheSensor) == c.changesSensor,
                     qPrintable(QStringLiteral("%1: %2").arg(c.synopsis(), e->description)));
        }
    }

    void helpListsTheManPagesCommands()
    {
        const CliResult r = runCli({"--help"});
        QCOMPARE(r.status, 0);
        const QString out = r.out;
        // The command list lies between this header and the "Numbers are decimal" text; mid(1)
        // below drops the header line itself.
        const qsizetype from = out.indexOf(QStringLiteral("Commands (* changes the sensor: needs --yes):\n"));
        const qsizetype to = out.indexOf(QStringLiteral("Numbers are decimal"));
        QVERIFY(from >= 0 && to > from);
        const QStringList lines = out.mid(from, to - from).split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(1);
        // One help line per page entry, in page order; since the page is held to the table's
        // order, help follows the table too.
        QCOMPARE(lines.size(), qsizetype(manPage.size()));
        for (size_t i = 0; i < manPage.size(); ++i) {
            const ManEntry& e = manPage[i];
            // The mark comes from the page's description, two spaces when the phrase is absent,
            // and two spaces must separate the synopsis from its summary.
            const QString mark = e.description.contains(kChangesTheSensor) ? QStringLiteral("* ") : QStringLiteral("  ");
            QVERIFY2(lines[qsizetype(i)].startsWith(mark + e.tag + QStringLiteral("  ")), qPrintable(lines[qsizetype(i)]));
        }
        // The summaries stand in one column, under the options' descriptions.
        QVERIFY(out.contains("\n  --json                       one JSON document on standard output\n"));
        // The "* " of a sensor-changing command takes the place of the two leading spaces, so the
        // summary column does not move.
        QVERIFY(out.contains("\n* eeprom write ADDR VALUE      write one EEPROM byte (ADDR 0..248, VALUE 0..255)\n"));
        QVERIFY(out.contains("\n  eeprom dump                  read the whole EEPROM\n"));
    }

    void wronglyWrittenCommandsAreRefused_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("error");
        QTest::newRow("unknown word") << QStringList{"frobnicate"} << "Unknown command \"frobnicate\"";
        // Words are matched per argument, so one argument holding both words is an unknown
        // command.
        QTest::newRow("the words in one argument") << QStringList{"teach open"} << "Unknown command \"teach open\"";
        QTest::newRow("first word of a pair alone") << QStringList{"teach"} << "\"teach\" needs one more word: open or covered";
        // An option standing where the second word belongs is not taken as that word.
        QTest::newRow("first word of a pair, option after it")
            << QStringList{"eeprom", "--demo"} << "\"eeprom\" needs one more word: read, dump or write";
        QTest::newRow("unknown second word") << QStringList{"calibrate", "sideways"}
                                            << "Unknown command \"calibrate sideways\": after \"calibrate\" comes "
                                               "min, max, both or temperature";
        QTest::newRow("argument missing") << QStringList{"send"} << "\"send\" needs 1 argument. Usage: tarvo-cli send FILE";
        QTest::newRow("arguments missing after a pair")
            << QStringList{"eeprom", "write", "5"} << "\"eeprom write\" needs 2 arguments. Usage: tarvo-cli eeprom write ADDR VALUE";
        QTest::newRow("argument too many") << QStringList{"read", "now"}
                                           << "Unexpected argument \"now\" after \"read\". Usage: tarvo-cli read";
        QTest::newRow("argument too many after a pair")
            << QStringList{"teach", "open", "now"} << "Unexpected argument \"now\" after \"teach open\". Usage: tarvo-cli teach open";
        QTest::newRow("second file") << QStringList{"update", "a.hex", "b.hex"}
                                     << "Unexpected argument \"b.hex\" after \"update\". Usage: tarvo-cli update FILE.hex";
        // The address is range-checked while the command is parsed, before any adapter is listed.
        QTest::newRow("address out of range") << QStringList{"eeprom", "read", "256"}
                                              << "Bad EEPROM address \"256\": expected 0..255";
    }
    // Each row runs once as text and once with --json, and both runs must refuse with status 2.
    void wronglyWrittenCommandsAreRefused()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, error);
        // Refused before any adapter is listed: the one listed adapter would otherwise be used.
        setAdapterBackends({});
        const CliResult text = runCli(args);
        QCOMPARE(text.status, 2);
        // Nothing goes to standard output, and standard error holds exactly the error followed by
        // the hint to --help.
        QCOMPARE(text.out, QString());
        QCOMPARE(text.err, QStringLiteral("tarvo-cli: %1\nTry 'tarvo-cli --help'.\n").arg(error));
        const CliResult json = runCli(args + QStringList{"--json"});
        QCOMPARE(json.status, 2);
        QCOMPARE(json.json().value("error").toString(), error);
        // The JSON error carries an adapters array, which must be empty here.
        QCOMPARE(json.json().value("adapters").toArray().size(), 0);
    }
};

QTEST_GUILESS_MAIN(TestCliUsage)
#include "test_cli_usage.moc"
