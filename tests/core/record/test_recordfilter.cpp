// The filters of record show and the window's table over a few lines, the times a filter takes,
// and the parts of a line as people read them.
#include <QJsonDocument>
#include <QTest>
#include <QTimeZone>

#include "core/record/RecordFilter.h"
#include "core/record/RecordText.h"

namespace {

QJsonObject line(const char* json) { return QJsonDocument::fromJson(json).object(); }

// Four lines of two adapters on two days, one of them at another offset from UTC.
const QList<QJsonObject>& lines()
{
    // Built once on first call, and the rows refer to these lines by index. In UTC the four fall
    // at 23:30 on the 5th, 08:05:07.042 and 11:00 on the 6th, and 23:00 on the 6th, because the
    // last one is midnight of the 7th at +01:00.
    static const QList<QJsonObject> all{
        line(R"({"time":"2026-12-05T23:30:00.000+00:00","port_id":2053046273,"adapter_serial":"A1B2C3","action":"read","outcome":"ok"})"),
        line(R"({"time":"2026-12-06T09:05:07.042+01:00","port_id":2053046273,"adapter_serial":"A1B2C3","action":"teach","detail":"open","outcome":"failed"})"),
        line(R"({"time":"2026-12-06T12:00:00.000+01:00","port_id":17,"action":"send","outcome":"ok"})"),
        line(R"({"time":"2026-12-07T00:00:00.000+01:00","port_id":17,"adapter_serial":"","action":"teach","outcome":"ok"})"),
    };
    return all;
}

// Every filter bound below is given in UTC, so the offsets of the lines decide which side of a
// bound each line falls on.
QDateTime utc(int day, int hour, int minute = 0) { return QDateTime(QDate(2026, 12, day), QTime(hour, minute), QTimeZone::utc()); }

} // namespace

Q_DECLARE_METATYPE(RecordFilter)

class TestRecordFilter : public QObject {
    Q_OBJECT
private slots:
    void filtersPickTheirLines_data()
    {
        QTest::addColumn<RecordFilter>("filter");
        QTest::addColumn<QList<int>>("picked");
        // An empty filter sets no criterion, so every line passes.
        QTest::newRow("none: all") << RecordFilter{} << QList<int>{0, 1, 2, 3};
        RecordFilter f;
        f.serials = {QStringLiteral("A1B2C3")};
        QTest::newRow("serial") << f << QList<int>{0, 1};
        f = {};
        f.portIds = {17, 99};
        // Port 99 is on no line. A list matches a line that holds any one of its entries.
        QTest::newRow("port IDs: any of them") << f << QList<int>{2, 3};
        f = {};
        f.actions = {QStringLiteral("teach")};
        QTest::newRow("action, whatever the detail") << f << QList<int>{1, 3};
        f.outcomes = {QStringLiteral("ok")};
        QTest::newRow("action and outcome: both") << f << QList<int>{3};
        f = {};
        f.outcomes = {QStringLiteral("failed"), QStringLiteral("cancelled")};
        QTest::newRow("outcomes: any of them") << f << QList<int>{1};
        f = {};
        f.since = utc(6, 8, 5);
        QTest::newRow("since: from that instant on, whatever the offset") << f << QList<int>{1, 2, 3};
        f = {};
        f.until = utc(6, 11);
        QTest::newRow("until: before that instant, not at it") << f << QList<int>{0, 1};
        f.since = utc(6, 8, 5);
        f.until = utc(6, 11, 1);
        QTest::newRow("since and until") << f << QList<int>{1, 2};
        f = {};
        f.serials = {QStringLiteral("A1B2C3")};
        f.portIds = {17};
        // The serial's lines are on port 2053046273 and port 17's lines lack that serial. Criteria
        // on different fields must all hold, so nothing passes.
        QTest::newRow("serial and port ID: both") << f << QList<int>{};
    }
    void filtersPickTheirLines()
    {
        QFETCH(RecordFilter, filter);
        QFETCH(QList<int>, picked);
        QList<int> matched;
        // Collects the indices of the passing lines in order, so the comparison checks both which
        // lines pass and that none is counted twice.
        for (int i = 0; i < lines().size(); ++i)
            if (filter.matches(lines()[i]))
                matched << i;
        QCOMPARE(matched, picked);
    }

    void filterTimes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("endOfDay");
        QTest::addColumn<QDateTime>("expected"); // invalid: refused
        const QDate day(2026, 12, 6);
        // A date alone means the start of that day in the computer's local time.
        QTest::newRow("date") << "2026-12-06" << false << day.startOfDay();
        // With endOfDay set, a bare date moves to the next day's start. Used as an until bound,
        // which is exclusive, this takes in the whole of the given day.
        QTest::newRow("date as the end of the day") << "2026-12-06" << true << day.addDays(1).startOfDay();
        QTest::newRow("minutes, local") << "2026-12-06T09:30" << false << QDateTime(day, QTime(9, 30));
        // Once a time is given, endOfDay changes nothing. A blank works as the separator as well
        // as T.
        QTest::newRow("seconds with a blank") << "2026-12-06 09:30:15" << true << QDateTime(day, QTime(9, 30, 15));
        // 09:30:15.250 at +01:00 is 08:30:15.250 UTC. QDateTime equality compares instants, so the
        // zone the parser returns does not matter.
        QTest::newRow("milliseconds and offset") << "2026-12-06T09:30:15.250+01:00" << false
                                                << QDateTime(day, QTime(8, 30, 15, 250), QTimeZone::utc());
        QTest::newRow("UTC") << "2026-12-06T09:30Z" << false << QDateTime(day, QTime(9, 30), QTimeZone::utc());
        // A refused text expects an invalid QDateTime, which the test reads as no value at all.
        QTest::newRow("no such day") << "2026-02-30" << false << QDateTime();
        QTest::newRow("no such hour") << "2026-12-06T25:00" << false << QDateTime();
        QTest::newRow("words") << "yesterday" << false << QDateTime();
        QTest::newRow("day first") << "06.12.2026" << false << QDateTime();
        QTest::newRow("empty") << "" << false << QDateTime();
    }
    void filterTimes()
    {
        QFETCH(QString, text);
        QFETCH(bool, endOfDay);
        QFETCH(QDateTime, expected);
        const std::optional<QDateTime> parsed = parseFilterTime(text, endOfDay);
        // A refused text must give no value, rather than an invalid time.
        QCOMPARE(parsed.has_value(), expected.isValid());
        if (parsed)
            QCOMPARE(*parsed, expected);
    }

    void partsOfALineAsPeopleReadThem()
    {
        const QJsonObject l = line(
            R"({"seq":4,"time":"2026-12-06T09:05:07.042+01:00","operator":"anna","host":"station-3","port_id":2053046273,)"
            R"("adapter_serial":"A1B2C3","sensor":{"firmware":"V2.3","hardware_id":17,"model":"GL-L303"},"action":"update",)"
            R"("outcome":"failed","reason":"no answer","before":{"firmware":"V2.3"},"after":{"file":"a.hex","blocks":104}})");
        // The time is shown in the computer's local zone to whole seconds. 09:05:07.042+01:00 is
        // 08:05:07 UTC, with the milliseconds dropped.
        QCOMPARE(timeText(l), QDateTime(QDate(2026, 12, 6), QTime(8, 5, 7), QTimeZone::utc())
                                  .toLocalTime()
                                  .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        QCOMPARE(whoText(l), QStringLiteral("anna@station-3"));
        QCOMPARE(adapterText(l), QStringLiteral("A1B2C3 (2053046273)"));
        // Shows the model, then the firmware. The hardware_id is not shown.
        QCOMPARE(sensorText(l), QStringLiteral("GL-L303 V2.3"));
        QCOMPARE(actionText(l), QStringLiteral("update"));
        QCOMPARE(outcomeText(l), QStringLiteral("failed: no answer"));
        // A key found only in before shows its value alone. A key found only in after shows an
        // arrow to its new value.
        QCOMPARE(changeText(l), QStringLiteral("firmware V2.3, blocks \u2192 104, file \u2192 a.hex"));

        const QJsonObject bare = lines()[2];
        QCOMPARE(whoText(bare), QString());
        QCOMPARE(adapterText(bare), QStringLiteral("17"));
        QCOMPARE(sensorText(bare), QString());
        QCOMPARE(outcomeText(bare), QStringLiteral("ok"));
        // The detail follows the action after a blank.
        QCOMPARE(actionText(lines()[1]), QStringLiteral("teach open"));
        // A key in both before and after shows the old value, an arrow, then the new value.
        QCOMPARE(changeText(line(R"({"before":{"level_max":110},"after":{"level_max":127}})")),
                 QStringLiteral("level_max 110 \u2192 127"));
    }
};

QTEST_GUILESS_MAIN(TestRecordFilter)
#include "test_recordfilter.moc"
