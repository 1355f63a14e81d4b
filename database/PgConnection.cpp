#include "database/PgConnection.h"

#include "database/LibPq.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>

namespace {

// The library, once a connection or a result exists: it was loaded to make them.
const LibPq& pq() { return *libPq(); }

// The longest single wait on the socket: a stop is noticed within it.
constexpr int kSliceMs = 50;
// What the server spends on one statement at most, so that it stops working on one whose
// client has given up. The client's deadline is the bound that counts.
constexpr char kServerOptions[] = "-c statement_timeout=30000";

// libpq's messages span lines; a log or standard error wants one.
QString oneLine(const char* message)
{
    return QString::fromUtf8(message).trimmed().replace(QLatin1Char('\n'), QLatin1String("; "));
}

QString pgError(const pg_conn* conn) { return oneLine(pq().errorMessage(conn)); }

enum class Wait { Ready, Passed, Failed };

// Waits until the socket is readable or writable as asked, or the deadline passes.
Wait waitFor(int fd, bool forWriting, const Deadline& deadline)
{
    for (;;) {
        if (deadline.passed())
            return Wait::Passed;
        const int slice = int(std::min<qint64>(deadline.remainingMs(), kSliceMs));
        pollfd p{fd, short(forWriting ? POLLOUT : POLLIN), 0};
        const int n = ::poll(&p, 1, slice);
        if (n > 0)
            return Wait::Ready;
        if (n < 0 && errno != EINTR)
            return Wait::Failed;
    }
}

} // namespace

PgRows::PgRows(pg_result* result) : result_(result, pq().clear) {}

int PgRows::count() const { return pq().ntuples(result_.get()); }

QByteArray PgRows::value(int row, int column) const
{
    if (isNull(row, column))
        return {};
    return QByteArray(pq().getvalue(result_.get(), row, column), pq().getlength(result_.get(), row, column));
}

bool PgRows::isNull(int row, int column) const { return pq().getisnull(result_.get(), row, column); }

int PgRows::affected() const { return QByteArray(pq().cmdTuples(result_.get())).toInt(); }

std::unique_ptr<PgConnection> PgConnection::open(const QString& conninfo, const Deadline& deadline, QString& error)
{
    if (!libPq(&error))
        return nullptr;
    const QByteArray info = conninfo.toUtf8();
    // The setting comes last, so that what it says wins over these defaults.
    const char* const keys[] = {"application_name", "client_encoding", "options", "connect_timeout", "dbname", nullptr};
    const char* const values[] = {"tarvo", "UTF8", kServerOptions, "10", info.constData(), nullptr};
    pg_conn* conn = pq().connectStartParams(keys, values, 1);
    if (!conn) {
        error = QStringLiteral("out of memory");
        return nullptr;
    }
    std::unique_ptr<PgConnection> connection(new PgConnection(conn));
    if (pq().status(conn) == CONNECTION_BAD) {
        error = pgError(conn);
        return nullptr;
    }
    PostgresPollingStatusType state = PGRES_POLLING_WRITING;
    while (state != PGRES_POLLING_OK) {
        if (state == PGRES_POLLING_FAILED) {
            error = pgError(conn);
            return nullptr;
        }
        const Wait w = waitFor(pq().socket(conn), state == PGRES_POLLING_WRITING, deadline);
        if (w == Wait::Passed) {
            error = deadline.stopped() ? QStringLiteral("stopped") : QStringLiteral("no connection within the time allowed");
            return nullptr;
        }
        if (w == Wait::Failed) {
            error = QStringLiteral("cannot wait for the connection");
            return nullptr;
        }
        state = pq().connectPoll(conn);
    }
    if (pq().setnonblocking(conn, 1) != 0) {
        error = pgError(conn);
        return nullptr;
    }
    return connection;
}

PgConnection::~PgConnection() { close(); }

void PgConnection::close()
{
    if (conn_)
        pq().finish(conn_);
    conn_ = nullptr;
}

std::optional<PgRows> PgConnection::exec(const char* sql, const std::vector<QByteArray>& params, const Deadline& deadline,
                                         QString& error)
{
    if (!conn_) {
        error = QStringLiteral("not connected");
        return std::nullopt;
    }
    std::vector<const char*> values;
    for (const QByteArray& p : params)
        values.push_back(p.isNull() ? nullptr : p.constData());
    const auto fail = [this, &error](const QString& why) -> std::optional<PgRows> {
        error = why;
        close();
        return std::nullopt;
    };
    if (!pq().sendQueryParams(conn_, sql, int(values.size()), nullptr, values.data(), nullptr, nullptr, 0))
        return fail(pgError(conn_));
    const QString late = QStringLiteral("no answer within the time allowed");
    // Send everything, then read until the answer is whole.
    for (int flushed = pq().flush(conn_); flushed != 0; flushed = pq().flush(conn_)) {
        if (flushed < 0)
            return fail(pgError(conn_));
        const Wait w = waitFor(pq().socket(conn_), true, deadline);
        if (w != Wait::Ready)
            return fail(w == Wait::Passed ? late : QStringLiteral("cannot wait for the database"));
        if (!pq().consumeInput(conn_))
            return fail(pgError(conn_));
    }
    std::optional<PgRows> rows;
    QString failure;
    for (;;) {
        // Taking a result would block while libpq still waits for its bytes.
        while (pq().isBusy(conn_)) {
            const Wait w = waitFor(pq().socket(conn_), false, deadline);
            if (w != Wait::Ready)
                return fail(w == Wait::Passed ? late : QStringLiteral("cannot wait for the database"));
            if (!pq().consumeInput(conn_))
                return fail(pgError(conn_));
        }
        pg_result* result = pq().getResult(conn_);
        if (!result)
            break;
        const ExecStatusType status = pq().resultStatus(result);
        if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK && failure.isEmpty())
            failure = oneLine(pq().resultErrorMessage(result));
        if (!rows)
            rows.emplace(result);
        else
            pq().clear(result);
    }
    if (!failure.isEmpty()) {
        error = failure;
        return std::nullopt;
    }
    return rows;
}

QByteArray pgTextArray(const std::vector<QByteArray>& items)
{
    QByteArray out = "{";
    for (size_t i = 0; i < items.size(); ++i) {
        if (i > 0)
            out += ',';
        out += '"';
        for (const char c : items[i]) {
            if (c == '"' || c == '\\')
                out += '\\';
            out += c;
        }
        out += '"';
    }
    out += '}';
    return out;
}
