// The chain walk over a record someone has edited: each way of changing, removing or inserting
// lines is named at the first line it shows in, and what the chain cannot tell is said plainly.
#include <QTemporaryDir>
#include <QTest>
#include <functional>

#include "core/record/RecordChain.h"
#include "core/record/RecordVerify.h"
#include "core/record/ServiceRecord.h"

namespace {

using Edit = std::function<void(QList<QByteArray>& lines)>;

// Entries differ only in after.offset = n. Every line's text and hash therefore differ, and
// "offset": gives each edit a fixed place to change.
ServiceEntry entry(int n)
{
    ServiceEntry e;
    e.source = QStringLiteral("cli");
    e.portId = 7;
    e.adapterSerial = QStringLiteral("A1B2C3");
    e.action = QStringLiteral("send");
    e.outcome = QStringLiteral("ok");
    e.after = {{QStringLiteral("offset"), n}};
    return e;
}

// The lines of a file as verify reads them.
std::vector<FileLine> fileLines(const QList<QByteArray>& lines, const QString& name = QStringLiteral("service-record.jsonl"))
{
    // Numbers lines from 1 within the one file name, which is the numbering the fault details
    // print.
    std::vector<FileLine> out;
    for (int i = 0; i < lines.size(); ++i)
        out.push_back({name, i + 1, lines[i]});
    return out;
}

// Has no seq or prev, like a line written before the chain began.
const QByteArray kOldLine = R"({"time":"2026-01-02T08:00:00.000+01:00","program_version":"1.70","port_id":7,"action":"read","outcome":"ok"})";

} // namespace

Q_DECLARE_METATYPE(Edit)
Q_DECLARE_METATYPE(ChainFault::Kind)

class TestRecordVerify : public QObject {
    Q_OBJECT

    // Six chained lines as the writer left them.
    QList<QByteArray> written;

private slots:
    // Writes six chained lines through ServiceRecord into a temporary folder and keeps only their
    // bytes. The folder is removed when this returns, and every row then edits its own copy.
    void initTestCase()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("service-record.jsonl"));
        ServiceRecord record(path);
        record.setStation({QStringLiteral("anna"), QStringLiteral("station-3")});
        for (int n = 1; n <= 6; ++n)
            QVERIFY(record.append(entry(n)).written);
        for (const FileLine& l : readLines({path}))
            written << l.bytes;
        QCOMPARE(written.size(), 6);
    }

    void firstFaultIsNamed_data()
    {
        QTest::addColumn<Edit>("edit");
        QTest::addColumn<bool>("holds");
        QTest::addColumn<int>("kind");   // ChainFault::Kind when it does not hold
        QTest::addColumn<int>("line");   // the line named
        QTest::addColumn<QString>("detail");

        // Puts a 1 before the number, so offset 3 becomes 13. The JSON stays valid and only the
        // bytes, and so the hash, change.
        const auto changed = [](int index) {
            return [index](QList<QByteArray>& l) { l[index].replace("\"offset\":", "\"offset\":1"); };
        };
        QTest::newRow("as written") << Edit([](QList<QByteArray>&) {}) << true << 0 << 0 << "";
        QTest::newRow("a value changed") << Edit(changed(2)) << false << int(ChainFault::Kind::Changed) << 3
                                         << "service-record.jsonl line 4 holds another hash of it";
        // One added blank leaves the JSON meaning the same but changes the bytes, and the hash is
        // taken over the bytes.
        QTest::newRow("a blank added inside a line")
            << Edit([](QList<QByteArray>& l) { l[1].replace(",\"action\"", ", \"action\""); }) << false
            << int(ChainFault::Kind::Changed) << 2 << "service-record.jsonl line 3 holds another hash of it";
        // Only the first character of the first line's prev changes, so it no longer holds the
        // chain's start value.
        QTest::newRow("the first line's link changed")
            << Edit([](QList<QByteArray>& l) { l[0].replace("\"prev\":\"0", "\"prev\":\"1"); }) << false
            << int(ChainFault::Kind::Changed) << 1 << "the first line does not start from the chain's start value";
        // Removing index 2 drops seq 3. The line now in third place carries seq 4, and that is the
        // line named.
        QTest::newRow("a line removed") << Edit([](QList<QByteArray>& l) { l.removeAt(2); }) << false
                                        << int(ChainFault::Kind::Removed) << 3
                                        << "the line with sequence number 3 before it is missing";
        // remove(1, 3) drops indices 1 to 3, which are seqs 2 to 4. The line named is the second
        // one, seq 5.
        QTest::newRow("three lines removed") << Edit([](QList<QByteArray>& l) { l.remove(1, 3); }) << false
                                             << int(ChainFault::Kind::Removed) << 2
                                             << "the lines with sequence numbers 2 to 4 before it are missing";
        QTest::newRow("a line copied in again") << Edit([](QList<QByteArray>& l) { l.insert(4, l[1]); }) << false
                                                << int(ChainFault::Kind::Inserted) << 5
                                                << "its sequence number 2 does not follow 4";
        QTest::newRow("a line made up with the next number")
            << Edit([](QList<QByteArray>& l) {
                   // Forges a seq 3 with a different offset, and with a prev changed by putting an
                   // f at its front.
                   QByteArray forged = l[2];
                   forged.replace("\"offset\":3", "\"offset\":99");
                   forged.replace("\"prev\":\"", "\"prev\":\"f");
                   // The "prev":" key is 8 bytes long, and the added f made the hash 65
                   // characters. Removing the character 8 + 64 past the key drops its last digit,
                   // so prev is again 64 characters but names no line.
                   forged.remove(forged.indexOf("\"prev\":\"") + 8 + 64, 1);
                   l.insert(2, forged);
               })
            << false << int(ChainFault::Kind::Inserted) << 3 << "the next line follows the line before it";
        QTest::newRow("a line that is no JSON") << Edit([](QList<QByteArray>& l) { l[3].chop(5); }) << false
                                                << int(ChainFault::Kind::NotARecord) << 4
                                                << "no record line: changed, or torn by a failed write";
        QTest::newRow("a line of the earlier kind put in")
            << Edit([](QList<QByteArray>& l) { l.insert(3, kOldLine); }) << false << int(ChainFault::Kind::Inserted) << 4
            << "a line without the chain's marks after the chain began";
        // What the chain alone cannot see: the database's copy shows these.
        QTest::newRow("the newest line changed") << Edit(changed(5)) << true << 0 << 0 << "";
        QTest::newRow("the newest line removed") << Edit([](QList<QByteArray>& l) { l.removeLast(); }) << true << 0 << 0 << "";
    }
    void firstFaultIsNamed()
    {
        QFETCH(Edit, edit);
        QFETCH(bool, holds);
        QFETCH(int, kind);
        QFETCH(int, line);
        QFETCH(QString, detail);
        // A copy, so no row's edit reaches the next row.
        QList<QByteArray> lines = written;
        edit(lines);
        const ChainReport report = verifyChain(fileLines(lines));
        QCOMPARE(report.holds(), holds);
        if (holds)
            return;
        QCOMPARE(int(report.fault->kind), kind);
        QCOMPARE(report.fault->line.number, line);
        QCOMPARE(report.fault->detail, detail);
    }

    void unchainedAndEarlierLinesAreCountedNotFaulted()
    {
        QList<QByteArray> lines{kOldLine, kOldLine};
        lines << written.mid(0, 3);
        QByteArray unchained = written[3];
        // The text before "time" is the opening brace with seq 4 and its prev. Swapping it for the
        // unchained mark takes away seq and prev and keeps the rest of the line.
        unchained.replace(unchained.left(unchained.indexOf("\"time\"")), "{\"unchained\":true,");
        lines << unchained << written.mid(3);
        const ChainReport report = verifyChain(fileLines(lines));
        QVERIFY(report.holds());
        QCOMPARE(report.lines, 9);
        QCOMPARE(report.beforeChain, 2);
        QCOMPARE(report.chained, 6);
        QCOMPARE(report.unchained.size(), size_t(1));
        QCOMPARE(linePlace(report.unchained[0]), QStringLiteral("service-record.jsonl line 6"));
        // The unchained line between seqs 3 and 4 breaks nothing, because seq 4 still links to seq
        // 3.
        QCOMPARE(report.firstSeq, qint64(1));
        QCOMPARE(report.lastSeq, qint64(6));
        QVERIFY(!report.startsMidway);
    }

    void chainRunsAcrossFilesAndMayStartMidway()
    {
        // The oldest lines went with the oldest file: the walk starts at the first line it has.
        std::vector<FileLine> lines = fileLines(written.mid(2, 2), QStringLiteral("/state/service-record.jsonl.1"));
        for (const FileLine& l : fileLines(written.mid(4), QStringLiteral("/state/service-record.jsonl")))
            lines.push_back(l);
        ChainReport report = verifyChain(lines);
        QVERIFY(report.holds());
        QVERIFY(report.startsMidway);
        QCOMPARE(report.firstSeq, qint64(3));
        QCOMPARE(report.chained, 4);

        // A file in between left out shows as removed lines, at the first line after the gap.
        lines.erase(lines.begin(), lines.begin() + 1);
        lines.erase(lines.begin());
        lines.insert(lines.begin(), fileLines(written.mid(0, 1), QStringLiteral("/state/service-record.jsonl.2"))[0]);
        report = verifyChain(lines);
        QCOMPARE(report.fault->kind, ChainFault::Kind::Removed);
        // The fault is at seq 5, the first line of the current file. The place shows the file name
        // without its folder.
        QCOMPARE(linePlace(report.fault->line), QStringLiteral("service-record.jsonl line 1"));
    }
};

QTEST_GUILESS_MAIN(TestRecordVerify)
#include "test_recordverify.moc"
