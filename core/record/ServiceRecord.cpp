#include "core/record/ServiceRecord.h"

#include <QDir>
#include <QFile>
#include <QtGlobal>

#include <cerrno>
#include <chrono>
#include <thread>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/record/RecordChain.h"
#include "core/record/RecordFiles.h"

namespace {

QString systemError(int code) { return qt_error_string(code); }

// Creates the folder and the ones above it that are missing, private to the user.
bool makeFolder(const QByteArray& folder, QString& error)
{
    for (qsizetype at = folder.indexOf('/', 1); ; at = folder.indexOf('/', at + 1)) {
        const QByteArray part = at < 0 ? folder : folder.left(at);
        if (::mkdir(part.constData(), 0700) != 0 && errno != EEXIST) {
            error = QStringLiteral("cannot create the folder %1: %2")
                        .arg(QFile::decodeName(part), systemError(errno));
            return false;
        }
        if (at < 0)
            return true;
    }
}

int openForAppend(const QByteArray& path)
{
    // Non-blocking: a FIFO put in the file's place must not hold the command up.
    return ::open(path.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666);
}

QByteArray folderOf(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    return slash > 0 ? path.left(slash) : QByteArray(".");
}

// The record's lock: an exclusive flock on its folder, which every chained writer and the rotation
// take. Tried again every millisecond up to the wait; a holder that dies lets it go with its
// descriptors.
class FolderLock {
public:
    FolderLock(const QByteArray& folder, int waitMs)
        : fd_(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        if (fd_ < 0)
            return;
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
        while (!(held_ = ::flock(fd_, LOCK_EX | LOCK_NB) == 0) && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~FolderLock()
    {
        if (fd_ >= 0)
            ::close(fd_); // lets the lock go
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    bool held() const { return held_; }

private:
    int fd_;
    bool held_ = false;
};

// Shifts the files by renaming, which is atomic: a writer that still holds the old file open
// appends to it under its new name, so no line is lost. Only under the lock.
void rotate(const QString& path)
{
    const auto kept = [&path](int n) { return QFile::encodeName(keptFile(path, n)); };
    for (int n = ServiceRecord::kKeptFiles - 1; n >= 1; --n)
        ::rename(kept(n).constData(), kept(n + 1).constData());
    ::rename(QFile::encodeName(path).constData(), kept(1).constData());
}

} // namespace

const Station& ServiceRecord::station() const
{
    // Asked once a line is written, not when a window starts: the user database and the host name
    // may sit on the network.
    static const Station thisStation = Station::current();
    return station_ ? *station_ : thisStation;
}

QString ServiceRecord::defaultPath()
{
    QString base = qEnvironmentVariable("XDG_STATE_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/state");
    return base + QStringLiteral("/tarvo/service-record.jsonl");
}

ServiceRecord::ServiceRecord(QString path, qint64 rotateBytes)
    : path_(std::move(path)), rotateBytes_(rotateBytes), now_([] { return QDateTime::currentDateTime(); })
{
}

void ServiceRecord::setClock(std::function<QDateTime()> now) { now_ = std::move(now); }

RecordWrite ServiceRecord::append(const ServiceEntry& entry) const
{
    RecordWrite result;
    const QByteArray path = QFile::encodeName(path_);
    int fd = openForAppend(path);
    if (fd < 0 && errno == ENOENT) {
        if (path.lastIndexOf('/') > 0 && !makeFolder(folderOf(path), result.error))
            return result;
        fd = openForAppend(path);
    }
    if (fd < 0) {
        result.error = QStringLiteral("cannot open %1: %2").arg(path_, systemError(errno));
        return result;
    }

    LineStamp stamp{now_(), station(), std::nullopt};
    const FolderLock lock(folderOf(path), lockWaitMs_);
    if (lock.held()) {
        // Another writer may have rotated the file since it was opened: append to the one that
        // now stands under the name, after the line that is now its last.
        ::close(fd);
        fd = openForAppend(path);
        stamp.link = nextLink(path_);
    }
    const QByteArray line = serviceRecordLine(entry, stamp);
    struct stat st {};
    if (fd >= 0 && lock.held() && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 &&
        st.st_size + line.size() > rotateBytes_) {
        ::close(fd);
        rotate(path_);
        fd = openForAppend(path);
    }
    if (fd < 0) {
        result.error = QStringLiteral("cannot open %1: %2").arg(path_, systemError(errno));
        return result;
    }
    result = appendLine(fd, line);
    if (result.written && written_)
        written_();
    return result;
}

RecordWrite ServiceRecord::appendLine(int fd, const QByteArray& line) const
{
    RecordWrite result;
    // One write for the whole line: in append mode it lands at the end of the file as a unit.
    ssize_t n = 0;
    do
        n = ::write(fd, line.constData(), static_cast<size_t>(line.size()));
    while (n < 0 && errno == EINTR);
    const int writeError = errno;
    if (n >= 0 && n < line.size()) {
        // The disk filled up mid-line: end the torn line, so the next one starts on its own.
        [[maybe_unused]] const ssize_t ended = ::write(fd, "\n", 1);
        result.error = QStringLiteral("cannot write %1: only %2 of %3 bytes written")
                           .arg(path_)
                           .arg(n)
                           .arg(line.size());
    } else if (n < 0) {
        result.error = QStringLiteral("cannot write %1: %2").arg(path_, systemError(writeError));
    }
    if (::close(fd) != 0 && errno != EINTR && result.error.isEmpty())
        result.error = QStringLiteral("cannot write %1: %2").arg(path_, systemError(errno));
    result.written = result.error.isEmpty();
    return result;
}
