// Device-changing commands ask first in Warning mode; "No" leaves the adapter and the sensor alone.
#include <QSettings>
#include <QtTest>

#include "support/Bench.h"

namespace {
// Each kCommands entry pairs a TForm1 handler with its button's object name and the exact question
// it must ask, and the data-driven slots run every entry on a fresh Bench. The Bench starts the
// form and selects an adapter. It records the questions put to the operator and serves the answers
// and file names queued for them. It also records the frames and EEPROM of the sensor, the bytes
// on the wire and the log. A "No" must leave all of these, the button and the form as they were,
// while "Yes" or Warning mode off must lead to writes. The both-references command is checked
// apart, through the command codes of the requests the sensor received.
struct Command {
    const char* name;
    void (TForm1::*handler)();
    const char* button;
    const char* question; // as the operator reads it
    bool picksFile = false; // the command then asks for a file (cancelled in these tests)
};

// Questions are compared whole, trailing newline included, so these strings must match the
// handlers' text exactly.
const Command kCommands[] = {
    {"send", &TForm1::bbSendClick, "bbSend", "ATTENTION:\nAre all settings to be transferred?\n"},
    {"teach open", &TForm1::bbAbgleichMaxClick, "bbAbgleichMax",
     "ATTENTION:\nAlignment for higher reference value (fork light barrier open) explain?\n"},
    {"teach covered", &TForm1::bbAbgleichMinClick, "bbAbgleichMin",
     "ATTENTION:\nAlignment for lower reference value (fork light barrier close) explain?\n"},
    {"lower reference", &TForm1::bbLevel0Click, "bbLevel0", "ATTENTION:\nAlignment for lower reference value?\n"},
    {"upper reference", &TForm1::bbLevel1Click, "bbLevel1",
     "ATTENTION:\nAlignment for higher reference value?\n"},
    {"temperature", &TForm1::bbTempAbgleichClick, "bbTempAbgleich",
     "ATTENTION:\nReference temperature alignment execute?\n"},
    {"store reference", &TForm1::bStoreRefClick, "bStoreRef",
     "ATTENTION:\nTopical signal as an authoritative curve in the EEprom store?\n"},
    {"firmware update", &TForm1::bbUpdateClick, "bbUpdate",
     "ATTENTION:\nThe update is at your own risk accomplished.\n\nIf a current update is interrupted,\nthen the "
     "equipment is no longer functional!\n\nI explain myself in agreement with it.\n",
     true},
};

const char* const kBothReferencesQuestion = "ATTENTION:\nAlignment for the reference value?\n";
// These are the command codes codesSeen reads from the second byte of three-byte request frames.
constexpr uint8_t kCalibrateCode = 0xFC;
constexpr uint8_t kReadAllCode = 0xFE;

void storeWarning(bool on)
{
    // Writes the same native user store that test_console reads back through Bench::storedValue;
    // it is called before bench.start() so the form starts with the stored value.
    QSettings s(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Velmar"), QStringLiteral("Tarvo"));
    s.setValue(QStringLiteral("Warning"), on ? 1 : 0);
    // sync flushes the value so the form's own settings object sees it at start.
    s.sync();
}

// Command codes of the request frames the sensor received.
QList<int> codesSeen(const Bench& bench)
{
    QList<int> codes;
    // Only frames of exactly three bytes are counted, and their second byte is taken as the
    // command code.
    for (const auto& frame : bench.sensor->frames())
        if (frame.size() == 3)
            codes << frame[1];
    return codes;
}

void addCommandRows()
{
    QTest::addColumn<int>("command");
    // A row holds only the index into kCommands, named after the command, and the slot looks the
    // entry up itself.
    for (int i = 0; i < int(std::size(kCommands)); ++i)
        QTest::newRow(kCommands[i].name) << i;
}
} // namespace

class TestConfirmation : public QObject {
    Q_OBJECT
private slots:
    void noLeavesAdapterAndSensorAlone_data() { addCommandRows(); }

    void noLeavesAdapterAndSensorAlone()
    {
        QFETCH(int, command);
        const Command& c = kCommands[command];
        Bench bench;
        TForm1& form = bench.start();
        bench.selectAdapter();
        QWidget* button = bench.widget(c.button);
        // Visibility is recorded first, so the later check holds whatever state the button started
        // in.
        const bool buttonShown = !button->isHidden();
        const auto eeprom = bench.sensor->eepromBytes();
        const QStringList logBefore = bench.log();
        // quiet is cleared so the check after the call shows that a refused command leaves it
        // cleared.
        form.data().quiet = false;
        // Queues one "No"; allAnswered afterwards shows the handler consumed the queued answer.
        bench.services.answerNext(false);
        (form.*c.handler)();
        QCOMPARE(bench.services.questions, QStringList{QString::fromUtf8(c.question)});
        QVERIFY(bench.services.allAnswered());
        // An empty wire and a closed backend mean no byte reached the adapter and it was not
        // opened.
        QVERIFY(bench.backend->wire().empty());
        QVERIFY(!bench.backend->isOpen());
        QVERIFY(!bench.form().session().isOpen());
        QVERIFY(bench.sensor->frames().empty());
        QVERIFY(bench.sensor->eepromBytes() == eeprom);
        QCOMPARE(bench.log(), logBefore);
        QCOMPARE(!button->isHidden(), buttonShown);
        QVERIFY(form.isEnabled());
        QVERIFY(!form.data().quiet);
        // No recorded waits means the refused command did not pause on the clock.
        QVERIFY(bench.clock.waits().empty());
    }

    void yesRunsTheCommand_data() { addCommandRows(); }

    void yesRunsTheCommand()
    {
        QFETCH(int, command);
        const Command& c = kCommands[command];
        Bench bench;
        TForm1& form = bench.start();
        bench.selectAdapter();
        bench.services.answerNext(true);
        // An empty file name cancels the file pick, yet the test still expects some write to reach
        // the adapter.
        if (c.picksFile)
            bench.services.fileNext(QString());
        (form.*c.handler)();
        QCOMPARE(bench.services.questions, QStringList{QString::fromUtf8(c.question)});
        QVERIFY(!bench.writes().isEmpty());
    }

    void noQuestionOutsideWarningMode_data() { addCommandRows(); }

    void noQuestionOutsideWarningMode()
    {
        QFETCH(int, command);
        const Command& c = kCommands[command];
        Bench bench;
        storeWarning(false);
        TForm1& form = bench.start();
        // Confirms the stored 0 reached the form before any command runs.
        QVERIFY(!form.modes().warning);
        bench.selectAdapter();
        if (c.picksFile)
            bench.services.fileNext(QString());
        (form.*c.handler)();
        QVERIFY(bench.services.questions.isEmpty());
        QVERIFY(!bench.writes().isEmpty());
    }

    void bothReferencesAskOnceAndReadEvenAfterNo()
    {
        Bench bench;
        TForm1& form = bench.start();
        bench.selectAdapter();
        bench.services.answerNext(false);
        // One click covers both references behind a single question.
        form.bbLevelClick();
        QCOMPARE(bench.services.questions, QStringList{QString::fromUtf8(kBothReferencesQuestion)});
        // After "No" no calibrate request is sent, yet the values are still read: read-all is the
        // only code seen.
        QVERIFY(!codesSeen(bench).contains(kCalibrateCode));
        QCOMPARE(codesSeen(bench), QList<int>{kReadAllCode});
        // Warning mode is still on after the run, and the button stays visible.
        QVERIFY(form.modes().warning);
        QVERIFY(!bench.widget("bbLevel")->isHidden());
    }

    void bothReferencesAskOnceForBothRuns()
    {
        Bench bench;
        TForm1& form = bench.start();
        bench.selectAdapter();
        bench.services.answerNext(true);
        form.bbLevelClick();
        QCOMPARE(bench.services.questions, QStringList{QString::fromUtf8(kBothReferencesQuestion)});
        // A single "Yes" covers both calibrations: two calibrate requests follow one question.
        QCOMPARE(codesSeen(bench).count(kCalibrateCode), 2);
        QVERIFY(form.modes().warning);
    }

    void bothReferencesWithoutWarningModeAskNothing()
    {
        Bench bench;
        storeWarning(false);
        TForm1& form = bench.start();
        bench.selectAdapter();
        form.bbLevelClick();
        QVERIFY(bench.services.questions.isEmpty());
        QCOMPARE(codesSeen(bench).count(kCalibrateCode), 2);
        QVERIFY(!form.modes().warning);
    }

    void consoleSwitchesTheQuestionOff()
    {
        Bench bench;
        TForm1& form = bench.start();
        bench.selectAdapter();
        form.clearLog();
        // The words are put into the log by the program, and Memo1KeyDown is called as a key press
        // would be; it reads them and switches Warning off.
        form.log(QStringLiteral("tolvest no"));
        form.Memo1KeyDown();
        QVERIFY(!form.modes().warning);
        form.bbSendClick();
        QVERIFY(bench.services.questions.isEmpty());
        QVERIFY(!bench.writes().isEmpty());
    }
};

QTEST_MAIN(TestConfirmation)
#include "test_confirmation.moc"
