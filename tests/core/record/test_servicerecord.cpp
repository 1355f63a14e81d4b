// The service record's lines, where the file lives, appending from several writers at once, the
// rotation at 1 MiB, the hash chain through all of it, and the failures it reports instead of
// stopping a command.
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QElapsedTimer>

#include <atomic>
#include <fcntl.h>
#include <map>
#include <memory>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <thread>
#include <vector>

#include "core/ProgramInfo.h"
#include "core/record/RecordChain.h"
#include "core/record/RecordFiles.h"
#include "core/record/RecordVerify.h"
#include "core/record/ServiceRecord.h"

namespace {

// A child process of the concurrency test writes its lines when this names "path;writer;count;rotate".
constexpr char kWriterVariable[] = "TARVO_RECORD_TEST_WRITER";

// The writer and n go into after, so the reading side can tell whose line each is and in what
// order it was written.
ServiceEntry numberedEntry(int writer, int n)
{
    ServiceEntry e;
    e.source = QStringLiteral("cli");
    e.portId = 7;
    e.action = QStringLiteral("read");
    e.outcome = QStringLiteral("ok");
    // Long enough that a few hundred lines fill a file.
    e.reason = QString(120, QLatin1Char('x'));
    e.after = {{QStringLiteral("writer"), writer}, {QStringLiteral("n"), n}};
    return e;
}

// Runs in a child process. The spec is path;writer;count;rotate, and the child appends count
// entries through its own ServiceRecord. It exits with 1 at the first entry not written, so the
// parent sees the failure in the exit code.
int runWriter(const QString& spec)
{
    const QStringList parts = spec.split(QLatin1Char(';'));
    // The fourth field is the rotation size, so the children rotate at the same size the threads
    // use.
    const ServiceRecord record(parts[0], parts[3].toLongLong());
    for (int n = 0; n < parts[2].toInt(); ++n)
        if (!record.append(numberedEntry(parts[1].toInt(), n)).written)
            return 1;
    return 0;
}

QByteArray readBytes(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened, such as a rotated file not made yet, reads as empty. The
    // concurrency check skips those.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeBytes(const QString& path, const QByteArray& bytes)
{
    // WriteOnly truncates, so the file holds exactly the bytes given. A failed QVERIFY here
    // returns only from this helper.
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QJsonObject parsed(const QByteArray& line)
{
    // A line that does not parse is logged and gives an empty object, which the callers test for.
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(line, &error);
    if (error.error != QJsonParseError::NoError)
        qWarning("not JSON: %s", line.constData());
    return doc.object();
}

// The entry every field is filled of.
ServiceEntry fullEntry()
{
    ServiceEntry e;
    e.source = QStringLiteral("window");
    // 0x7A5F0001 is 2053046273, the port_id the expected line prints in decimal.
    e.portId = 0x7A5F0001;
    e.adapterSerial = QStringLiteral("A1B2C3");
    e.sensor = SensorIdentification{QStringLiteral("V2.3"), 17, QStringLiteral("GL-L303")};
    e.action = QStringLiteral("teach");
    e.detail = QStringLiteral("open");
    e.outcome = QStringLiteral("failed");
    e.reason = QStringLiteral("difference too small: 5");
    e.before = {{QStringLiteral("level_max"), 120}};
    e.after = {{QStringLiteral("level_max"), 200}};
    return e;
}

QDateTime at(int offsetSeconds)
{
    // The same wall-clock reading is used at each offset, so only the offset part of the printed
    // time changes between rows.
    return QDateTime(QDate(2026, 12, 6), QTime(9, 5, 7, 42), Qt::OffsetFromUTC, offsetSeconds);
}

const Station kStation{QStringLiteral("anna"), QStringLiteral("station-3")};

// The stamp of the first line of a record, written at the given offset.
LineStamp firstStamp(int offsetSeconds)
{
    // Carries seq 1 and the chain's start value, the stamp an append gets when the record holds no
    // chained line yet. Tests use it to build the exact bytes they expect.
    return LineStamp{at(offsetSeconds), kStation, ChainLink{1, QByteArray(kChainStart)}};
}

// A record in the test's folder with a fixed clock and station.
ServiceRecord fixedRecord(const QString& path, qint64 rotateBytes = ServiceRecord::kRotateBytes)
{
    // The clock is fixed at UTC, so every line this record writes is predictable byte for byte.
    ServiceRecord record(path, rotateBytes);
    record.setClock([] { return at(0); });
    record.setStation(kStation);
    return record;
}

// Holds the record's lock the way another writer does, for as long as it lives.
class LockHolder {
public:
    // Opens the record's folder itself and takes an exclusive flock without waiting. held_ stays
    // false if either the open or the lock fails.
    explicit LockHolder(const QString& folder)
        : fd_(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        held_ = fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) == 0;
    }
    // Closing the descriptor drops the flock, so the lock ends with the holder.
    ~LockHolder() { ::close(fd_); }
    // Copying is deleted, so the descriptor is closed only once.
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;
    bool held() const { return held_; }

private:
    int fd_;
    bool held_ = false;
};

} // namespace

Q_DECLARE_METATYPE(ServiceEntry)

class TestServiceRecord : public QObject {
    Q_OBJECT
private:
    // One temporary folder for the whole test object, removed along with it. file() builds paths
    // inside it.
    QTemporaryDir dir_;
    QString file(const QString& name) const { return dir_.filePath(name); }

private slots:
    void timeCarriesTheOffset_data()
    {
        QTest::addColumn<int>("offset");
        QTest::addColumn<QString>("text");
        QTest::newRow("east") << 3600 << "2026-12-06T09:05:07.042+01:00";
        // -(5 × 3600 + 1800) = -19800 seconds, which prints as -05:30.
        QTest::newRow("west, half hours") << -(5 * 3600 + 1800) << "2026-12-06T09:05:07.042-05:30";
        // A zero offset prints as +00:00, not as Z.
        QTest::newRow("UTC as an offset") << 0 << "2026-12-06T09:05:07.042+00:00";
    }
    void timeCarriesTheOffset()
    {
        QFETCH(int, offset);
        QFETCH(QString, text);
        QCOMPARE(recordTime(at(offset)), text);
        // The computer's own clock gives its local offset the same way.
        const QDateTime now = QDateTime::currentDateTime();
        // Parsing the text back must give the same instant, which needs both the milliseconds and
        // the local offset in the text.
        QCOMPARE(QDateTime::fromString(recordTime(now), Qt::ISODateWithMs), now);
    }

    void lineHoldsTheEntry_data()
    {
        QTest::addColumn<ServiceEntry>("entry");
        QTest::addColumn<QByteArray>("json");

        // The seq and prev that firstStamp gives, placed in front of every expected line.
        const QByteArray chain = R"({"seq":1,"prev":"0000000000000000000000000000000000000000000000000000000000000000",)";
        // The keys come in a fixed order that is not alphabetical, so the expected bytes are
        // compared as one whole string.
        QTest::newRow("every part") << fullEntry()
                                    << chain + QByteArray(R"("time":"2026-12-06T09:05:07.042+01:00","operator":"anna",)"
                                                  R"("host":"station-3","program_version":"1.70",)"
                                                  R"("source":"window","port_id":2053046273,"adapter_serial":"A1B2C3",)"
                                                  R"("sensor":{"firmware":"V2.3","hardware_id":17,"model":"GL-L303"},)"
                                                  R"("action":"teach","detail":"open","outcome":"failed",)"
                                                  R"("reason":"difference too small: 5","before":{"level_max":120},)"
                                                  R"("after":{"level_max":200}})");
        // Source, serial, sensor, detail, reason, before and after stay unset, and their keys do
        // not appear at all.
        ServiceEntry bare;
        bare.portId = 1;
        bare.action = QStringLiteral("store-reference");
        bare.outcome = QStringLiteral("ok");
        QTest::newRow("unknown parts left out")
            << bare
            << chain + QByteArray(R"("time":"2026-12-06T09:05:07.042+01:00","operator":"anna","host":"station-3",)"
                                  R"("program_version":"1.70","port_id":1,"action":"store-reference","outcome":"ok"})");
        ServiceEntry text = bare;
        text.action = QStringLiteral("update");
        text.outcome = QStringLiteral("failed");
        text.reason = QStringLiteral("no \"file\"\n\\ tab\t\x01");
        text.after = {{QStringLiteral("file"), QString::fromUtf8("/home/tö/fw 2.hex")}, {QStringLiteral("blocks"), 104}};
        QTest::newRow("text escaped")
            << text
            << chain + QByteArray("\"time\":\"2026-12-06T09:05:07.042+01:00\",\"operator\":\"anna\",\"host\":\"station-3\","
                                  "\"program_version\":\"1.70\",\"port_id\":1,"
                          "\"action\":\"update\",\"outcome\":\"failed\",\"reason\":\"no \\\"file\\\"\\n\\\\ tab\\t\\u0001\","
                          "\"after\":{\"file\":\"/home/tö/fw 2.hex\",\"blocks\":104}}");
    }
    void lineHoldsTheEntry()
    {
        QFETCH(ServiceEntry, entry);
        QFETCH(QByteArray, json);
        // The expected lines spell the version out, so a different version fails here first, with
        // a plain message.
        QCOMPARE(QByteArray(kProgramVersion), QByteArray("1.70"));
        // An offset of 3600 seconds gives the +01:00 in the expected time.
        const QByteArray line = serviceRecordLine(entry, firstStamp(3600));
        QCOMPARE(line, json + '\n');
        QVERIFY(!parsed(line).isEmpty());
    }

    void pathFollowsXdgStateHome_data()
    {
        QTest::addColumn<QByteArray>("xdg");
        QTest::addColumn<QString>("expected");
        // Expected for unset, empty and relative values, based on the HOME set below.
        const QString home = QStringLiteral("/home/technician/.local/state/tarvo/service-record.jsonl");
        QTest::newRow("set") << QByteArray("/var/tmp/state") << "/var/tmp/state/tarvo/service-record.jsonl";
        QTest::newRow("unset") << QByteArray() << home;
        QTest::newRow("empty") << QByteArray("") << home;
        // A relative XDG_STATE_HOME is ignored, the same as an unset one.
        QTest::newRow("relative: ignored") << QByteArray("state") << home;
    }
    void pathFollowsXdgStateHome()
    {
        QFETCH(QByteArray, xdg);
        QFETCH(QString, expected);
        // The environment is saved before it changes and restored before the comparison. A failing
        // QCOMPARE returns at once and would otherwise leave the environment changed for later
        // tests.
        const QByteArray savedHome = qgetenv("HOME");
        const QByteArray savedXdg = qgetenv("XDG_STATE_HOME");
        // qgetenv cannot tell unset from empty, so whether the variable was set is kept
        // separately.
        const bool hadXdg = qEnvironmentVariableIsSet("XDG_STATE_HOME");
        qputenv("HOME", "/home/technician");
        if (xdg.isNull())
            qunsetenv("XDG_STATE_HOME");
        else
            qputenv("XDG_STATE_HOME", xdg);
        const QString path = ServiceRecord::defaultPath();
        qputenv("HOME", savedHome);
        if (hadXdg)
            qputenv("XDG_STATE_HOME", savedXdg);
        else
            qunsetenv("XDG_STATE_HOME");
        QCOMPARE(path, expected);
        // The default constructor takes the default path, checked here with the environment
        // already restored.
        QCOMPARE(ServiceRecord().path(), ServiceRecord::defaultPath());
    }

    void appendsLinesAndCreatesThePrivateFolder()
    {
        // None of a, b or tarvo exists yet, so the first append has to make them.
        const QString path = file(QStringLiteral("a/b/tarvo/service-record.jsonl"));
        ServiceRecord record(path);
        // No station is set, and the lines are still written.
        record.setClock([] { return at(3600); });
        for (const char* action : {"read", "send"}) {
            ServiceEntry e = fullEntry();
            e.action = QLatin1String(action);
            const RecordWrite w = record.append(e);
            QVERIFY2(w.written, qPrintable(w.error));
            QVERIFY(w.error.isEmpty());
        }
        const QList<QByteArray> lines = readBytes(path).split('\n');
        // Splitting after the final newline leaves an empty last element, so two lines give three
        // parts.
        QCOMPARE(lines.size(), 3); // two lines, each ended
        QCOMPARE(parsed(lines[0])[QStringLiteral("action")].toString(), QStringLiteral("read"));
        QCOMPARE(parsed(lines[1])[QStringLiteral("action")].toString(), QStringLiteral("send"));
        QCOMPARE(parsed(lines[1])[QStringLiteral("time")].toString(), QStringLiteral("2026-12-06T09:05:07.042+01:00"));
        QVERIFY(lines[2].isEmpty());
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(QFileInfo(path).path()).constData(), &st), 0);
        // Only the permission bits are compared: the record's folder must be readable by its owner
        // alone.
        QCOMPARE(int(st.st_mode & 0777), 0700);
    }

    void unwritableLocationIsReported_data()
    {
        QTest::addColumn<QString>("blocker");  // what stands in the way
        QTest::addColumn<QString>("path");     // of the record, under the test's folder
        QTest::addColumn<QString>("error");
        // A plain file named plain cannot hold the tarvo folder, which gives ENOTDIR.
        QTest::newRow("a file where the folder should be") << "plain" << "plain/tarvo/service-record.jsonl"
                                                           << "cannot open %1/plain/tarvo/service-record.jsonl: Not a directory";
        QTest::newRow("a folder where the file should be") << "folder" << "folder"
                                                           << "cannot open %1/folder: Is a directory";
        // Opening a FIFO write-only with no reader fails with ENXIO when non-blocking, and would
        // wait otherwise. The error text and the time bound together show that the open does not
        // wait.
        QTest::newRow("a pipe nobody reads") << "pipe" << "pipe" << "cannot open %1/pipe: No such device or address";
    }
    void unwritableLocationIsReported()
    {
        QFETCH(QString, blocker);
        QFETCH(QString, path);
        QFETCH(QString, error);
        // Each row gets a folder of its own, so its blocker stands alone.
        QTemporaryDir dir;
        const QString in = dir.path();
        if (blocker == QLatin1String("plain"))
            writeBytes(dir.filePath(blocker), "x");
        else if (blocker == QLatin1String("folder"))
            QVERIFY(QDir(in).mkdir(blocker));
        else
            QCOMPARE(::mkfifo(QFile::encodeName(dir.filePath(blocker)).constData(), 0600), 0);

        // Neither an exception nor a wait: the writer says what went wrong.
        QElapsedTimer took;
        took.start();
        const RecordWrite w = ServiceRecord(dir.filePath(path)).append(fullEntry());
        QVERIFY(took.elapsed() < 5000);
        QVERIFY(!w.written);
        // %1 is the row's folder, which the error prints in full.
        QCOMPARE(w.error, error.arg(in));
    }

    void rotatesBeforeTheFileWouldPassOneMebibyte_data()
    {
        QTest::addColumn<qint64>("size");  // of the record before the append
        QTest::addColumn<bool>("rotates");
        // The length of the line the append will write, whose stamp is that of a first line with
        // the clock at UTC.
        const qint64 line = serviceRecordLine(fullEntry(), firstStamp(0)).size();
        // The old size plus the line is exactly kRotateBytes, which still fits, so the bound is
        // inclusive.
        QTest::newRow("the line still fits") << ServiceRecord::kRotateBytes - line << false;
        // One byte more would pass the bound, so the file is moved aside before the line is
        // written.
        QTest::newRow("one byte too many") << ServiceRecord::kRotateBytes - line + 1 << true;
        QTest::newRow("over already") << ServiceRecord::kRotateBytes + 10 << true;
    }
    void rotatesBeforeTheFileWouldPassOneMebibyte()
    {
        QFETCH(qint64, size);
        QFETCH(bool, rotates);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("service-record.jsonl"));
        // The filler has no newline and no chain marks.
        const QByteArray old(size, 'o');
        writeBytes(path, old);
        // Five kept files, each holding its own number, so the test can follow where each one
        // moves.
        for (int n = 1; n <= 5; ++n)
            writeBytes(path + QLatin1Char('.') + QString::number(n), "file " + QByteArray::number(n) + '\n');

        const ServiceRecord record = fixedRecord(path);
        QVERIFY(record.append(fullEntry()).written);

        // Neither the filler nor the kept files hold a chained line: the chain starts here.
        const QByteArray line = serviceRecordLine(fullEntry(), firstStamp(0));
        QStringList files = QDir(dir.path()).entryList(QDir::Files, QDir::Name);
        QCOMPARE(files, (QStringList{"service-record.jsonl", "service-record.jsonl.1", "service-record.jsonl.2",
                                     "service-record.jsonl.3", "service-record.jsonl.4", "service-record.jsonl.5"}));
        if (rotates) {
            // After rotation, the current file holds only the new line, and the old bytes sit
            // unchanged in .1.
            QCOMPARE(readBytes(path), line);
            QCOMPARE(readBytes(path + ".1"), old);
            for (int n = 2; n <= 5; ++n) // each older file moved one place; the oldest is gone
                QCOMPARE(readBytes(path + '.' + QString::number(n)), "file " + QByteArray::number(n - 1) + '\n');
        } else {
            QCOMPARE(readBytes(path), old + line);
            QVERIFY(QFileInfo(path).size() <= ServiceRecord::kRotateBytes);
            // Without rotation, the kept files are left untouched.
            QCOMPARE(readBytes(path + ".5"), QByteArray("file 5\n"));
        }
    }

    void unchainedLineSaysSo()
    {
        ServiceEntry e;
        e.portId = 1;
        e.action = QStringLiteral("read");
        e.outcome = QStringLiteral("ok");
        // With no chain link, the line starts with the unchained mark and carries no seq or prev.
        const QByteArray line = serviceRecordLine(e, LineStamp{at(0), kStation, std::nullopt});
        QCOMPARE(line, QByteArray(R"({"unchained":true,"time":"2026-12-06T09:05:07.042+00:00","operator":"anna",)"
                                  R"("host":"station-3","program_version":"1.70","port_id":1,"action":"read","outcome":"ok"})"
                                  "\n"));
        // lineChain takes the line without its newline.
        QCOMPARE(lineChain(line.chopped(1)).kind, LineChain::Kind::Unchained);
    }

    void eachLineHoldsTheHashOfTheOneBeforeAcrossRotations()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("service-record.jsonl"));
        // Every line here has the same length. The clock and entry are fixed, seq has one digit up
        // to 7, and prev is a 64-character hash.
        const qint64 lineSize = serviceRecordLine(fullEntry(), firstStamp(0)).size();
        // Three lines to a file: the seventh append has rotated twice.
        const ServiceRecord record = fixedRecord(path, 3 * lineSize + 10);
        for (int n = 0; n < 7; ++n)
            QVERIFY(record.append(fullEntry()).written);
        // recordFiles lists the files oldest first.
        QCOMPARE(recordFiles(path), (QStringList{path + ".2", path + ".1", path}));

        const std::vector<FileLine> lines = readLines(recordFiles(path));
        QCOMPARE(lines.size(), size_t(7));
        QByteArray prev = kChainStart;
        for (size_t i = 0; i < lines.size(); ++i) {
            const LineChain chain = lineChain(lines[i].bytes);
            QCOMPARE(chain.kind, LineChain::Kind::Chained);
            QCOMPARE(chain.seq, qint64(i + 1));
            // The hash of the line before, even where that line is the last of the older file.
            QCOMPARE(chain.prev, prev);
            // The hash covers the line together with its newline, written as lowercase hex of
            // SHA-256.
            prev = QCryptographicHash::hash(lines[i].bytes + '\n', QCryptographicHash::Sha256).toHex();
        }
        QCOMPARE(lines[3].file, path + ".1");
        // Seq 4 opens .1, and its prev is still the hash of seq 3 at the end of .2.
        QCOMPARE(lines[3].number, 1);
        const ChainReport report = verifyChain(lines);
        QVERIFY(report.holds());
        QCOMPARE(report.chained, 7);
    }

    void linesWithoutTheChainAreFollowedByItsStart()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("service-record.jsonl"));
        // Lines of an earlier version, without seq and prev.
        const QByteArray old = R"({"time":"2026-01-02T08:00:00.000+01:00","program_version":"1.70","port_id":1,"action":"read","outcome":"ok"})";
        // Two lines without seq or prev, so the record has no chained line yet.
        writeBytes(path, old + '\n' + old + '\n');
        QVERIFY(fixedRecord(path).append(fullEntry()).written);
        const std::vector<FileLine> lines = readLines({path});
        QCOMPARE(lines.size(), size_t(3));
        // With no chained line before it, the appended line starts the chain with seq 1 and the
        // start value, the same bytes as any first line.
        QCOMPARE(lines[2].bytes + '\n', serviceRecordLine(fullEntry(), firstStamp(0)));
        const ChainReport report = verifyChain(lines);
        QVERIFY(report.holds());
        QCOMPARE(report.beforeChain, 2);
        QCOMPARE(report.chained, 1);
    }

    void writerThatFindsTheLockTakenWritesUnchainedAtOnce()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("service-record.jsonl"));
        ServiceRecord record = fixedRecord(path);
        QVERIFY(record.append(fullEntry()).written);
        // A lock wait of 0 means the append does not wait when another holder has the lock.
        record.setLockWait(0);
        {
            // flock locks belong to the open file description, so this holder's descriptor
            // conflicts with the record's own lock even within one process.
            const LockHolder other(dir.path());
            QVERIFY(other.held());
            QElapsedTimer took;
            took.start();
            // The append goes ahead without the lock, writing an unchained line in well under a
            // second.
            const RecordWrite w = record.append(fullEntry());
            QVERIFY2(w.written, qPrintable(w.error));
            QVERIFY(took.elapsed() < 1000);
        }
        QVERIFY(record.append(fullEntry()).written);

        const std::vector<FileLine> lines = readLines({path});
        QCOMPARE(lines.size(), size_t(3));
        QCOMPARE(lineChain(lines[1].bytes).kind, LineChain::Kind::Unchained);
        // The next chained line links to the last chained one, not to the unchained line.
        const LineChain third = lineChain(lines[2].bytes);
        // The unchained line took no seq, so the next chained line is seq 2.
        QCOMPARE(third.seq, qint64(2));
        QCOMPARE(third.prev, lineHash(lines[0].withFeed()));
        const ChainReport report = verifyChain(lines);
        QVERIFY(report.holds());
        QCOMPARE(report.unchained.size(), size_t(1));
        QCOMPARE(report.unchained[0].number, 2);
    }

    void concurrentWritersNeitherInterleaveNorLoseLines_data()
    {
        QTest::addColumn<bool>("processes");
        QTest::newRow("threads of one program") << false;
        QTest::newRow("separate programs") << true;
    }
    void concurrentWritersNeitherInterleaveNorLoseLines()
    {
        QFETCH(bool, processes);
        constexpr int kWriters = 4;
        constexpr int kLines = 300;
        // Small files, so the writers rotate them while the others append (all six files hold
        // every line: about 370 bytes a line). A file may grow past the size by what the others
        // append while one of them rotates; only the single writer keeps it exactly.
        constexpr qint64 kRotate = 96 * 1024;
        QTemporaryDir dir;
        // The tarvo folder does not exist yet, so the writers also race to create it.
        const QString path = dir.filePath(QStringLiteral("tarvo/service-record.jsonl"));

        if (processes) {
            std::vector<std::unique_ptr<QProcess>> children;
            for (int w = 0; w < kWriters; ++w) {
                auto child = std::make_unique<QProcess>();
                // Each child is this same test program. main sees the variable and runs runWriter
                // instead of the tests.
                QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
                env.insert(QLatin1String(kWriterVariable),
                           QStringLiteral("%1;%2;%3;%4").arg(path).arg(w).arg(kLines).arg(kRotate));
                child->setProcessEnvironment(env);
                child->start(QCoreApplication::applicationFilePath(), {});
                children.push_back(std::move(child));
            }
            for (auto& child : children) {
                // Each child gets up to two minutes. A non-zero exit code means some append was
                // not written.
                QVERIFY(child->waitForFinished(120000));
                QCOMPARE(child->exitCode(), 0);
            }
        } else {
            const ServiceRecord record(path, kRotate);
            std::vector<std::thread> threads;
            // Failures are counted from all threads and checked after the joins.
            std::atomic<int> failures{0};
            for (int w = 0; w < kWriters; ++w)
                threads.emplace_back([&, w] {
                    for (int n = 0; n < kLines; ++n)
                        if (!record.append(numberedEntry(w, n)).written)
                            ++failures;
                });
            for (auto& t : threads)
                t.join();
            QCOMPARE(failures.load(), 0);
        }

        // Oldest file first: each writer's lines must come in the order it wrote them.
        std::map<int, int> next;
        int total = 0;
        // Reads from .kKeptFiles down to the current file, so oldest first. A missing rotated file
        // reads empty and is skipped, but the current file must hold lines.
        for (int n = ServiceRecord::kKeptFiles; n >= 0; --n) {
            const QString name = n == 0 ? path : path + QLatin1Char('.') + QString::number(n);
            const QByteArray bytes = readBytes(name);
            if (n > 0 && bytes.isEmpty())
                continue;
            // Each file must end in a newline, so no line was torn. Chopping it keeps split from
            // making an empty last line.
            QVERIFY(bytes.endsWith('\n'));
            for (const QByteArray& line : bytes.chopped(1).split('\n')) {
                const QJsonObject o = parsed(line);
                QVERIFY2(!o.isEmpty(), line.constData());
                const QJsonObject after = o[QStringLiteral("after")].toObject();
                const int writer = after[QStringLiteral("writer")].toInt(-1);
                // next starts at 0 for each writer, so its lines must read 0, 1, 2 and on, with
                // none missing or repeated.
                QCOMPARE(after[QStringLiteral("n")].toInt(-1), next[writer]);
                ++next[writer];
                ++total;
            }
        }
        // The .1 file must exist, so the order check did run across rotated files.
        QVERIFY(QFile::exists(path + QStringLiteral(".1"))); // the files did rotate meanwhile
        QCOMPARE(total, kWriters * kLines);
        // One chain through all writers and files; a writer kept waiting writes unchained.
        const ChainReport chain = verifyChain(readLines(recordFiles(path)));
        QVERIFY2(chain.holds(), qPrintable(chain.fault ? linePlace(chain.fault->line) + ": " + chain.fault->detail : QString()));
        // Every written line is either chained or unchained, and none counts as coming before the
        // chain.
        QCOMPARE(chain.chained + int(chain.unchained.size()), kWriters * kLines);
        // lastSeq equal to the chained count means the seqs run from 1 with no gap.
        QCOMPARE(chain.lastSeq, qint64(chain.chained));
        for (int w = 0; w < kWriters; ++w)
            QCOMPARE(next[w], kLines);
    }
};

int main(int argc, char** argv)
{
    // Child mode is chosen before QCoreApplication or the test object exists, and runWriter's
    // result becomes the child's exit code.
    if (qEnvironmentVariableIsSet(kWriterVariable))
        return runWriter(qEnvironmentVariable(kWriterVariable));
    QCoreApplication app(argc, argv);
    TestServiceRecord test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_servicerecord.moc"
