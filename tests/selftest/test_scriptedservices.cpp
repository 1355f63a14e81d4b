// The scripted operator services fail a test that meets a box or dialog it did not script, or that
// scripts answers nobody asks for. The failing tests run in a child process of this suite.
#include <QProcess>
#include <QtTest>

#include "support/Bench.h"

namespace {
const char* const kChildVariable = "TARVO_SCRIPTED_CHILD";
const FileDialogSpec kIniDialog{QStringLiteral("Settings (*.ini)"), QStringLiteral("ini"), true};
} // namespace

// Run in the child: each function is one test as a suite would write it.
class Scripted : public QObject {
    Q_OBJECT
private slots:
    void unexpectedConfirmation()
    {
        ScriptedServices s;
        const bool yes = services().confirm(nullptr, QStringLiteral("Overwrite the sensor?"));
        qInfo("answered %s", yes ? "Yes" : "No");
    }
    void unexpectedOpenDialog()
    {
        ScriptedServices s;
        qInfo("opened \"%s\"", qPrintable(services().openFileName(nullptr, kIniDialog)));
    }
    void unexpectedSaveDialog()
    {
        ScriptedServices s;
        qInfo("saved to \"%s\"", qPrintable(services().saveFileName(nullptr, kIniDialog)));
    }
    void unexpectedBoxOfTheWindow()
    {
        Bench bench;
        bench.start();
        bench.selectAdapter();
        bench.form().bbSendClick();
        qInfo("%lld writes", static_cast<long long>(bench.writes().size()));
    }
    void unusedAnswers()
    {
        ScriptedServices s;
        s.answerNext(true);
        s.fileNext(QStringLiteral("/tmp/a.ini"));
        s.fileNext(QString());
    }
    void everythingScripted()
    {
        ScriptedServices s;
        s.answerNext(true);
        s.fileNext(QStringLiteral("/tmp/a.ini"));
        QVERIFY(services().confirm(nullptr, QStringLiteral("Overwrite the sensor?")));
        QCOMPARE(services().openFileName(nullptr, kIniDialog), QStringLiteral("/tmp/a.ini"));
    }
    void failsBeforeItsBox()
    {
        ScriptedServices s;
        s.answerNext(true);
        QFAIL("stopped before the box");
    }
};

class TestScriptedServices : public QObject {
    Q_OBJECT
private slots:
    void failsTheRunningTestFunction_data()
    {
        QTest::addColumn<QString>("function");
        QTest::addColumn<QStringList>("failures"); // the FAIL lines, in order
        QTest::addColumn<QString>("shown");        // a further line of the output
        const QString box = QStringLiteral("FAIL!  : Scripted::%1() Unexpected confirmation box (answered No): \"%2\"");
        const QString dialog = QStringLiteral("FAIL!  : Scripted::%1() Unexpected file dialog (cancelled) for \"Settings (*.ini)\"");
        QTest::newRow("confirmation box") << "unexpectedConfirmation"
                                          << QStringList{box.arg("unexpectedConfirmation", "Overwrite the sensor?")}
                                          << "QINFO  : Scripted::unexpectedConfirmation() answered No";
        QTest::newRow("open dialog") << "unexpectedOpenDialog" << QStringList{dialog.arg("unexpectedOpenDialog")}
                                     << "QINFO  : Scripted::unexpectedOpenDialog() opened \"\"";
        QTest::newRow("save dialog") << "unexpectedSaveDialog" << QStringList{dialog.arg("unexpectedSaveDialog")}
                                     << "QINFO  : Scripted::unexpectedSaveDialog() saved to \"\"";
        QTest::newRow("box of the window")
            << "unexpectedBoxOfTheWindow"
            << QStringList{box.arg("unexpectedBoxOfTheWindow", "ATTENTION:\\nAre all settings to be transferred?\\n")}
            << "QINFO  : Scripted::unexpectedBoxOfTheWindow() 0 writes";
        QTest::newRow("answers nobody asked for")
            << "unusedAnswers"
            << QStringList{"FAIL!  : Scripted::unusedAnswers() Scripted but never asked for: Yes to a confirmation box, "
                           "file dialog answer \"/tmp/a.ini\", a cancelled file dialog"}
            << QString();
        QTest::newRow("all scripted") << "everythingScripted" << QStringList() << "PASS   : Scripted::everythingScripted()";
        QTest::newRow("failed test") << "failsBeforeItsBox"
                                     << QStringList{"FAIL!  : Scripted::failsBeforeItsBox() stopped before the box"}
                                     << QString();
    }
    void failsTheRunningTestFunction()
    {
        QFETCH(QString, function);
        QFETCH(QStringList, failures);
        QFETCH(QString, shown);
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QLatin1String(kChildVariable), QStringLiteral("1"));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(), {function});
        QVERIFY(child.waitForFinished(120000));
        const QString output = QString::fromUtf8(child.readAll());
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), failures.isEmpty() ? 0 : 1);
        QStringList failed;
        for (const QString& line : output.split(QLatin1Char('\n')))
            if (line.startsWith(QLatin1String("FAIL!")))
                failed << line;
        QCOMPARE(failed, failures);
        if (!shown.isEmpty())
            QVERIFY2(output.contains(shown), qPrintable(output));
    }
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (qEnvironmentVariableIsSet(kChildVariable)) {
        Scripted child;
        return QTest::qExec(&child, argc, argv);
    }
    TestScriptedServices test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_scriptedservices.moc"
