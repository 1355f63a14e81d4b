#pragma once
// Runs tarvo-cli's command line in-process against the adapters a test installed, and keeps what
// it printed.
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcessEnvironment>
#include <QStringList>
#include <functional>
#include <mutex>

#include "cli/app/Interrupt.h"
#include "cli/app/Invocation.h"
#include "cli/app/Runner.h"
#include "cli/output/Console.h"

class CapturedConsole : public Console {
public:
    bool terminal = false;
    // Sees every piece of standard output as it is written (progress included).
    std::function<void(const QString&)> onOut;

    void out(const QString& text) override
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        out_ += text;
        if (onOut)
            onOut(text);
    }
    void err(const QString& text) override
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        err_ += text;
    }
    bool outIsTerminal() const override { return terminal; }
    bool errIsTerminal() const override { return terminal; }
    QString outText() const { return out_; }
    QString errText() const { return err_; }

private:
    std::mutex mutex_;
    QString out_, err_;
};

struct CliResult {
    int status = -1;
    QString out;
    QString err;
    // The JSON document on standard output (empty when there is none).
    QJsonObject json() const { return QJsonDocument::fromJson(out.toUtf8()).object(); }
    QJsonObject adapter(int i = 0) const { return json().value(QStringLiteral("adapters"))[i].toObject(); }
};

// args without the program name; the environment is empty unless given.
inline CliResult runCli(const QStringList& args, CapturedConsole* console = nullptr,
                        const QProcessEnvironment& env = QProcessEnvironment())
{
    CapturedConsole own;
    CapturedConsole& c = console ? *console : own;
    interrupt::clear();
    const Invocation invocation = parseInvocation(QStringList{QStringLiteral("tarvo-cli")} + args, env);
    CliResult r;
    r.status = runInvocation(invocation, c);
    r.out = c.outText();
    r.err = c.errText();
    return r;
}
