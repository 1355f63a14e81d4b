// Teaching the switching values, calibrating the reference values and storing the reference curve,
// against the simulated sensor on the virtual clock.
#include <QPushButton>
#include <QSettings>
#include <QtTest>
#include <functional>

#include "support/Bench.h"

namespace {

// A log line of 71 dashes, written before each error message.
const QString kSeparator = QString(71, QLatin1Char('-'));
const QString kNoAnswer = QStringLiteral("No or wrong answer of the device!!!");
const QString kTransferError = QStringLiteral("ERROR IN THE DATA TRANSFER!!!");
const QString kDeviceRead = QStringLiteral("Device data are read correctly!");
// The read-all request as it appears on the wire; as in every request here, the third byte is the
// low byte of the first two summed, 0x01 + 0xFE = 0xFF.
const QString kReadAll = QStringLiteral("01 FE FF");

// One member of the calibration family as the user sees it.
struct Command {
    // Object name of the button, used to click it and to check that it is hidden while the command
    // runs.
    const char* button;
    // The first request byte and the sensor's calibration slot; it also picks which setup byte the
    // device read refreshes.
    int selector;
    // The first log line of each run.
    const char* progress;
    const char* statusOne; // with %1 for the value
    // The confirmation, asked only in warning mode.
    const char* question;
    bool teach;            // switching-level teach: quiet flag set at the end whatever happened
    // The click slot, called through the member pointer as (form.*handler)().
    void (TForm1::*handler)();
};

// Two teach commands (selectors 3 and 2) and two reference calibrations (selectors 0 and 1).
const Command kCommands[] = {
    {"bbAbgleichMax", 3, "-> Alignment for higher reference value is explained!",
     "ERROR: Difference too small -> %1",
     "ATTENTION:\nAlignment for higher reference value (fork light barrier open) explain?\n", true,
     &TForm1::bbAbgleichMaxClick},
    {"bbAbgleichMin", 2, "-> Alignment for lower reference value is explained !",
     "ERROR: Difference too small -> %1",
     "ATTENTION:\nAlignment for lower reference value (fork light barrier close) explain?\n", true,
     &TForm1::bbAbgleichMinClick},
    {"bbLevel0", 0, "-> Alignment for lower reference value is execute !",
     "ERROR: Difference to reference Max too small -> %1", "ATTENTION:\nAlignment for lower reference value?\n",
     false, &TForm1::bbLevel0Click},
    {"bbLevel1", 1, "-> Alignment for higher reference value is execute !",
     "ERROR: Difference to reference min too small -> %1", "ATTENTION:\nAlignment for higher reference value?\n",
     false, &TForm1::bbLevel1Click},
};

// Finds a command by button name; an unknown name falls back to the first entry, bbAbgleichMax.
const Command& command(const QString& button)
{
    for (const Command& c : kCommands)
        if (button == QLatin1String(c.button))
            return c;
    return kCommands[0];
}

// The window after start-up and a first read (the controls hold the sensor's values, so later reads
// change none and log no warnings of their own), expert buttons shown as in Expert mode, log empty.
void prepare(Bench& bench, bool warning = false)
{
    bench.start();
    bench.selectAdapter();
    bench.form().bbReadClick();
    // Warning mode decides whether a calibration asks before it runs; it is set only after the
    // first read.
    bench.form().modes().warning = warning;
    // The calibration buttons must be visible, or the hidden-while-running checks would prove
    // nothing.
    bench.form().setExpertControlsVisible(true);
    // Log, beeps, wire and clock waits are emptied so each test sees only what its own action
    // produced.
    bench.form().clearLog();
    bench.services.beeps.clear();
    bench.backend->clearWire();
    bench.clock.clearWaits();
}

// How the simulated sensor answers: a normal three-byte result, a reply only two bytes long, or a
// check byte one too high.
enum class Reply { Result, ShortReply, BadCheck };

} // namespace

class TestCalibration : public QObject {
    Q_OBJECT
private slots:
    // Six rows for each command plus two more for bbAbgleichMax; each row name spells the reply as
    // value, status and check.
    void replyIsJudged_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("reply");
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("status");
        QTest::addColumn<QStringList>("logged");
        QTest::addColumn<bool>("readsDevice");
        QTest::addColumn<bool>("beeps");

        for (const Command& c : kCommands) {
            const QString b = QLatin1String(c.button);
            // Row names join the button and the case, such as "bbLevel0 two bytes".
            auto row = [&](const char* what) -> QTestData& { return QTest::addRow("%s %s", c.button, what); };
            // Status 0 is success: the OK line with the value, then a device read.
            row("7F 00 7F ok") << b << int(Reply::Result) << 0x7F << 0
                               << QStringList{QStringLiteral("Alignment OK -> 127")} << true << false;
            // Status 1 logs the command's own message with the value, 5 here, and reads nothing.
            row("05 01 06 too small") << b << int(Reply::Result) << 5 << 1
                                      << QStringList{QString::fromLatin1(c.statusOne).arg(5)} << false << false;
            // 0xFF + 1 = 0x100 wraps to a check byte of 00, and the reply counts as a transfer
            // error with a beep.
            row("FF 01 00 sum past a byte") << b << int(Reply::Result) << 0xFF << 1
                                            << QStringList{kSeparator, kTransferError} << false << true;
            // Any other status logs nothing beyond the progress line.
            row("10 02 12 other status") << b << int(Reply::Result) << 0x10 << 2 << QStringList{} << false << false;
            row("two bytes") << b << int(Reply::ShortReply) << 0x7F << 0 << QStringList{kSeparator, kTransferError}
                             << false << true;
            row("check one too high") << b << int(Reply::BadCheck) << 0x20 << 0
                                      << QStringList{kSeparator, kTransferError} << false << true;
        }
        // 254 + 1 = 255 still fits the check byte.
        QTest::addRow("bbAbgleichMax FE 01 FF") << QStringLiteral("bbAbgleichMax") << int(Reply::Result) << 0xFE << 1
                                                << QStringList{QStringLiteral("ERROR: Difference too small -> 254")}
                                                << false << false;
        // The OK line shows the value unsigned.
        QTest::addRow("bbAbgleichMax C8 00 C8") << QStringLiteral("bbAbgleichMax") << int(Reply::Result) << 0xC8 << 0
                                                << QStringList{QStringLiteral("Alignment OK -> 200")} << true << false;
    }

    // Runs one command against a scripted reply and checks the log, the beeps, the locking and
    // whether the device was read.
    void replyIsJudged()
    {
        QFETCH(QString, button);
        QFETCH(int, reply);
        QFETCH(int, value);
        QFETCH(int, status);
        QFETCH(QStringList, logged);
        QFETCH(bool, readsDevice);
        QFETCH(bool, beeps);
        const Command& c = command(button);

        Bench bench;
        prepare(bench);
        bench.sensor->setCalibrationResult(c.selector, uint8_t(value), uint8_t(status));
        // Each fault is on only for its own reply kind, so a Result row gets a well-formed reply.
        bench.sensor->setFault(sim::Fault::ShortCalibration, reply == int(Reply::ShortReply));
        bench.sensor->setFault(sim::Fault::BadCalibrationCheck, reply == int(Reply::BadCheck));
        TForm1& f = bench.form();
        // Starts with quiet off, so the read after an OK result is quiet only because the
        // calibration made it so.
        f.data().quiet = false;

        // The window stays locked through the whole exchange, the device read included.
        QStringList lockedAt;
        // Notes each wait taken while the form is disabled and the pressed button hidden; waits
        // outside that state are not recorded.
        bench.clock.onSleep = [&](int ms) {
            if (!f.isEnabled() && bench.widget(c.button)->isHidden())
                lockedAt << QString::number(ms);
        };
        bench.backend->clearWire();
        (f.*c.handler)();
        bench.clock.onSleep = nullptr;

        QStringList expectedLog{QLatin1String(c.progress)};
        expectedLog << logged;
        QCOMPARE(bench.log(), expectedLog); // the device read after OK is quiet
        // A transfer error beeps once with 0x30; no other outcome beeps.
        QCOMPARE(bench.services.beeps, beeps ? std::vector<unsigned>{0x30} : std::vector<unsigned>{});
        // Exactly two locked waits, 400 ms and then 250 ms, in every row, whether it succeeded or
        // not.
        QCOMPARE(lockedAt, (QStringList{QStringLiteral("400"), QStringLiteral("250")}));
        QVERIFY(!bench.widget(c.button)->isHidden());
        QVERIFY(f.isEnabled());
        // Only a good calibration reads the device, and the window shows the new value.
        const int index = c.selector < 2 ? 4 + c.selector : 6 + c.selector - 2;
        // The byte equals the reply's value exactly when the device read after an OK took place.
        QCOMPARE(int(f.data().setup[size_t(index)]) == value, readsDevice);
    }

    void okReadsTheDeviceBeforeTheWindowIsFreed()
    {
        Bench bench;
        prepare(bench);
        bench.sensor->setCalibrationResult(3, 0x7F, 0);
        TForm1& f = bench.form();
        bench.backend->clearWire();
        bool lockedDuringRead = false;
        // The purge after the read-all's block is the moment to look: the read-all is still running.
        bench.clock.onSleep = [&](int ms) {
            // Each 250 ms wait with the read-all already on the wire overwrites the flag, so the
            // last such wait decides.
            if (ms == 250) {
                const auto& wire = bench.backend->wire();
                for (const auto& w : wire)
                    if (w.kind == WireEvent::Write && hexBytes(w.bytes) == kReadAll)
                        lockedDuringRead = !f.isEnabled() && bench.widget("bbAbgleichMax")->isHidden();
            }
        };
        // Selector 3 with value 0x7F and status 0: a good teach.
        f.bbAbgleichMaxClick();
        bench.clock.onSleep = nullptr;
        QVERIFY(lockedDuringRead);
        QCOMPARE(int(f.data().setup[7]), 0x7F); // the window holds the new upper switching value
    }

    void nextUserReadIsQuietAfterTeachOnly_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("nextReadQuiet");
        // Teach runs leave the next user read quiet whatever their status; reference runs do not.
        QTest::newRow("teach max ok") << QStringLiteral("bbAbgleichMax") << 0 << true;
        QTest::newRow("teach max failed") << QStringLiteral("bbAbgleichMax") << 1 << true;
        QTest::newRow("teach min other status") << QStringLiteral("bbAbgleichMin") << 2 << true;
        QTest::newRow("reference min ok") << QStringLiteral("bbLevel0") << 0 << false;
        QTest::newRow("reference min failed") << QStringLiteral("bbLevel0") << 1 << false;
        QTest::newRow("reference max failed") << QStringLiteral("bbLevel1") << 1 << false;
    }

    void nextUserReadIsQuietAfterTeachOnly()
    {
        QFETCH(QString, button);
        QFETCH(int, status);
        QFETCH(bool, nextReadQuiet);
        const Command& c = command(button);
        Bench bench;
        prepare(bench);
        bench.sensor->setCalibrationResult(c.selector, 30, uint8_t(status));
        (bench.form().*c.handler)();
        // The log is cleared so only the user read's lines are checked.
        bench.form().clearLog();
        QVERIFY(bench.form().bbReadClick());
        // The success line appears only when the read was not quiet.
        QCOMPARE(bench.log().contains(kDeviceRead), !nextReadQuiet);
    }

    void declinedConfirmationChangesNothing_data()
    {
        QTest::addColumn<QString>("button");
        for (const Command& c : kCommands)
            QTest::newRow(c.button) << QString::fromLatin1(c.button);
    }

    void declinedConfirmationChangesNothing()
    {
        QFETCH(QString, button);
        const Command& c = command(button);
        Bench bench;
        // Warning mode is on, so the command asks first; the answer queued below is No.
        prepare(bench, true);
        bench.services.answerNext(false);
        bench.form().data().quiet = false;
        (bench.form().*c.handler)();
        // Exactly one question, with the command's own text.
        QCOMPARE(bench.services.questions, QStringList{QString::fromUtf8(c.question)});
        QVERIFY(bench.services.allAnswered());
        QVERIFY(bench.writes().isEmpty());
        QVERIFY(bench.log().isEmpty());
        QVERIFY(!bench.widget(c.button)->isHidden());
        QVERIFY(bench.form().isEnabled());
        // quiet stays off: a declined teach never gets as far as setting it.
        QVERIFY(!bench.form().data().quiet);
        // No waits at all: the run stopped before any exchange.
        QVERIFY(bench.clock.waits().empty());
    }

    void confirmedOrWarningOffRuns_data()
    {
        QTest::addColumn<bool>("warning");
        QTest::newRow("warning mode, Yes") << true;
        QTest::newRow("warning mode off: no question") << false;
    }

    void confirmedOrWarningOffRuns()
    {
        QFETCH(bool, warning);
        Bench bench;
        prepare(bench, warning);
        if (warning)
            bench.services.answerNext(true);
        // A failed result (status 1), so the request is the only write and no device read follows.
        bench.sensor->setCalibrationResult(2, 5, 1);
        bench.form().bbAbgleichMinClick();
        QCOMPARE(bench.services.questions.size(), warning ? 1 : 0);
        QVERIFY(bench.services.allAnswered());
        // The request is written whether it was confirmed in warning mode or run straight away.
        QCOMPARE(bench.writes(), QStringList{QStringLiteral("02 FC FE")});
    }

    void noAdapterReportsAndRestores_data()
    {
        QTest::addColumn<QString>("button");
        for (const Command& c : kCommands)
            QTest::newRow(c.button) << QString::fromLatin1(c.button);
    }

    void noAdapterReportsAndRestores()
    {
        QFETCH(QString, button);
        const Command& c = command(button);
        // Without an adapter, the exchange gets no answer.
        Bench bench({.withAdapter = false, .configurationMode = true, .show = false});
        prepare(bench);
        (bench.form().*c.handler)();
        // The progress line, then the separator and the no-answer message, for all four commands.
        QCOMPARE(bench.log(), (QStringList{QLatin1String(c.progress), kSeparator, kNoAnswer}));
        QVERIFY(!bench.widget(c.button)->isHidden());
        QVERIFY(bench.form().isEnabled());
        // Teach commands set quiet even when the device never answered; reference calibrations end
        // with it off.
        QCOMPARE(bench.form().data().quiet, c.teach);
    }

    // ---- the combined reference calibration ----

    void combinedRunAsksOnceAndRestoresWarningMode_data()
    {
        QTest::addColumn<bool>("warning");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QStringList>("writes");
        // Yes runs the lower and then the upper reference calibration, each followed by a device
        // read, then one more read at the end.
        QTest::newRow("Yes: both calibrations, each read, then one more read")
            << true << true
            << QStringList{QStringLiteral("00 FC FC"), kReadAll, QStringLiteral("01 FC FD"), kReadAll, kReadAll};
        // No skips both calibrations and leaves only the closing quiet read.
        QTest::newRow("No: only the quiet read") << true << false << QStringList{kReadAll};
        QTest::newRow("warning mode off: no question")
            << false << false
            << QStringList{QStringLiteral("00 FC FC"), kReadAll, QStringLiteral("01 FC FD"), kReadAll, kReadAll};
    }

    void combinedRunAsksOnceAndRestoresWarningMode()
    {
        QFETCH(bool, warning);
        QFETCH(bool, answer);
        QFETCH(QStringList, writes);
        Bench bench;
        prepare(bench, warning);
        if (warning)
            bench.services.answerNext(answer);
        // Both selectors answer status 0, so each calibration is followed by its own read.
        bench.sensor->setCalibrationResult(0, 20, 0);
        bench.sensor->setCalibrationResult(1, 210, 0);
        TForm1& f = bench.form();
        f.data().quiet = false;
        bool bbLevelHidden = false;
        // Keeps the button's state at the last wait, overwriting earlier ones.
        bench.clock.onSleep = [&](int) { bbLevelHidden = bench.widget("bbLevel")->isHidden(); };
        f.bbLevelClick();
        bench.clock.onSleep = nullptr;

        if (warning)
            QCOMPARE(bench.services.questions,
                     QStringList{QStringLiteral("ATTENTION:\nAlignment for the reference value?\n")});
        else
            QVERIFY(bench.services.questions.isEmpty());
        QVERIFY(bench.services.allAnswered());
        // The exact sequence of requests on the wire.
        QCOMPARE(bench.writes(), writes);
        QVERIFY(!bench.log().contains(kDeviceRead)); // every read of the run is quiet
        // The run ends with warning mode as it began.
        QCOMPARE(f.modes().warning, warning);
        QVERIFY(!bench.widget("bbLevel")->isHidden());
        // bbLevel was hidden during the run, unless No left only the closing read.
        QVERIFY(bbLevelHidden || writes.size() == 1);
        QVERIFY(f.isEnabled());
        QVERIFY(f.data().readSuccess);
        // The temporary warning setting is not written to the stored preferences.
        QCOMPARE(QSettings(QSettings::NativeFormat, QSettings::UserScope, "Velmar", "Tarvo").contains("Warning"),
                 false);
    }

    void combinedRunGoesOnAfterAFailedLowerCalibration()
    {
        Bench bench;
        prepare(bench);
        // The lower calibration fails with status 1 and value 3; the upper one succeeds with 210.
        bench.sensor->setCalibrationResult(0, 3, 1);
        bench.sensor->setCalibrationResult(1, 210, 0);
        bench.form().bbLevelClick();
        // The failed lower run skips its read but not the upper calibration, which is followed by
        // its own read and then the closing read.
        QCOMPARE(bench.writes(),
                 (QStringList{QStringLiteral("00 FC FC"), QStringLiteral("01 FC FD"), kReadAll, kReadAll}));
        const QStringList log = bench.log();
        QVERIFY(log.contains(QStringLiteral("ERROR: Difference to reference Max too small -> 3")));
        QVERIFY(log.contains(QStringLiteral("Alignment OK -> 210")));
    }

    void combinedRunWithoutAdapterReportsEachRun()
    {
        Bench bench({.withAdapter = false, .configurationMode = true, .show = false});
        prepare(bench);
        bench.form().bbLevelClick();
        // Each calibration logs its progress line and a no-answer error; the closing read then
        // adds its own error and the version message.
        const QStringList expected{
            QStringLiteral("-> Alignment for lower reference value is execute !"), kSeparator, kNoAnswer,
            QStringLiteral("-> Alignment for higher reference value is execute !"), kSeparator, kNoAnswer,
            kSeparator, kNoAnswer, QStringLiteral("Possibly wrong version")};
        QCOMPARE(bench.log(), expected);
        QVERIFY(!bench.widget("bbLevel")->isHidden());
        QVERIFY(bench.form().isEnabled());
        // prepare left warning mode off, and it is off again after the run.
        QVERIFY(bench.form().modes().warning == false);
    }

    void combinedRunKeepsExpertButtonsHiddenOutsideExpertMode()
    {
        Bench bench;
        prepare(bench);
        // Outside Expert mode, the single-step buttons are hidden before the run.
        bench.form().setExpertControlsVisible(false);
        bench.form().bbLevelClick();
        // They stay hidden after it: the run puts back the earlier visibility instead of showing
        // every button.
        QVERIFY(bench.widget("bbLevel0")->isHidden());
        QVERIFY(bench.widget("bbLevel1")->isHidden());
        QVERIFY(!bench.widget("bbLevel")->isHidden());
    }

    // ---- the reference curve into the sensor ----

    void storeReferenceLogsAndRestores()
    {
        Bench bench;
        prepare(bench);
        bool lockedAtWait = false;
        // True when the form is disabled and the button hidden at a wait; the last wait decides.
        bench.clock.onSleep = [&](int) { lockedAtWait = !bench.form().isEnabled() && bench.widget("bStoreRef")->isHidden(); };
        bench.form().bStoreRefClick();
        bench.clock.onSleep = nullptr;
        QVERIFY(lockedAtWait);
        QCOMPARE(bench.log(), QStringList{QStringLiteral("->topical signal Stores as a reference in the EEprom!")});
        // The sensor receives a reference curve of 120 bytes.
        QCOMPARE(bench.sensor->referenceCurve().size(), size_t(120));
        QVERIFY(!bench.widget("bStoreRef")->isHidden());
        QVERIFY(bench.form().isEnabled());
    }

    void storeReferenceDeclinedOrWithoutAdapter_data()
    {
        QTest::addColumn<bool>("adapter");
        QTest::addColumn<QStringList>("logged");
        QTest::newRow("declined") << true << QStringList{};
        QTest::newRow("no adapter") << false
                                    << QStringList{QStringLiteral("->topical signal Stores as a reference in the EEprom!"),
                                                   kSeparator, kNoAnswer};
    }

    void storeReferenceDeclinedOrWithoutAdapter()
    {
        QFETCH(bool, adapter);
        QFETCH(QStringList, logged);
        Bench bench({.withAdapter = adapter, .configurationMode = true, .show = false});
        // Warning mode follows the adapter flag: with an adapter the question is asked and
        // declined, and without one there is no question and the exchange goes unanswered.
        prepare(bench, adapter);
        if (adapter)
            bench.services.answerNext(false);
        bench.form().bStoreRefClick();
        QCOMPARE(bench.log(), logged);
        QVERIFY(bench.writes().isEmpty());
        // The sensor holds no reference curve in either case.
        QVERIFY(bench.sensor->referenceCurve().empty());
        QVERIFY(!bench.widget("bStoreRef")->isHidden());
        QVERIFY(bench.form().isEnabled());
    }

    void buttonsAreWired_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("request");
        QTest::newRow("bbAbgleichMax") << QStringLiteral("bbAbgleichMax") << QStringLiteral("03 FC FF");
        QTest::newRow("bbAbgleichMin") << QStringLiteral("bbAbgleichMin") << QStringLiteral("02 FC FE");
        QTest::newRow("bbLevel0") << QStringLiteral("bbLevel0") << QStringLiteral("00 FC FC");
        QTest::newRow("bbLevel1") << QStringLiteral("bbLevel1") << QStringLiteral("01 FC FD");
        // bbLevel starts with the lower reference calibration, the same request as bbLevel0.
        QTest::newRow("bbLevel") << QStringLiteral("bbLevel") << QStringLiteral("00 FC FC");
        // 0x04 + 0xFC = 0x100, so this request's check byte wraps to 00 and is still sent, unlike
        // a reply whose sum runs past a byte.
        QTest::newRow("bStoreRef") << QStringLiteral("bStoreRef") << QStringLiteral("04 FC 00");
    }

    void buttonsAreWired()
    {
        QFETCH(QString, button);
        QFETCH(QString, request);
        Bench bench;
        prepare(bench);
        // Clicking the real button goes through its signal connection instead of calling the slot
        // directly.
        bench.w<QPushButton>(button.toLatin1().constData())->click();
        // value(0) gives an empty string when nothing was written, so the comparison fails instead
        // of reading past the list.
        QCOMPARE(bench.writes().value(0), request);
    }
};

QTEST_MAIN(TestCalibration)
#include "test_calibration.moc"
