/*
 * Delivers the record lines written since the last delivery to the plant database and keeps a mark
 * file of how far it got. The mark holds the database's shown name and the hash of the last
 * delivered line, and linesAfter walks the record back to that hash. deliver opens and flock-locks
 * the mark, inserts the waiting lines in batches of kBatchLines, and rewrites the mark after each
 * batch, so a pass cut off midway resumes after the last batch that went in. A mark naming another
 * database counts as no mark, so every line is sent again.
 */
#include "database/Outbox.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

#include "core/record/RecordChain.h"
#include "core/record/RecordVerify.h"
#include "database/PgConnection.h"
#include "database/RecordQueries.h"

namespace {

QByteArray markText(const PlantDatabase& db, const QByteArray& hash)
{
    return QJsonDocument(QJsonObject{{QStringLiteral("database"), db.shown}, {QStringLiteral("sha256"), QString::fromLatin1(hash)}})
               .toJson(QJsonDocument::Compact) + '\n';
}

QByteArray hashInMark(const QByteArray& text, const PlantDatabase& db)
{
    const QJsonObject o = QJsonDocument::fromJson(text).object();
    if (o.value(QLatin1String("database")).toString() != db.shown)
        return {};
    return o.value(QLatin1String("sha256")).toString().toLatin1();
}

struct WaitingLine {
    FileLine line;
    QByteArray sha256;
    LineChain chain;
};

// The record lines after the one with the given hash, with their hashes; all of them when no line
// has it. Each line is hashed once, from the newest back to the mark.
std::vector<WaitingLine> linesAfter(const std::vector<FileLine>& lines, const QByteArray& mark)
{
    std::vector<WaitingLine> out;
    for (size_t i = lines.size(); i-- > 0;) {
        QByteArray hash = lineHash(lines[i].withFeed());
        if (!mark.isEmpty() && hash == mark)
            break;
        const LineChain chain = lineChain(lines[i].bytes);
        if (chain.kind != LineChain::Kind::NotARecord) // a torn line is no line to keep
            out.push_back({lines[i], std::move(hash), chain});
    }
    std::reverse(out.begin(), out.end());
    return out;
}

// The mark, opened and locked for one delivery.
class LockedMark {
public:
    LockedMark(const QString& path, const Deadline& deadline)
        : fd_(::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600))
    {
        if (fd_ < 0)
            return;
        // Retries a non-blocking lock every 10 ms until the deadline, so while another deliverer
        // holds the mark, this one gives up as busy instead of blocking.
        while (!(held_ = ::flock(fd_, LOCK_EX | LOCK_NB) == 0) && !deadline.passed())
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ~LockedMark()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    LockedMark(const LockedMark&) = delete;
    LockedMark& operator=(const LockedMark&) = delete;

    bool opened() const { return fd_ >= 0; }
    bool held() const { return held_; }
    QByteArray read() const
    {
        // Reads at most 4096 bytes from offset 0; markText writes a single short JSON line.
        QByteArray text(4096, '\0');
        const ssize_t n = ::pread(fd_, text.data(), size_t(text.size()), 0);
        return n > 0 ? text.left(n) : QByteArray();
    }
    bool write(const QByteArray& text) const
    {
        // Truncating first leaves no tail of a longer old mark, and a short write counts as
        // failure.
        return ::ftruncate(fd_, 0) == 0 && ::pwrite(fd_, text.constData(), size_t(text.size()), 0) == text.size();
    }

private:
    int fd_;
    bool held_ = false;
};

} // namespace

Outbox::Outbox(QString recordPath) : recordPath_(std::move(recordPath)) {}

QByteArray Outbox::deliveredUpTo(const PlantDatabase& db) const
{
    QFile mark(markPath());
    return mark.open(QIODevice::ReadOnly) ? hashInMark(mark.readAll(), db) : QByteArray();
}

std::vector<FileLine> Outbox::waiting(const PlantDatabase& db) const
{
    std::vector<FileLine> out;
    for (WaitingLine& w : linesAfter(readLines(recordFiles(recordPath_)), deliveredUpTo(db)))
        out.push_back(std::move(w.line));
    return out;
}

Delivery Outbox::deliver(const PlantDatabase& db, const QString& localHost, const Deadline& deadline) const
{
    Delivery result;
    if (!QFile::exists(recordPath_))
        return result;
    const LockedMark mark(markPath(), deadline);
    // The waiting count is still reported, from the mark read without the lock.
    if (!mark.opened()) {
        result.error = QStringLiteral("cannot open %1: %2").arg(markPath(), qt_error_string(errno));
        result.waiting = int(waiting(db).size());
        return result;
    }
    if (!mark.held()) {
        result.busy = true;
        return result;
    }
    // The mark is read again under the lock, so lines another deliverer sent in the meantime are
    // not sent twice.
    const std::vector<WaitingLine> lines = linesAfter(readLines(recordFiles(recordPath_)), hashInMark(mark.read(), db));
    result.waiting = int(lines.size());
    if (lines.empty())
        return result;
    const std::unique_ptr<PgConnection> connection = PgConnection::open(db.conninfo, deadline, result.error);
    if (!connection)
        return result;
    for (size_t from = 0; from < lines.size(); from += kBatchLines) {
        const size_t to = std::min(lines.size(), from + size_t(kBatchLines));
        std::vector<OutgoingLine> batch;
        for (size_t i = from; i < to; ++i)
            batch.push_back({lines[i].line.bytes, lines[i].sha256});
        const std::optional<Inserted> inserted = insertLines(*connection, batch, localHost, deadline, result.error);
        if (!inserted)
            return result;
        // A line whose hash the insert does not report as held is a conflict: the table keeps
        // another line under its host and sequence number.
        const QSet<QByteArray> held(inserted->held.begin(), inserted->held.end());
        for (size_t i = from; i < to; ++i)
            if (!held.contains(lines[i].sha256))
                result.conflicts << QStringLiteral("%1 (seq %2): the database holds another line under its host and sequence number")
                                        .arg(linePlace(lines[i].line))
                                        .arg(lines[i].chain.seq);
        result.delivered += inserted->count;
        result.waiting -= int(to - from);
        // The mark moves to the batch's last line even when some lines conflicted, so conflicts
        // are reported once and not retried.
        if (!mark.write(markText(db, batch.back().sha256))) {
            result.error = QStringLiteral("cannot write %1: %2").arg(markPath(), qt_error_string(errno));
            return result;
        }
    }
    return result;
}
