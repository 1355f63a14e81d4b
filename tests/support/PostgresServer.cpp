/*
 * Runs a throwaway PostgreSQL cluster for tests. The constructor picks the newest installed server
 * binaries, initialises a data folder in a temporary folder and writes the client authentication
 * rules and a password file. It then starts a detached watcher and starts the server on a Unix
 * socket only. Finally it creates database tarvo, loads the schema file and creates the two
 * station roles. Any failing step stops set-up and leaves a message in error_. The other methods
 * run psql statements, count rows, get past the append-only trigger, deliver an entry as station B
 * through the outbox, and stop, suspend or resume the server processes with signals.
 */
#include "support/PostgresServer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QVersionNumber>

#include <csignal>
#include <unistd.h>

#include "core/record/ServiceRecord.h"
#include "database/Outbox.h"

namespace {

constexpr char kSocket[] = "sock";
constexpr int kPort = 5432;
// The uid and gid that initdb and the server run under when the tests run as root.
constexpr uid_t kNobody = 65534;

// The newest server Debian's packages installed: /usr/lib/postgresql/<version>/bin.
QString serverBinaries()
{
    // Folders without an initdb are skipped, and the highest version among the rest wins: folders
    // 15 and 16 give /usr/lib/postgresql/16/bin. The result is empty when no folder qualifies.
    QString best;
    QVersionNumber bestVersion;
    for (const QString& v : QDir(QStringLiteral("/usr/lib/postgresql")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QVersionNumber version = QVersionNumber::fromString(v);
        const QString bin = QStringLiteral("/usr/lib/postgresql/%1/bin").arg(v);
        if (QFile::exists(bin + QStringLiteral("/initdb")) && version > bestVersion) {
            best = bin;
            bestVersion = version;
        }
    }
    return best;
}

QString sourceFile(const QString& path) { return qEnvironmentVariable("TARVO_TEST_SOURCE_DIR") + QLatin1Char('/') + path; }

} // namespace

PostgresServer::PostgresServer() : bin_(serverBinaries()), asRoot_(::geteuid() == 0)
{
    // setUp may already have set a specific error_; otherwise the output of the last failed
    // command is used, or a generic message when there is none.
    if (!setUp() && error_.isEmpty())
        error_ = lastError_.isEmpty() ? QStringLiteral("the PostgreSQL cluster could not be set up") : lastError_;
}

PostgresServer::~PostgresServer()
{
    if (running_)
        stop();
}

QStringList PostgresServer::asServerUser(const QStringList& command) const
{
    // initdb and the server refuse to run as root.
    if (!asRoot_)
        return command;
    // As root, {initdb, ...} becomes {setpriv, --reuid=65534, --regid=65534, --clear-groups, --,
    // initdb, ...}.
    return QStringList{QStringLiteral("setpriv"), QStringLiteral("--reuid=%1").arg(kNobody),
                       QStringLiteral("--regid=%1").arg(kNobody), QStringLiteral("--clear-groups"), QStringLiteral("--")} +
           command;
}

bool PostgresServer::run(const QStringList& command)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(command[0], command.mid(1));
    // The wait is at most 120 s. A timeout, a crash or a nonzero exit stores the command line and
    // its merged output in lastError_.
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        lastError_ = QStringLiteral("%1: %2").arg(command.join(QLatin1Char(' ')), QString::fromUtf8(p.readAll()).trimmed());
        return false;
    }
    return true;
}

bool PostgresServer::setUp()
{
    if (bin_.isEmpty()) {
        error_ = QStringLiteral("no PostgreSQL server under /usr/lib/postgresql (scripts/setup installs it)");
        return false;
    }
    if (!dir_.isValid() || !QDir(dir_.path()).mkdir(QLatin1String(kSocket))) {
        error_ = QStringLiteral("no temporary folder");
        return false;
    }
    const QString data = dir_.filePath(QStringLiteral("data"));
    // Group and others need read and search rights so that the unprivileged server user can reach
    // the socket and data folders inside.
    QFile::setPermissions(dir_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther |
                                           QFile::ReadGroup | QFile::ExeGroup);
    // As root, the socket folder and the data folder are created up front and given to the server
    // user, because that user must write in both.
    if (asRoot_ && ::chown(QFile::encodeName(dir_.filePath(QLatin1String(kSocket))).constData(), kNobody, kNobody) != 0)
        return false;
    if (asRoot_ && !QDir(dir_.path()).mkdir(QStringLiteral("data")))
        return false;
    if (asRoot_ && ::chown(QFile::encodeName(data).constData(), kNobody, kNobody) != 0)
        return false;
    if (!run(asServerUser({bin_ + QStringLiteral("/initdb"), QStringLiteral("--pgdata=") + data, QStringLiteral("--username=tarvo_admin"),
                           QStringLiteral("--auth=trust"), QStringLiteral("--encoding=UTF8"), QStringLiteral("--locale=C"),
                           QStringLiteral("--no-sync")})))
        return false;
    // The owner logs in over the socket; the stations need their passwords.
    QFile hba(data + QStringLiteral("/pg_hba.conf"));
    if (!hba.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    hba.write("local all tarvo_admin trust\nlocal all all scram-sha-256\n");
    hba.close();

    // The line format host:port:database:user:password with * wildcards matches any host, port and
    // database for each station role.
    QFile pass(passFile());
    if (!pass.open(QIODevice::WriteOnly))
        return false;
    for (const char* role : {kStationA, kStationB})
        pass.write(QStringLiteral("*:*:*:%1:%2\n").arg(QLatin1String(role), passwordOf(QLatin1String(role))).toUtf8());
    pass.close();
    // libpq ignores a password file that group or others can read, so only the owner gets access.
    pass.setPermissions(QFile::ReadOwner | QFile::WriteOwner);

    // Stops the server when the test program is gone, however it went.
    QProcess watcher;
    watcher.setProgram(QStringLiteral("sh"));
    // The shell polls the test process every second with kill -0. Once that process is gone, it
    // reads the postmaster pid from the first line of postmaster.pid and sends CONT, so a frozen
    // server can act, and then QUIT. After two seconds it removes the temporary folder.
    watcher.setArguments({QStringLiteral("-c"),
                          QStringLiteral("while kill -0 %1 2>/dev/null; do sleep 1; done; "
                                         "pid=$(head -n 1 '%2/postmaster.pid' 2>/dev/null) && "
                                         "{ kill -CONT $pid; kill -QUIT $pid; }; sleep 2; rm -rf '%3'")
                              .arg(::getpid())
                              .arg(data, dir_.path())});
    watcher.setStandardOutputFile(QProcess::nullDevice());
    watcher.setStandardErrorFile(QProcess::nullDevice());
    watcher.setStandardInputFile(QProcess::nullDevice());
    // Started detached, so it outlives the test program.
    if (!watcher.startDetached())
        return false;

    if (!start())
        return false;
    // Connects to the postgres database, because tarvo does not exist until this statement runs.
    if (sql(QStringLiteral("CREATE DATABASE tarvo"), QStringLiteral("tarvo_admin"), QStringLiteral("postgres")).isNull())
        return false;
    // The plant's table and roles as the shipped file makes them.
    if (!run(psql(QStringLiteral("tarvo_admin"), QStringLiteral("tarvo")) +
             QStringList{QStringLiteral("--file=") + sourceFile(QStringLiteral("database/service-record.sql"))}))
        return false;
    // The roles are created after the schema load, with the same passwords as the password file,
    // so logins as these roles authenticate through it.
    for (const char* role : {kStationA, kStationB})
        if (sql(QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD '%2' IN ROLE tarvo_station")
                    .arg(QLatin1String(role), passwordOf(QLatin1String(role))))
                .isNull())
            return false;
    return true;
}

QString PostgresServer::url(const QString& role) const
{
    return QStringLiteral("postgresql://%1@/tarvo?host=%2&port=%3").arg(role, dir_.filePath(QLatin1String(kSocket))).arg(kPort);
}

QStringList PostgresServer::psql(const QString& role, const QString& database) const
{
    // Unaligned, tuples-only, quiet output means a query such as count(*) prints only its value;
    // ON_ERROR_STOP makes a failing statement end psql with a nonzero exit code.
    return {bin_ + QStringLiteral("/psql"), QStringLiteral("--no-psqlrc"), QStringLiteral("--set=ON_ERROR_STOP=1"),
            QStringLiteral("--quiet"), QStringLiteral("--tuples-only"), QStringLiteral("--no-align"),
            QStringLiteral("--host=") + dir_.filePath(QLatin1String(kSocket)), QStringLiteral("--port=%1").arg(kPort),
            QStringLiteral("--username=") + role, QStringLiteral("--dbname=") + database};
}

QString PostgresServer::sql(const QString& statements, const QString& role, const QString& database)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Lets the station roles, which need passwords, authenticate through the password file.
    env.insert(QStringLiteral("PGPASSFILE"), passFile());
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    const QStringList command = psql(role, database) + QStringList{QStringLiteral("--command=") + statements};
    p.start(command[0], command.mid(1));
    const bool done = p.waitForFinished(60000);
    const QString out = QString::fromUtf8(p.readAll());
    if (!done || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        lastError_ = out.trimmed();
        return {};
    }
    // A null string means failure, so success with no output must return an empty but non-null
    // string.
    return out.isNull() ? QStringLiteral("") : out;
}

int PostgresServer::rows(const QString& where)
{
    const QString count = sql(QStringLiteral("SELECT count(*) FROM service_record WHERE %1").arg(where));
    // The where text is inserted verbatim. The result is -1 when the query fails.
    return count.isNull() ? -1 : count.trimmed().toInt();
}

bool PostgresServer::pastTrigger(const QString& statements)
{
    // psql runs a multi-statement --command string as one transaction, so a failing statement also
    // rolls back the trigger's disabling.
    return !sql(QStringLiteral("ALTER TABLE service_record DISABLE TRIGGER service_record_append_only; %1; "
                               "ALTER TABLE service_record ENABLE TRIGGER service_record_append_only")
                    .arg(statements))
                .isNull();
}

bool PostgresServer::clearRecord() { return pastTrigger(QStringLiteral("TRUNCATE service_record")); }

int PostgresServer::deliverFromStationB(uint32_t portId, const QString& serial, const QString& action, const QString& outcome)
{
    // The entry goes to a private service record in a temporary folder under station-b's identity,
    // then through the outbox to the database. The result is the delivered count, or -1 when the
    // record append fails.
    QTemporaryDir station;
    ServiceRecord record(station.filePath(QStringLiteral("service-record.jsonl")));
    record.setStation({QStringLiteral("bert"), QStringLiteral("station-b")});
    ServiceEntry e;
    e.portId = portId;
    e.adapterSerial = serial;
    e.action = action;
    e.outcome = outcome;
    if (!record.append(e).written)
        return -1;
    // Set process-wide so that the connection made by plantDatabase finds the station passwords.
    qputenv("PGPASSFILE", QFile::encodeName(passFile()));
    const std::optional<PlantDatabase> db = plantDatabase(url(QLatin1String(kStationB)), QStringLiteral("test"));
    return Outbox(record.path()).deliver(*db, QStringLiteral("station-b"), Deadline(10000)).delivered;
}

bool PostgresServer::start()
{
    const QString data = dir_.filePath(QStringLiteral("data"));
    // An empty listen_addresses leaves TCP off, so the server is reachable only through the socket
    // folder. --wait returns once the server has started, and running_ records the result.
    running_ = run(asServerUser({bin_ + QStringLiteral("/pg_ctl"), QStringLiteral("--pgdata=") + data,
                                 QStringLiteral("--log=") + data + QStringLiteral("/server.log"), QStringLiteral("--wait"),
                                 QStringLiteral("--options=-c listen_addresses='' -c unix_socket_directories='%1' -p %2 -c fsync=off")
                                     .arg(dir_.filePath(QLatin1String(kSocket)))
                                     .arg(kPort),
                                 QStringLiteral("start")}));
    return running_;
}

bool PostgresServer::stop()
{
    // Processes stopped by freeze() cannot act on a shutdown request, so they are resumed first.
    thaw();
    const QString data = dir_.filePath(QStringLiteral("data"));
    const bool stopped = run(asServerUser({bin_ + QStringLiteral("/pg_ctl"), QStringLiteral("--pgdata=") + data,
                                           QStringLiteral("--wait"), QStringLiteral("--mode=fast"), QStringLiteral("stop")}));
    // running_ stays true when stopping fails, so the destructor tries again.
    running_ = !stopped;
    return stopped;
}

void PostgresServer::signalAll(int signal)
{
    // The postmaster and its children: every process whose command line names this cluster's
    // socket folder, or is a child of the postmaster.
    QFile pidFile(dir_.filePath(QStringLiteral("data/postmaster.pid")));
    if (!pidFile.open(QIODevice::ReadOnly))
        return;
    // The first line of postmaster.pid holds the postmaster's pid; an unreadable or nonpositive
    // value sends nothing.
    const pid_t postmaster = pid_t(pidFile.readLine().trimmed().toInt());
    if (postmaster <= 0)
        return;
    ::kill(postmaster, signal);
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        // pid (comm) state ppid ...
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields[1].toInt() == postmaster)
            ::kill(pid_t(entry.toInt()), signal);
    }
}

// Suspends the postmaster and its direct children until thaw() or stop() resumes them.
void PostgresServer::freeze() { signalAll(SIGSTOP); }

void PostgresServer::thaw() { signalAll(SIGCONT); }
