#include "core/record/ServiceRecord.h"

#include <QDir>
#include <QFile>
#include <QtGlobal>

#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/ProgramInfo.h"

namespace {

void appendString(QByteArray& out, const QString& text)
{
    out += '"';
    for (const char c : text.toUtf8()) {
        const auto u = static_cast<unsigned char>(c);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (u < 0x20)
                out += QByteArray("\\u00") + QByteArray::number(u, 16).rightJustified(2, '0');
            else
                out += c;
        }
    }
    out += '"';
}

void appendValue(QByteArray& out, const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::Bool:
        out += value.toBool() ? "true" : "false";
        break;
    case QJsonValue::Double: {
        const double d = value.toDouble();
        if (!std::isfinite(d))
            out += "null";
        else if (d == std::trunc(d) && std::fabs(d) < 1e15)
            out += QByteArray::number(static_cast<qint64>(d));
        else
            out += QByteArray::number(d, 'g', 17);
        break;
    }
    case QJsonValue::String:
        appendString(out, value.toString());
        break;
    default:
        out += "null";
    }
}

// Writes the members of an object one after another: "key":value, ...
class Members {
public:
    explicit Members(QByteArray& out) : out_(out) { out_ += '{'; }
    ~Members() { out_ += '}'; }
    Members(const Members&) = delete;
    Members& operator=(const Members&) = delete;

    void key(const char* name)
    {
        if (!first_)
            out_ += ',';
        first_ = false;
        out_ += '"';
        out_ += name;
        out_ += "\":";
    }
    void add(const char* name, const QJsonValue& value)
    {
        key(name);
        appendValue(out_, value);
    }
    // Left out when empty.
    void text(const char* name, const QString& value)
    {
        if (!value.isEmpty())
            add(name, value);
    }
    void values(const char* name, const RecordValues& values)
    {
        if (values.empty())
            return;
        key(name);
        out_ += '{';
        bool first = true;
        for (const auto& [field, value] : values) {
            if (!first)
                out_ += ',';
            first = false;
            appendString(out_, field);
            out_ += ':';
            appendValue(out_, value);
        }
        out_ += '}';
    }

private:
    QByteArray& out_;
    bool first_ = true;
};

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

QByteArray numbered(const QByteArray& path, int n) { return path + '.' + QByteArray::number(n); }

} // namespace

QString recordTime(const QDateTime& time)
{
    const int offset = time.offsetFromUtc();
    const int minutes = std::abs(offset) / 60;
    return time.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + (offset < 0 ? QLatin1Char('-') : QLatin1Char('+')) +
           QStringLiteral("%1:%2").arg(minutes / 60, 2, 10, QLatin1Char('0')).arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

QByteArray serviceRecordLine(const ServiceEntry& entry, const QDateTime& time)
{
    QByteArray out;
    out.reserve(512);
    {
        Members line(out);
        line.add("time", recordTime(time));
        line.add("program_version", QString::fromLatin1(kProgramVersion));
        line.text("source", entry.source);
        line.add("port_id", static_cast<double>(entry.portId));
        line.text("adapter_serial", entry.adapterSerial);
        if (entry.simulated)
            line.add("simulated", true);
        if (entry.sensor) {
            line.key("sensor");
            Members sensor(out);
            sensor.add("firmware", entry.sensor->firmware);
            sensor.add("hardware_id", entry.sensor->hardwareId);
            sensor.add("model", entry.sensor->model);
        }
        line.add("action", entry.action);
        line.text("detail", entry.detail);
        line.add("outcome", entry.outcome);
        line.text("reason", entry.reason);
        line.values("before", entry.before);
        line.values("after", entry.after);
    }
    out += '\n';
    return out;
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
    return appendLine(serviceRecordLine(entry, now_()));
}

RecordWrite ServiceRecord::appendLine(const QByteArray& line) const
{
    RecordWrite result;
    const QByteArray path = QFile::encodeName(path_);
    int fd = openForAppend(path);
    if (fd < 0 && errno == ENOENT) {
        const qsizetype slash = path.lastIndexOf('/');
        if (slash > 0 && !makeFolder(path.left(slash), result.error))
            return result;
        fd = openForAppend(path);
    }
    struct stat st {};
    if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 &&
        st.st_size + line.size() > rotateBytes_) {
        ::close(fd);
        rotate(line.size());
        fd = openForAppend(path);
    }
    if (fd < 0) {
        result.error = QStringLiteral("cannot open %1: %2").arg(path_, systemError(errno));
        return result;
    }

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

void ServiceRecord::rotate(qint64 incoming) const
{
    // Rotation runs under an exclusive lock on the folder. Whoever gets it looks at the file again
    // (another writer may have rotated it a moment ago) and shifts the files by renaming, which is
    // atomic: a writer that still holds the old file open appends to it under its new name, so no
    // line is lost. Whoever finds the lock taken leaves the rotation to its holder and appends.
    const QByteArray path = QFile::encodeName(path_);
    const qsizetype slash = path.lastIndexOf('/');
    const QByteArray folder = slash > 0 ? path.left(slash) : QByteArray(".");
    const int dirFd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0)
        return;
    if (::flock(dirFd, LOCK_EX | LOCK_NB) == 0) {
        struct stat st {};
        if (::stat(path.constData(), &st) == 0 && st.st_size > 0 && st.st_size + incoming > rotateBytes_) {
            for (int n = kKeptFiles - 1; n >= 1; --n)
                ::rename(numbered(path, n).constData(), numbered(path, n + 1).constData());
            ::rename(path.constData(), numbered(path, 1).constData());
        }
    }
    ::close(dirFd); // lets the lock go
}
