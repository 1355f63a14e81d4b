#pragma once
// A real PostgreSQL server from Debian's packages for one test program: a cluster made with initdb
// in a temporary folder, listening only on a Unix socket in that folder, run by an unprivileged
// user (nobody, when the tests run as root, as in CI), and stopped when the object goes. A small
// watcher process stops it too if the test program dies without that. The plant's table and
// roles come from database/service-record.sql, as a plant sets them up; two station roles log in
// with passwords that only a password file beside the cluster holds.
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <cstdint>
#include <sys/types.h>

class PostgresServer {
public:
    // The station roles: names and passwords.
    static constexpr const char* kStationA = "station_a";
    static constexpr const char* kStationB = "station_b";
    static QString passwordOf(const QString& role) { return QStringLiteral("pw-%1-7Qx").arg(role); }

    PostgresServer();
    ~PostgresServer();
    PostgresServer(const PostgresServer&) = delete;
    PostgresServer& operator=(const PostgresServer&) = delete;

    // Empty when the server runs with the table set up; else what went wrong.
    QString error() const { return error_; }
    // The connection string of a role, without its password (libpq finds it in passFile()).
    QString url(const QString& role) const;
    QString passFile() const { return dir_.filePath(QStringLiteral("pgpass")); }

    // Runs SQL as the role (the cluster's owner unless given); the output of psql (unaligned,
    // tuples only), or a null string on failure (the message in lastError()).
    QString sql(const QString& statements, const QString& role = QStringLiteral("tarvo_admin"),
                const QString& database = QStringLiteral("tarvo"));
    QString lastError() const { return lastError_; }
    // The rows of service_record that pass the condition; -1 when it cannot be read.
    int rows(const QString& where = QStringLiteral("true"));
    // Runs statements on service_record as its owner, past the trigger that keeps it append-only.
    bool pastTrigger(const QString& statements);
    // Empties service_record, as only its owner can and only past its trigger.
    bool clearRecord();
    // One line of another station (host station-b, operator bert, role station_b) with this
    // adapter, action and outcome, delivered as that station delivers; the lines the table took.
    int deliverFromStationB(uint32_t portId, const QString& serial, const QString& action, const QString& outcome);

    bool stop();
    bool start();
    // Freezes the server's processes (SIGSTOP), as a database that accepts connections and then
    // never answers, and lets them go on.
    void freeze();
    void thaw();

private:
    QStringList asServerUser(const QStringList& command) const;
    QStringList psql(const QString& role, const QString& database) const;
    bool run(const QStringList& command);
    bool setUp();
    void signalAll(int signal);

    QTemporaryDir dir_;
    QString bin_;
    QString error_, lastError_;
    bool asRoot_ = false;
    bool running_ = false;
};
