// tarvo-cli's record commands on a station's own record, without a plant database: the lines read
// back through the filters as text and JSON, the chain checked with the faults named, and none of
// them choosing or touching an adapter.
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QtTest>

#include "CliRun.h"
#include "core/link/AdapterBackend.h"
#include "core/record/ServiceRecord.h"

namespace {

// Builds one entry from the row's fields. Only a teach action gets a detail and a before/after
// pair, which is what lets the column test expect its line to end in the level_max change from 110
// to 127.
ServiceEntry entry(const char* serial, uint32_t port, const char* action, const char* outcome)
{
    ServiceEntry e;
    e.source = QStringLiteral("cli");
    e.portId = port;
    e.adapterSerial = QLatin1String(serial);
    e.action = QLatin1String(action);
    e.outcome = QLatin1String(outcome);
    if (QLatin1String(action) == QLatin1String("teach")) {
        e.detail = QStringLiteral("open");
        e.before = {{QStringLiteral("level_max"), 110}};
        e.after = {{QStringLiteral("level_max"), 127}};
    }
    return e;
}

// Gives an hour on day d of one test month at a fixed offset of one hour east of UTC, so the
// stored instants do not depend on the machine's zone. The until-instant row relies on that
// offset.
QDateTime day(int d, int hour) { return QDateTime(QDate(2026, 12, d), QTime(hour, 0), Qt::OffsetFromUTC, 3600); }

} // namespace

class TestCliRecord : public QObject {
    Q_OBJECT

    QTemporaryDir state;
    // The record under XDG_STATE_HOME, which initTestCase points at the temporary directory; the
    // show test requires the CLI to name this same path in its header.
    QString recordPath() const { return state.filePath(QStringLiteral("tarvo/service-record.jsonl")); }

    // Reads the record back as raw lines. mid(0, 4) keeps at most the four pieces init wrote and
    // drops anything after them, such as an empty piece behind a final newline; an unopenable file
    // gives an empty list.
    QList<QByteArray> fileLines() const
    {
        QFile f(recordPath());
        return f.open(QIODevice::ReadOnly) ? f.readAll().split('\n').mid(0, 4) : QList<QByteArray>();
    }
    // Replaces the record's whole content with the given lines, each ended by a newline, so a test
    // can edit or drop lines before running verify.
    void writeLines(const QList<QByteArray>& lines) const
    {
        QFile f(recordPath());
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        for (const QByteArray& l : lines)
            f.write(l + '\n');
    }

private slots:
    void initTestCase()
    {
        qputenv("XDG_STATE_HOME", QFile::encodeName(state.path()));
        // With no plant database named, show reports "file" as its source, verify reports a null
        // database, and sync is refused.
        qunsetenv("TARVO_RECORD_DATABASE");
        // User-scope native settings are kept under the temporary directory, so a RecordDatabase
        // preference from outside the test cannot name a database.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, state.filePath(QStringLiteral("config")));
        // No adapter is listed: the record's commands need none.
        setAdapterBackends({});
    }
    // Runs before each test function: the record is removed and rewritten, so the line one test
    // edits and the split another test makes are gone by the next function.
    void init()
    {
        QFile::remove(recordPath());
        ServiceRecord record(recordPath());
        record.setStation({QStringLiteral("anna"), QStringLiteral("station-3")});
        int hour = 8;
        // The four appends get sequence numbers 1 to 4 in this order: a read and a successful
        // teach on A1B2C3, a failed send with an empty serial on port 17, and a failed teach on
        // B7, port 99.
        for (const auto& [serial, port, action, outcome] :
             {std::tuple{"A1B2C3", 2053046273u, "read", "ok"}, std::tuple{"A1B2C3", 2053046273u, "teach", "ok"},
              std::tuple{"", 17u, "send", "failed"}, std::tuple{"B7", 99u, "teach", "failed"}}) {
            const int h = hour++;
            record.setClock([h] { return day(h < 10 ? 5 : 6, h); });
            QVERIFY(record.append(entry(serial, port, action, outcome)).written);
        }
    }

    void showFiltersTheLines_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QList<int>>("seqs");
        QTest::newRow("all") << QStringList{} << QList<int>{1, 2, 3, 4};
        // The global adapter options filter here: no adapter is listed, none is asked for.
        QTest::newRow("serial") << QStringList{"--serial", "A1B2C3"} << QList<int>{1, 2};
        // A repeated --port-id widens the match: a line on either port passes.
        QTest::newRow("port IDs") << QStringList{"--port-id", "17", "--port-id", "99"} << QList<int>{3, 4};
        QTest::newRow("action and outcome") << QStringList{"--action", "teach", "--outcome", "failed"} << QList<int>{4};
        QTest::newRow("since a day") << QStringList{"--since", "2026-12-06"} << QList<int>{3, 4};
        QTest::newRow("until the end of a day") << QStringList{"--until", "2026-12-05"} << QList<int>{1, 2};
        QTest::newRow("until an instant with its offset")
            << QStringList{"--until", "2026-12-05T08:00:00+00:00"} << QList<int>{1};
        QTest::newRow("nothing passes") << QStringList{"--serial", "ZZ"} << QList<int>{};
    }
    void showFiltersTheLines()
    {
        QFETCH(QStringList, args);
        QFETCH(QList<int>, seqs);
        // The JSON run yields the passing sequence numbers, read from each line's seq field in
        // output order.
        const CliResult json = runCli(QStringList{"record", "show", "--json"} + args);
        QCOMPARE(json.status, 0);
        QCOMPARE(json.err, QString());
        QCOMPARE(json.json().value("source").toString(), QStringLiteral("file"));
        QList<int> shown;
        for (const QJsonValue& l : json.json().value("lines").toArray())
            shown << l.toObject().value("seq").toInt();
        QCOMPARE(shown, seqs);

        const CliResult text = runCli(QStringList{"record", "show"} + args);
        QCOMPARE(text.status, 0);
        const QStringList lines = text.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines[0], QStringLiteral("Service record of this station, from %1:").arg(recordPath()));
        // One header line, then one line per passing record line; an empty result still prints one
        // line under the header, hence the qMax with 1.
        QCOMPARE(lines.size(), 1 + qMax(qsizetype(1), seqs.size()));
    }

    void showWritesOneLinePerRecordLineInColumns()
    {
        const CliResult r = runCli({"record", "show", "--serial", "A1B2C3", "--action", "teach"});
        QCOMPARE(r.status, 0);
        // The line is printed in local time, so the expected time is converted the same way and
        // the test holds in any zone.
        const QString time = day(5, 9).toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        // Columns in order: time, the station's user@name, serial with the port ID in brackets,
        // action with its detail, outcome, then each changed field as before → after.
        QCOMPARE(r.out.split(QLatin1Char('\n'))[1],
                 QStringLiteral("  %1  anna@station-3  A1B2C3 (2053046273)  teach open  ok  level_max 110 \u2192 127").arg(time));
    }

    void wrongFiltersAreRefused_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("error");
        QTest::newRow("a time that is none")
            << QStringList{"record", "show", "--since", "yesterday"}
            << "Bad time \"yesterday\" for --since: expected 2026-12-06, 2026-12-06T09:30 or 2026-12-06T09:30:00+01:00";
        QTest::newRow("two times") << QStringList{"record", "show", "--until", "2026-12-01", "--until", "2026-12-02"}
                                   << "--until may be given once";
        QTest::newRow("a filter for verify") << QStringList{"record", "verify", "--serial", "A1B2C3"}
                                             << "record verify takes no filter: it checks the whole record";
        QTest::newRow("a filter for sync") << QStringList{"record", "sync", "--action", "read"}
                                           << "record sync takes no filter: it delivers every waiting line";
        QTest::newRow("no plant database to sync with")
            << QStringList{"record", "sync"}
            << "No plant database is set: TARVO_RECORD_DATABASE or the preference RecordDatabase names it";
        QTest::newRow("a filter for a command on the sensor")
            << QStringList{"read", "--since", "2026-12-01"} << "--action, --outcome, --since and --until filter record show only";
    }
    void wrongFiltersAreRefused()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, error);
        const CliResult r = runCli(args);
        // Status 2 marks a refused command, apart from 1 for a chain that does not hold and 3 for
        // a file that cannot be read.
        QCOMPARE(r.status, 2);
        // Only the start is checked, so more text may follow the error on standard error.
        QVERIFY2(r.err.startsWith(QStringLiteral("tarvo-cli: %1\n").arg(error)), qPrintable(r.err));
        // --json goes last; the same text must then come back in the document's error field.
        const CliResult json = runCli(args + QStringList{"--json"});
        QCOMPARE(json.json().value("error").toString(), error);
    }

    void verifyCountsTheLinesThatHold()
    {
        const CliResult r = runCli({"record", "verify"});
        QCOMPARE(r.status, 0);
        // All four lines written by init link up, so the count and the range of sequence numbers
        // both come from them.
        QCOMPARE(r.out, QStringLiteral("The chain holds: 4 lines (sequence numbers 1 to 4).\n"));
        const CliResult json = runCli({"record", "verify", "--json"});
        QCOMPARE(json.json().value("ok").toBool(), true);
        QCOMPARE(json.json().value("chained").toInt(), 4);
        QCOMPARE(json.json().value("fault"), QJsonValue(QJsonValue::Null));
        QCOMPARE(json.json().value("database"), QJsonValue(QJsonValue::Null));
    }

    void verifyNamesTheFirstLineThatWasChanged()
    {
        QList<QByteArray> lines = fileLines();
        lines[1].replace("\"level_max\":127", "\"level_max\":128");
        writeLines(lines);
        const CliResult r = runCli({"record", "verify"});
        // Status 1 for a broken chain; the fault text appears in the sentence on standard output
        // and on its own on standard error.
        QCOMPARE(r.status, 1);
        const QString fault = QStringLiteral("service-record.jsonl line 2 was changed: service-record.jsonl line 3 holds another hash of it");
        QCOMPARE(r.out, QStringLiteral("The chain does not hold: %1.\n").arg(fault));
        QCOMPARE(r.err, QStringLiteral("tarvo-cli: %1\n").arg(fault));
        const QJsonObject json = runCli({"record", "verify", "--json"}).json();
        QCOMPARE(json.value("ok").toBool(), false);
        QCOMPARE(json.value("fault").toObject().value("kind").toString(), QStringLiteral("changed"));
        QCOMPARE(json.value("fault").toObject().value("line").toInt(), 2);
    }

    void verifyTakesFilesInTheirOrder()
    {
        // A copy of the first two lines, then the rest: one chain over two files.
        const QList<QByteArray> lines = fileLines();
        const QString older = state.filePath(QStringLiteral("older.jsonl"));
        QFile f(older);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(lines[0] + '\n' + lines[1] + '\n');
        f.close();
        writeLines(lines.mid(2));
        QCOMPARE(runCli({"record", "verify", older, recordPath()}).status, 0);
        // The newer file alone starts in the middle of the chain: still no fault.
        const CliResult alone = runCli({"record", "verify", recordPath()});
        QCOMPARE(alone.status, 0);
        QVERIFY(alone.out.contains(QStringLiteral("Its first line follows lines that were not read")));
        // In the wrong order the second file's lines go back in the chain.
        const CliResult swapped = runCli({"record", "verify", recordPath(), older});
        QCOMPARE(swapped.status, 1);
        QVERIFY2(swapped.err.contains(QStringLiteral("older.jsonl line 1 was inserted")), qPrintable(swapped.err));
        const CliResult missing = runCli({"record", "verify", state.filePath(QStringLiteral("gone.jsonl"))});
        // A file that does not exist gives status 3, set apart from the 1 of a broken chain.
        QCOMPARE(missing.status, 3);
    }
};

QTEST_GUILESS_MAIN(TestCliRecord)
#include "test_cli_record.moc"
