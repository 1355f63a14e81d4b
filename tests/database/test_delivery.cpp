// The plant database with a real PostgreSQL: each station's lines delivered once, the outbox while
// the server is down or frozen and the catch-up after, two stations side by side, a line the
// table holds otherwise, the stations' rights, the filters in SQL, and the check of a station's
// file against the table's copy.
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include "core/record/RecordChain.h"
#include "core/record/RecordFiles.h"
#include "core/record/ServiceRecord.h"
#include "database/DatabaseCheck.h"
#include "database/Outbox.h"
#include "database/RecordSource.h"
#include "support/PostgresServer.h"

namespace {

// Builds one entry for the cli source with outcome ok and an after value of offset 12; serial and
// port have defaults so most tests give only the action.
ServiceEntry entry(const char* action, const char* serial = "A1B2C3", uint32_t port = 2053046273)
{
    ServiceEntry e;
    e.source = QStringLiteral("cli");
    e.portId = port;
    e.adapterSerial = QLatin1String(serial);
    e.action = QLatin1String(action);
    e.outcome = QStringLiteral("ok");
    e.after = {{QStringLiteral("offset"), 12}};
    return e;
}

// The time of each line written: a minute after the one before, whichever station writes it.
QDateTime nextTime()
{
    // Static, so the count runs on across every call, station and test in the process: the first
    // line gets 08:01 at +01:00, the next 08:02, and so on.
    static int minutes = 0;
    return QDateTime(QDate(2026, 12, 6), QTime(8, 0), Qt::OffsetFromUTC, 3600).addSecs(60 * ++minutes);
}

// A station: its record in a folder of its own, written as a host of its own, delivering as a
// role of its own.
struct TestStation {
    // Declared before record, and members are built in declaration order, so the folder exists
    // when record takes its path from it.
    QTemporaryDir dir;
    ServiceRecord record;
    // Dereferences the optional from plantDatabase without a check, so the server's address must
    // parse.
    PlantDatabase db;

    TestStation(const PostgresServer& server, const QString& host, const QString& role)
        : record(dir.filePath(QStringLiteral("service-record.jsonl"))),
          db(*plantDatabase(server.url(role), QStringLiteral("test")))
    {
        // The operator name anna reappears in the operator column checked in
        // eachLineGoesInOnceWithItsColumns.
        record.setStation({QStringLiteral("anna"), host});
        record.setClock(nextTime);
    }
    // A failing QVERIFY here returns from write only; the test goes on with fewer lines and the
    // failure is still reported.
    void write(int count, const char* action = "send")
    {
        for (int i = 0; i < count; ++i)
            QVERIFY(record.append(entry(action)).written);
    }
    // Builds a fresh Outbox from the record's path on each call, with a deadline of ms
    // milliseconds, 10 s unless given.
    Delivery deliver(qint64 ms = 10000) const
    {
        return Outbox(record.path()).deliver(db, record.station().host, Deadline(ms));
    }
    // Reads the lines of every file recordFiles finds for the record's path.
    std::vector<FileLine> lines() const { return readLines(recordFiles(record.path())); }
};

} // namespace

class TestDelivery : public QObject {
    Q_OBJECT

    std::unique_ptr<PostgresServer> server;

private slots:
    void initTestCase()
    {
        server = std::make_unique<PostgresServer>();
        QVERIFY2(server->error().isEmpty(), qPrintable(server->error()));
        // The stations' passwords come from a password file, as on a station.
        qputenv("PGPASSFILE", QFile::encodeName(server->passFile()));
    }
    // Each test starts with an empty table.
    void init() { QVERIFY(server->clearRecord()); }
    void cleanupTestCase() { server.reset(); }

    void eachLineGoesInOnceWithItsColumns()
    {
        TestStation a(*server, QStringLiteral("station-a"), QLatin1String(PostgresServer::kStationA));
        a.write(3);
        Delivery d = a.deliver();
        QVERIFY2(d.error.isEmpty(), qPrintable(d.error));
        QCOMPARE(d.delivered, 3);
        QCOMPARE(d.waiting, 0);
        // The columns say what the line says.
        const std::vector<FileLine> lines = a.lines();
        // The first line's own time and text are compared by PostgreSQL as timestamptz and jsonb,
        // so only their values need to match; the sha256 column must equal lineHash of the line
        // with its feed.
        const QJsonObject first = QJsonDocument::fromJson(lines[0].bytes).object();
        QCOMPARE(server->sql(QStringLiteral("SELECT host, seq, operator, adapter_serial, port_id, action, outcome, sha256, "
                                            "time = '%1'::timestamptz, line = '%2'::jsonb FROM service_record ORDER BY seq LIMIT 1")
                                 .arg(first.value("time").toString(), QString::fromUtf8(lines[0].bytes))).trimmed(),
                 QStringLiteral("station-a|1|anna|A1B2C3|2053046273|send|ok|%1|t|t").arg(QString::fromLatin1(lineHash(lines[0].withFeed()))));

        // Nothing waits: the next pass does not even connect.
        d = a.deliver();
        QCOMPARE(d.delivered, 0);
        QCOMPARE(d.waiting, 0);
        // Without the mark every line goes again, and the table takes none of them twice.
        QVERIFY(QFile::remove(Outbox(a.record.path()).markPath()));
        QCOMPARE(int(Outbox(a.record.path()).waiting(a.db).size()), 3);
        d = a.deliver();
        QVERIFY2(d.error.isEmpty(), qPrintable(d.error));
        QCOMPARE(d.delivered, 0);
        QVERIFY(d.conflicts.isEmpty());
        QCOMPARE(server->rows(), 3);
        // A line sent once more by hand is refused by the table itself.
        QCOMPARE(server->sql(QStringLiteral("INSERT INTO service_record SELECT * FROM service_record LIMIT 1"),
                             QLatin1String(PostgresServer::kStationA)),
                 QString());
        QVERIFY2(server->lastError().contains(QStringLiteral("duplicate key")), qPrintable(server->lastError()));
    }

    void linesWaitWhileTheServerIsDownAndGoInAfter()
    {
        TestStation a(*server, QStringLiteral("station-a"), QLatin1String(PostgresServer::kStationA));
        a.write(1);
        QCOMPARE(a.deliver().delivered, 1);
        QVERIFY2(server->stop(), qPrintable(server->lastError()));
        a.write(2);
        QElapsedTimer took;
        took.start();
        // A 3000 ms deadline while down; the check allows 500 ms more, and delivery ends with an
        // error and both new lines still waiting.
        Delivery d = a.deliver(3000);
        QVERIFY(took.elapsed() < 3500);
        QVERIFY(!d.error.isEmpty());
        QCOMPARE(d.delivered, 0);
        QCOMPARE(d.waiting, 2);
        QCOMPARE(int(Outbox(a.record.path()).waiting(a.db).size()), 2);
        // One more line while still down, so the catch-up below delivers three: the two that
        // waited and this one.
        a.write(1);

        QVERIFY2(server->start(), qPrintable(server->lastError()));
        d = a.deliver();
        QVERIFY2(d.error.isEmpty(), qPrintable(d.error));
        QCOMPARE(d.delivered, 3);
        QCOMPARE(server->rows(QStringLiteral("host = 'station-a'")), 4);
        // Seqs 1 to 4 with no gap, the first from before the outage.
        QCOMPARE(server->sql(QStringLiteral("SELECT string_agg(seq::text, ',' ORDER BY seq) FROM service_record")).trimmed(),
                 QStringLiteral("1,2,3,4"));
    }

    void aFrozenServerCostsNoMoreThanTheTimeAllowed()
    {
        TestStation a(*server, QStringLiteral("station-a"), QLatin1String(PostgresServer::kStationA));
        a.write(1);
        server->freeze();
        QElapsedTimer took;
        took.start();
        const Delivery d = a.deliver(1000);
        const qint64 elapsed = took.elapsed();
        // Thawed before any check, so a failure leaves no frozen server for later tests.
        server->thaw();
        QVERIFY2(elapsed < 1500, qPrintable(QString::number(elapsed)));
        QCOMPARE(d.error, QStringLiteral("no connection within the time allowed"));
        QCOMPARE(d.waiting, 1);
        // The same line goes in once the server answers again.
        QCOMPARE(a.deliver().delivered, 1);
    }

    void twoStationsShareTheTable()
    {
        TestStation a(*server, QStringLiteral("station-a"), QLatin1String(PostgresServer::kStationA));
        TestStation b(*server, QStringLiteral("station-b"), QLatin1String(PostgresServer::kStationB));
        // Writes interleave across stations: a gets 1 and 2, b gets 1 to 3, then a gets 3, each a
        // minute after the last through nextTime.
        a.write(2, "read");
        b.write(3, "teach");
        a.write(1, "send");
        QCOMPARE(a.deliver().delivered, 3);
        QCOMPARE(b.deliver().delivered, 3);
        // Both chains start at 1: the host tells them apart.
        QCOMPARE(server->sql(QStringLiteral("SELECT host || ':' || string_agg(seq::text, ',' ORDER BY seq) FROM service_record "
                                            "GROUP BY host ORDER BY host")).trimmed(),
                 QStringLiteral("station-a:1,2,3\nstation-b:1,2,3"));
        // Read back for all stations, oldest first.
        const RecordRead read = readRecord({}, a.record.path(), DatabaseSetting{a.db, {}}, std::nullopt, Deadline(10000));
        QVERIFY2(read.databaseError.isEmpty(), qPrintable(read.databaseError));
        QVERIFY(read.fromDatabase);
        QStringList order;
        for (const QJsonObject& l : read.lines)
            order << l.value("host").toString().right(1) + l.value("seq").toVariant().toString();
        // Oldest first across hosts: the shared clock puts b's three lines between a2 and a3.
        QCOMPARE(order, (QStringList{"a1", "a2", "b1", "b2", "b3", "a3"}));
        // With a limit, the newest lines.
        const RecordRead newest = readRecord({}, a.record.path(), DatabaseSetting{a.db, {}}, 2, Deadline(10000));
        QCOMPARE(newest.lines.size(), size_t(2));
        QVERIFY(newest.limited);
        QCOMPARE(newest.lines.back().value("host").toString(), QStringLiteral("station-a"));
    }

    void theTableFiltersAsTheFileDoes_data()
    {
        QTest::addColumn<QStringList>("serials");
        QTest::addColumn<QList<uint>>("ports");
        QTest::addColumn<QStringList>("actions");
        QTest::addColumn<int>("sinceLine"); // -1: none; else the time of that line
        QTest::addColumn<int>("untilLine");
        QTest::newRow("none") << QStringList{} << QList<uint>{} << QStringList{} << -1 << -1;
        QTest::newRow("serial") << QStringList{"B7"} << QList<uint>{} << QStringList{} << -1 << -1;
        QTest::newRow("port IDs") << QStringList{} << QList<uint>{17u, 2053046273u} << QStringList{} << -1 << -1;
        QTest::newRow("actions") << QStringList{} << QList<uint>{} << QStringList{"read", "teach"} << -1 << -1;
        QTest::newRow("since and until") << QStringList{} << QList<uint>{} << QStringList{} << 1 << 3;
        QTest::newRow("all together") << QStringList{"A1B2C3"} << QList<uint>{2053046273u} << QStringList{"send"} << 0 << 4;
    }
    void theTableFiltersAsTheFileDoes()
    {
        QFETCH(QStringList, serials);
        QFETCH(QList<uint>, ports);
        QFETCH(QStringList, actions);
        QFETCH(int, sinceLine);
        QFETCH(int, untilLine);
        TestStation a(*server, QStringLiteral("station-a"), QLatin1String(PostgresServer::kStationA));
        int minute = 0;
        // Five lines, the i-th at 9:0i, with an empty serial on the last and ports 17 and 99 mixed
        // in, so each filter row picks a different subset.
        for (const auto& [action, serial, port] : {std::tuple{"read", "A1B2C3", 2053046273u}, std::tuple{"send", "B7", 17u},
                                                   std::tuple{"teach", "B7", 99u}, std::tuple{"send", "A1B2C3", 2053046273u},
                                                   std::tuple{"send", "", 17u}}) {
            const int m = minute++;
            // The lambda captures m by value, so each line keeps its own minute; timeOf below uses
            // the same formula, so sinceLine 1 means the second line's time, 09:01.
            a.record.setClock([m] { return QDateTime(QDate(2026, 12, 6), QTime(9, m), Qt::OffsetFromUTC, 3600); });
            QVERIFY(a.record.append(entry(action, serial, port)).written);
        }
        QCOMPARE(a.deliver().delivered, 5);
        RecordFilter filter;
        filter.serials = serials;
        for (uint p : ports)
            filter.portIds.push_back(p);
        filter.actions = actions;
        const auto timeOf = [](int line) { return QDateTime(QDate(2026, 12, 6), QTime(9, line), Qt::OffsetFromUTC, 3600); };
        if (sinceLine >= 0)
            filter.since = timeOf(sinceLine);
        if (untilLine >= 0)
            filter.until = timeOf(untilLine);

        const auto seqs = [](const RecordRead& read) {
            QList<int> out;
            for (const QJsonObject& l : read.lines)
                out << l.value("seq").toInt();
            return out;
        };
        // The same filter is read once from the table and once from the file alone, an empty
        // DatabaseSetting choosing the file; both must yield the same seqs in the same order.
        const RecordRead fromTable = readRecord(filter, a.record.path(), DatabaseSetting{a.db, {}}, std::nullopt, Deadline(10000));
        QVERIFY(fromTable.fromDatabase);
        const RecordRead fromFile = readRecord(filter, a.record.path(), DatabaseSetting{}, std::nullopt, Deadline(10000));
        QVERIFY(!fromFile.fromDatabase);
        QCOMPARE(seqs(fromTable), seqs(fromFile));
    }

    void aLineTheTableHoldsOtherwiseIsNamed()
    {
        TestStation a(*server, QStringLiteral("station-a"), QLatin1String(PostgresServer::kStationA));
        a.write(2);
        QCOMPARE(a.deliver().delivered, 2);
        // The station's record is begun anew: its first lines take numbers the table holds.
        TestStation again(*server, QStringLiteral("station-a"), QLatin1String(PostgresServer::kStationA));
        again.write(3, "read");
        const Delivery d = again.deliver();
        QVERIFY2(d.error.isEmpty(), qPrintable(d.error));
        // Seq 3 is new for this host and goes in; seqs 1 and 2 collide and are reported by file
        // line and seq, not delivered.
        QCOMPARE(d.delivered, 1);
        QCOMPARE(d.conflicts,
                 (QStringList{"service-record.jsonl line 1 (seq 1): the database holds another line under its host and sequence number",
                              "service-record.jsonl line 2 (seq 2): the database holds another line under its host and sequence number"}));
    }

    void stationsInsertAndReadButNeitherChangeNorRemove()
    {
        TestStation a(*server, QStringLiteral("station-a"), QLatin1String(PostgresServer::kStationA));
        a.write(1);
        QCOMPARE(a.deliver().delivered, 1);
        const QString station = QLatin1String(PostgresServer::kStationB);
        // Station B may read the row station A delivered.
        QCOMPARE(server->sql(QStringLiteral("SELECT count(*) FROM service_record"), station).trimmed(), QStringLiteral("1"));
        for (const char* statement : {"UPDATE service_record SET outcome = 'failed'", "DELETE FROM service_record",
                                      "TRUNCATE service_record"}) {
            // Each change is refused with permission denied, and sql() then returns a null string.
            QVERIFY(server->sql(QLatin1String(statement), station).isNull());
            QVERIFY2(server->lastError().contains(QStringLiteral("permission denied")), qPrintable(server->lastError()));
        }
        // Not even the owner, while the trigger stands.
        QVERIFY(server->sql(QStringLiteral("UPDATE service_record SET outcome = 'failed'")).isNull());
        QVERIFY2(server->lastError().contains(QStringLiteral("the service record takes new lines only")), qPrintable(server->lastError()));
        // The one row still reads ok after all four attempts.
        QCOMPARE(server->rows(QStringLiteral("outcome = 'ok'")), 1);
    }

    void passwordInTheAddressIsNeverShown()
    {
        // Without the password file, the password in the address is the one libpq uses.
        qunsetenv("PGPASSFILE");
        const QString role = QLatin1String(PostgresServer::kStationA);
        const QString secret = PostgresServer::passwordOf(role);
        QString address = server->url(role);
        address.replace(QStringLiteral("://%1@").arg(role), QStringLiteral("://%1:%2@").arg(role, secret));
        const std::optional<PlantDatabase> db = plantDatabase(address, QStringLiteral("TARVO_RECORD_DATABASE"));
        QVERIFY(db);
        QVERIFY(!db->shown.contains(secret));
        // shown is the address as printed, from the role name on, without the password.
        QVERIFY(db->shown.startsWith(QStringLiteral("postgresql://station_a@[")));
        TestStation a(*server, QStringLiteral("station-a"), role);
        // The station then delivers through the address that holds the password.
        a.db = *db;
        a.write(1);
        const Delivery d = a.deliver();
        // Put back at once, before any check can end the test early, so later tests find it set.
        qputenv("PGPASSFILE", QFile::encodeName(server->passFile()));
        QVERIFY2(d.error.isEmpty(), qPrintable(d.error));
        QCOMPARE(d.delivered, 1);
        // Neither the table's line text nor the mark file holds the password.
        QVERIFY(!server->sql(QStringLiteral("SELECT line::text FROM service_record")).contains(secret));
        QFile mark(Outbox(a.record.path()).markPath());
        QVERIFY(mark.open(QIODevice::ReadOnly));
        QVERIFY(!mark.readAll().contains(secret.toUtf8()));
        // A wrong password is refused, and the refusal does not repeat it either.
        address.replace(secret, QStringLiteral("wrong-pw-9"));
        a.db = *plantDatabase(address, QStringLiteral("test"));
        a.write(1);
        const Delivery refused = a.deliver();
        QVERIFY2(refused.error.contains(QStringLiteral("password authentication failed")), qPrintable(refused.error));
        QVERIFY(!refused.error.contains(QStringLiteral("wrong-pw-9")));
        // Only the new line waits; the one before was delivered.
        QCOMPARE(refused.waiting, 1);
    }

    void theFileIsHeldAgainstTheTablesCopy()
    {
        TestStation a(*server, QStringLiteral("station-a"), QLatin1String(PostgresServer::kStationA));
        a.write(4);
        QCOMPARE(a.deliver().delivered, 4);
        a.write(1); // waits
        const auto compare = [&a] {
            // deliveredUpTo gives how far the mark says lines went in; with four delivered and one
            // written after, the comparison finds four the same and one waiting.
            return compareWithDatabase(a.lines(), Outbox(a.record.path()).deliveredUpTo(a.db), a.db, a.record.station().host,
                                       Deadline(10000));
        };
        DatabaseComparison c = compare();
        QVERIFY2(c.holds(), qPrintable(c.error));
        QCOMPARE(c.same, 4);
        QCOMPARE(c.waiting, 1);

        // A line removed from the table by its owner, past the trigger.
        QVERIFY(server->pastTrigger(QStringLiteral("DELETE FROM service_record WHERE seq = 2")));
        c = compare();
        QVERIFY(!c.holds());
        QVERIFY(c.missing);
        QCOMPARE(c.missing->number, 2);

        // The newest delivered line changed in the file: the chain cannot tell, the table can.
        QList<QByteArray> bytes;
        for (const FileLine& l : a.lines())
            bytes << l.bytes;
        // bytes[3] is the fourth line; only the first four lines are written back, so the waiting
        // fifth line is gone from the file.
        bytes[3].replace("\"outcome\":\"ok\"", "\"outcome\":\"failed\"");
        QFile file(a.record.path());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes.mid(0, 4).join('\n') + '\n');
        file.close();
        QVERIFY(server->pastTrigger(QStringLiteral("INSERT INTO service_record SELECT 'station-a', 2, now(), 'x', 'x', 1, 'x', 'x', 'x', '{}'")));
        c = compare();
        QVERIFY(c.differs);
        QCOMPARE(c.differs->number, 2);
        // Once the table's copy of the second line is right again, the fourth line shows.
        QVERIFY(server->pastTrigger(QStringLiteral("DELETE FROM service_record WHERE seq = 2")));
        QVERIFY(QFile::remove(Outbox(a.record.path()).markPath()));
        QCOMPARE(a.deliver().delivered, 1); // the second line again; the changed fourth conflicts
        c = compare();
        QVERIFY(c.differs);
        QCOMPARE(c.differs->number, 4);
    }
};

QTEST_GUILESS_MAIN(TestDelivery)
#include "test_delivery.moc"
