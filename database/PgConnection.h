#pragma once
// One connection to the plant database through libpq, in non-blocking mode: connecting and every
// statement wait on the socket within a deadline, and give up when it passes (closing the
// connection rolls back whatever the statement had begun). Statements take their values as
// parameters, never spliced into the SQL text. Errors come back as text without the password:
// libpq never repeats it.
#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "database/Deadline.h"

struct pg_conn;
struct pg_result;

// The rows a statement returned, as text.
class PgRows {
public:
    explicit PgRows(pg_result* result);
    int count() const;
    // The value of row and column as UTF-8 text; null for SQL NULL.
    QByteArray value(int row, int column) const;
    bool isNull(int row, int column) const;
    // Rows the statement touched (INSERT ... ON CONFLICT DO NOTHING: the rows it inserted).
    int affected() const;

private:
    std::shared_ptr<pg_result> result_;
};

class PgConnection {
public:
    // Connects with a connection string as libpq takes it (a postgresql:// URI or key=value pairs);
    // the password comes from the string or from libpq's usual places (PGPASSWORD, ~/.pgpass,
    // PGPASSFILE). None, and why in error, when the database cannot be reached within the deadline.
    static std::unique_ptr<PgConnection> open(const QString& conninfo, const Deadline& deadline, QString& error);
    ~PgConnection();
    PgConnection(const PgConnection&) = delete;
    PgConnection& operator=(const PgConnection&) = delete;

    // Runs one statement with its parameters ($1, $2, ... ; a null QByteArray is SQL NULL). None,
    // and why in error, when it failed or the deadline passed; the connection is then closed.
    std::optional<PgRows> exec(const char* sql, const std::vector<QByteArray>& params, const Deadline& deadline,
                               QString& error);

private:
    explicit PgConnection(pg_conn* conn) : conn_(conn) {}
    void close();
    pg_conn* conn_;
};

// A PostgreSQL array literal of texts, for a parameter such as $1::text[]: {"a","b\"c"}.
QByteArray pgTextArray(const std::vector<QByteArray>& items);
