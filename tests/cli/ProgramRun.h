#pragma once
// The programs as a station's script runs them: tarvo-cli as a process with its exit status and
// output, and a sensor served by a tarvo-sim process whose trace shows what reached its adapter.
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>

inline QString binary(const char* name)
{
    return qEnvironmentVariable("TARVO_BINARY_DIR") + QLatin1Char('/') + QLatin1String(name);
}

struct Run {
    int status = -1;
    QString out, err;
    QJsonObject json() const { return QJsonDocument::fromJson(out.toUtf8()).object(); }
};

inline QProcessEnvironment cleanEnvironment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("TARVO_SENSOR_ENDPOINT"));
    return env;
}

inline Run runProgram(const QStringList& args, const QProcessEnvironment& env = cleanEnvironment())
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(binary("tarvo-cli"), args);
    Run r;
    if (!p.waitForFinished(30000))
        return r;
    r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// A simulated sensor served by tarvo-sim, tracing what reaches its adapter.
class SimProcess {
public:
    explicit SimProcess(const QStringList& extra)
    {
        p_.setProgram(binary("tarvo-sim"));
        p_.setArguments(QStringList{"--listen", "127.0.0.1:0", "--trace"} + extra);
        p_.start();
        if (!p_.waitForStarted(5000) || !p_.waitForReadyRead(5000))
            return;
        const QString line = QString::fromUtf8(p_.readLine()).trimmed();
        if (line.startsWith(QLatin1String("listening on ")))
            address_ = line.mid(13);
    }
    ~SimProcess()
    {
        p_.kill();
        p_.waitForFinished(3000);
    }
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    QString address() const { return address_; }
    // The trace so far, one event a line without its time: "write EE F9 E7", "bitmode F7 20",
    // "mode configuration", "cut".
    QStringList trace()
    {
        p_.waitForReadyRead(50);
        for (const QString& line : QString::fromUtf8(p_.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts))
            trace_ << line.section(' ', 1);
        return trace_;
    }
    // Waits (bounded) until the trace has a line starting so.
    bool awaitTrace(const QString& start, int times = 1)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 10000) {
            int seen = 0;
            for (const QString& line : trace())
                seen += line.startsWith(start) ? 1 : 0;
            if (seen >= times)
                return true;
        }
        return false;
    }
    // The sensor's mode as the trace last told it ("operating" before any client).
    QString mode()
    {
        QString last = QStringLiteral("operating");
        for (const QString& line : trace())
            if (line.startsWith(QLatin1String("mode ")))
                last = line.mid(5);
        return last;
    }

private:
    QProcess p_;
    QString address_;
    QStringList trace_;
};
