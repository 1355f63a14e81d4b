#include "support/ScriptedServices.h"

#include <QtTest>

namespace {
// Fails the running test function; the test goes on, and the code under test gets its
// "No" or cancel, so nothing waits for an operator who is not there. Outside a test
// function (a benchmark) there is nobody to report to, so the program stops.
void failTest(const QString& message)
{
    if (!QTest::currentTestFunction())
        qFatal("%s", qPrintable(message));
    QTest::qFail(qPrintable(message), __FILE__, __LINE__);
}

// A box's text on one line of the test output.
QString oneLine(QString text) { return text.replace(QLatin1Char('\n'), QLatin1String("\\n")); }
} // namespace

ScriptedServices::ScriptedServices() { setServices(this); }

ScriptedServices::~ScriptedServices()
{
    setServices(nullptr);
    // A test that fails on the way leaves its later answers unused; that is no news.
    if (QTest::currentTestFunction() && QTest::currentTestFailed())
        return;
    QStringList unused;
    for (bool yes : answers_)
        unused << (yes ? QStringLiteral("Yes to a confirmation box") : QStringLiteral("No to a confirmation box"));
    for (const QString& path : files_)
        unused << (path.isEmpty() ? QStringLiteral("a cancelled file dialog")
                                  : QStringLiteral("file dialog answer \"%1\"").arg(path));
    if (!unused.isEmpty())
        failTest(QStringLiteral("Scripted but never asked for: %1").arg(unused.join(QStringLiteral(", "))));
}

bool ScriptedServices::confirm(QWidget*, const QString& text)
{
    questions << text;
    if (answers_.empty()) {
        unexpected << QStringLiteral("confirmation: ") + text;
        failTest(QStringLiteral("Unexpected confirmation box (answered No): \"%1\"").arg(oneLine(text)));
        return false;
    }
    const bool yes = answers_.front();
    answers_.pop_front();
    return yes;
}

QString ScriptedServices::nextFile(const FileDialogSpec& spec)
{
    dialogs.push_back(spec);
    if (files_.empty()) {
        unexpected << QStringLiteral("file dialog: ") + spec.filter;
        failTest(QStringLiteral("Unexpected file dialog (cancelled) for \"%1\"").arg(spec.filter));
        return {};
    }
    const QString path = files_.front();
    files_.pop_front();
    return path;
}

QString ScriptedServices::openFileName(QWidget*, const FileDialogSpec& spec) { return nextFile(spec); }
QString ScriptedServices::saveFileName(QWidget*, const FileDialogSpec& spec) { return nextFile(spec); }

void ScriptedServices::showError(QWidget*, const QString& text) { errors << text; }
