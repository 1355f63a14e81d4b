// tarvo-cli as a station's script runs it, with a real PostgreSQL as the plant database: each
// command's line delivered after its work, a database that is down or frozen costing a command a
// few seconds at most and losing nothing, record sync catching up, record show reading all
// stations, record verify holding the file against the table, and no password ever printed.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QtTest>

#include "cli/ProgramRun.h"
#include "support/PostgresServer.h"

namespace {
// A command's own work on the demo sensor, and the most the plant database may add to it.
constexpr qint64 kBoundMs = 3000;
// Margin on top of kBoundMs in the timing check: with plainRunMs at 400, a command run against a
// down or frozen database must end within 5900 ms.
constexpr qint64 kSlackMs = 2500;
} // namespace

class TestCliDatabase : public QObject {
    Q_OBJECT

    std::unique_ptr<PostgresServer> server;
    // Replaced before each test, which deletes the previous folder, so every test starts with no
    // record file and no preference file.
    std::unique_ptr<QTemporaryDir> home;
    // Measured once in initTestCase with no database named, as the baseline for the timing check.
    qint64 plainRunMs = 0;

    QString recordPath() const { return home->filePath(QStringLiteral("state/tarvo/service-record.jsonl")); }

    // A null database removes TARVO_RECORD_DATABASE so only a preference can name one; any other
    // string is set unchanged, even one that is no connection string.
    QProcessEnvironment env(const QString& database) const
    {
        QProcessEnvironment e = cleanEnvironment();
        e.insert(QStringLiteral("XDG_STATE_HOME"), home->filePath(QStringLiteral("state")));
        e.insert(QStringLiteral("XDG_CONFIG_HOME"), home->filePath(QStringLiteral("config")));
        e.insert(QStringLiteral("PGPASSFILE"), server->passFile());
        if (database.isNull())
            e.remove(QStringLiteral("TARVO_RECORD_DATABASE"));
        else
            e.insert(QStringLiteral("TARVO_RECORD_DATABASE"), database);
        return e;
    }
    // Station A's address without a password; the password comes from the file PGPASSFILE names.
    QString stationUrl() const { return server->url(QLatin1String(PostgresServer::kStationA)); }
    // Times the whole run, process start included, and hands back the elapsed milliseconds through
    // ms.
    Run timed(const QStringList& args, const QProcessEnvironment& e, qint64& ms)
    {
        QElapsedTimer t;
        t.start();
        const Run r = runProgram(args, e);
        ms = t.elapsed();
        return r;
    }

private slots:
    void initTestCase()
    {
        server = std::make_unique<PostgresServer>();
        QVERIFY2(server->error().isEmpty(), qPrintable(server->error()));
        // How long the command takes without any database.
        home = std::make_unique<QTemporaryDir>();
        // home must exist before this call because env() builds its paths from it.
        QCOMPARE(timed({"--demo", "read"}, env(QString()), plainRunMs).status, 0);
    }
    void init()
    {
        home = std::make_unique<QTemporaryDir>();
        // Empties the table so row counts and sequence numbers in each test start from nothing.
        QVERIFY(server->clearRecord());
    }
    void cleanupTestCase() { server.reset(); }

    void eachCommandDeliversItsLineAfterItsWork()
    {
        const Run r = runProgram({"--demo", "read"}, env(stationUrl()));
        QCOMPARE(r.status, 0);
        QCOMPARE(r.err, QString());
        // A fresh home gives a fresh record, so the first line takes seq 1; sql() returns the
        // columns joined by '|'.
        QCOMPARE(server->sql(QStringLiteral("SELECT host, seq, action, outcome, adapter_serial FROM service_record")).trimmed(),
                 QStringLiteral("%1|1|read|ok|SIM7A5F0001").arg(QSysInfo::machineHostName()));
        // --no-record leaves the record and the database alone.
        QCOMPARE(runProgram({"--demo", "--no-record", "read"}, env(stationUrl())).status, 0);
        QCOMPARE(server->rows(), 1);
    }

    void thePreferenceNamesTheDatabaseToo()
    {
        // The preference is written under XDG_CONFIG_HOME, and env(QString()) removes the
        // variable, so only the preference can name the database here.
        QVERIFY(QDir().mkpath(home->filePath(QStringLiteral("config/Velmar"))));
        QFile prefs(home->filePath(QStringLiteral("config/Velmar/Tarvo.conf")));
        QVERIFY(prefs.open(QIODevice::WriteOnly));
        prefs.write("[General]\nRecordDatabase=\"" + stationUrl().toUtf8() + "\"\n");
        prefs.close();
        QCOMPARE(runProgram({"--demo", "read"}, env(QString())).status, 0);
        QCOMPARE(server->rows(), 1);
    }

    void aDatabaseDownOrFrozenCostsACommandSecondsAndLosesNothing_data()
    {
        QTest::addColumn<bool>("frozen");
        QTest::newRow("down") << false;
        QTest::newRow("frozen") << true;
    }
    void aDatabaseDownOrFrozenCostsACommandSecondsAndLosesNothing()
    {
        QFETCH(bool, frozen);
        // This first line goes in while the server is up, so the single row checked after the
        // outage shows the second line did not.
        QCOMPARE(runProgram({"--demo", "read"}, env(stationUrl())).status, 0);
        if (frozen)
            server->freeze();
        else
            QVERIFY(server->stop());
        qint64 ms = 0;
        const Run r = timed({"--demo", "--json", "read"}, env(stationUrl()), ms);
        // The server is brought back before any check, so a failing check does not leave it down
        // or frozen for the tests after.
        if (frozen)
            server->thaw();
        else
            QVERIFY(server->start());
        QCOMPARE(r.status, 0);
        // The read still succeeds and reports its adapter ok; only the message's start and end are
        // compared.
        QCOMPARE(r.json().value("adapters").toArray()[0].toObject().value("ok").toBool(), true);
        QVERIFY2(ms < plainRunMs + kBoundMs + kSlackMs, qPrintable(QStringLiteral("%1 ms against %2 ms").arg(ms).arg(plainRunMs)));
        QVERIFY2(r.err.startsWith(QStringLiteral("tarvo-cli: service record: 1 line waits for the plant database "
                                                 "postgresql://station_a@[")),
                 qPrintable(r.err));
        QVERIFY(r.err.endsWith(QStringLiteral("'tarvo-cli record sync' delivers them\n")));
        QCOMPARE(server->rows(), 1);

        const Run sync = runProgram({"record", "sync"}, env(stationUrl()));
        QCOMPARE(sync.status, 0);
        QVERIFY2(sync.out.startsWith(QStringLiteral("Delivered 1 line to the plant database postgresql://station_a@[")), qPrintable(sync.out));
        QVERIFY(sync.out.endsWith(QStringLiteral("; none wait.\n")));
        // Seq 1 from before the outage and seq 2 from during it, each present once.
        QCOMPARE(server->sql(QStringLiteral("SELECT string_agg(seq::text, ',' ORDER BY seq) FROM service_record")).trimmed(),
                 QStringLiteral("1,2"));
        // Once more: nothing waits, nothing goes twice.
        const Run again = runProgram({"record", "sync", "--json"}, env(stationUrl()));
        QCOMPARE(again.status, 0);
        QCOMPARE(again.json().value("delivered").toInt(), 0);
        QCOMPARE(again.json().value("waiting").toInt(), 0);
    }

    void showReadsEveryStationsLines()
    {
        QCOMPARE(runProgram({"--demo", "read"}, env(stationUrl())).status, 0);
        // Puts a line from a second host straight into the table; the expected text below shows
        // its serial B7, port 99, action and outcome.
        QCOMPARE(server->deliverFromStationB(99, QStringLiteral("B7"), QStringLiteral("teach"), QStringLiteral("failed")), 1);

        const Run all = runProgram({"record", "show", "--json"}, env(stationUrl()));
        QCOMPARE(all.status, 0);
        QCOMPARE(all.json().value("source").toString(), QStringLiteral("database"));
        QStringList hosts;
        for (const QJsonValue& l : all.json().value("lines").toArray())
            hosts << l.toObject().value("host").toString();
        // Lines come back from both hosts, the own host's first.
        QCOMPARE(hosts, (QStringList{QSysInfo::machineHostName(), QStringLiteral("station-b")}));
        const Run filtered = runProgram({"record", "show", "--serial", "B7"}, env(stationUrl()));
        QCOMPARE(filtered.status, 0);
        // A header line, then the one line with serial B7; the own station's line is filtered out.
        const QStringList lines = filtered.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 2);
        QVERIFY2(lines[0].startsWith(QStringLiteral("Service record of all stations, from the plant database postgresql://station_a@[")),
                 qPrintable(lines[0]));
        QVERIFY2(lines[1].contains(QStringLiteral("bert@station-b  B7 (99)  teach  failed")), qPrintable(lines[1]));

        // A database that cannot be read gives way to the station's own file.
        QVERIFY(server->stop());
        const Run fallback = runProgram({"record", "show", "--json"}, env(stationUrl()));
        QVERIFY(server->start());
        // Status 1 marks the fallback, yet the output still lists the one line from the station's
        // file.
        QCOMPARE(fallback.status, 1);
        QCOMPARE(fallback.json().value("source").toString(), QStringLiteral("file"));
        QCOMPARE(fallback.json().value("lines").toArray().size(), 1);
        QVERIFY(fallback.err.startsWith(QStringLiteral("tarvo-cli: the plant database cannot be read (")));
    }

    void verifyHoldsTheFileAgainstTheTable()
    {
        for (int i = 0; i < 3; ++i)
            QCOMPARE(runProgram({"--demo", "read"}, env(stationUrl())).status, 0);
        Run r = runProgram({"record", "verify"}, env(stationUrl()));
        QCOMPARE(r.status, 0);
        QVERIFY2(r.out.endsWith(QStringLiteral("holds the same 3 lines; 0 wait to be delivered.\n")), qPrintable(r.out));

        // The newest line changed: only the table's copy shows it.
        QFile file(recordPath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QByteArray bytes = file.readAll();
        file.close();
        // lastIndexOf finds the newest line; 14 is the length of "outcome":"ok" with its quotes,
        // and "no" is as long as "ok", so the file keeps its size.
        const qsizetype last = bytes.lastIndexOf("\"outcome\":\"ok\"");
        bytes.replace(last, 14, "\"outcome\":\"no\"");
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        file.close();
        r = runProgram({"record", "verify", "--json"}, env(stationUrl()));
        QCOMPARE(r.status, 1);
        QCOMPARE(r.json().value("fault"), QJsonValue(QJsonValue::Null));
        QCOMPARE(r.json().value("database").toObject().value("differs").toObject().value("line").toInt(), 3);
        QCOMPARE(r.err, QStringLiteral("tarvo-cli: service-record.jsonl line 3 differs from the plant database's copy\n"));
    }

    void noPasswordIsEverPrinted()
    {
        const QString role = QLatin1String(PostgresServer::kStationA);
        const QString secret = PostgresServer::passwordOf(role);
        QString address = stationUrl();
        // Puts the password into the address as user:password.
        address.replace(QStringLiteral("://%1@").arg(role), QStringLiteral("://%1:%2@").arg(role, secret));
        QProcessEnvironment e = env(address);
        // Without the password file, only the address supplies the password.
        e.remove(QStringLiteral("PGPASSFILE"));
        QVERIFY(server->stop());
        // Both commands run while the server is down, so their messages name the address that
        // carries the password.
        const Run down = runProgram({"--demo", "read"}, e);
        const Run sync = runProgram({"record", "sync"}, e);
        QVERIFY(server->start());
        QCOMPARE(down.status, 0);
        QVERIFY(!down.err.isEmpty());
        // The read exits 0 with its line waiting, while sync exits 1 as it delivers nothing.
        QCOMPARE(sync.status, 1);
        for (const Run& r : {down, sync})
            QVERIFY2(!(r.out + r.err).contains(secret), qPrintable(r.err));
        // Once the server is back, the waiting line goes in with the password taken from the
        // address.
        QCOMPARE(runProgram({"record", "sync"}, e).status, 0);
        QCOMPARE(server->rows(), 1);

        // A setting that is no connection string is named, not printed.
        const Run bad = runProgram({"--demo", "read"}, env(QStringLiteral("nonsense ") + secret));
        QCOMPARE(bad.status, 0);
        QCOMPARE(bad.err, QStringLiteral("tarvo-cli: service record: TARVO_RECORD_DATABASE is not a PostgreSQL connection string "
                                         "(postgresql://USER@HOST/DATABASE)\n"));
    }
};

QTEST_GUILESS_MAIN(TestCliDatabase)
#include "test_cli_database.moc"
