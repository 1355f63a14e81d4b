// The firmware update through the Update button against the simulated sensor and its bootloader.
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLoggingCategory>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <map>

#include "support/ProgrammingTiming.h"
#include "support/HexRecords.h"
#include "window/app/Colours.h"
#include "support/Bench.h"
#include "core/update/HexLoad.h"

using Bytes = std::vector<uint8_t>;

namespace {

// These strings are compared whole against the log, so each must match the form's text exactly,
// including the double blank and the ellipsis in kWait.
const QString kSwitching = QStringLiteral("- > switch the device into the update mode!");
const QString kInUpdateMode = QStringLiteral("Device is in the update mode!");
const QString kAbort = QStringLiteral("ABORT of the update procedure!");
const QString kStillInUpdateMode =
    QStringLiteral("The device still is in the update mode! Leave by switching off the device!");
const QString kWait = QStringLiteral("Wait of  block programming\u2026");
const QString kConnectFailure = QStringLiteral("Error: Invalid or no answer with the connection establishment");
// Controls expected disabled after a HEX file was chosen; after a cancelled dialog they must keep
// their earlier state instead.
const char* const kLockedAfterFile[] = {"bbRead", "sbAbfrage", "bbSend", "bbUpdate"};

// A HEX text holding these runs of bytes (start address -> bytes), 16 bytes a record.
QByteArray hexText(const std::map<int, QByteArray>& runs)
{
    // Each run is cut into 16-byte data records (type 0); the map keeps the runs in ascending
    // address order.
    QByteArray text;
    for (const auto& [address, bytes] : runs)
        for (int at = 0; at < bytes.size(); at += 16)
            text += record(0, address + at, bytes.mid(at, 16)) + "\n";
    // The text closes with the Intel HEX end-of-file record.
    return text + ":00000001FF\n";
}

// Bytes that differ from block to block, and never a whole block of 0xFF.
QByteArray pattern(int address, int count)
{
    QByteArray out;
    for (int i = 0; i < count; ++i)
        out += char(((address + i) * 7 + 3) & 0xFF);
    return out;
}

// An image with data in its first block, up to and including `highest`, and a run in the upper region.
std::map<int, QByteArray> imageUpTo(int highest)
{
    // The 32 bytes at 0x1A00 lie in the upper region, which the update must never send.
    std::map<int, QByteArray> runs{{0x1A00, pattern(0x1A00, 32)}};
    // For highest below 0x40 only bytes 0 to 15 and byte highest are set, so 0x3F still needs just
    // one 64-byte block; otherwise bytes 0 to highest are filled, so blocks = highest / 64 + 1.
    if (highest < 0x40)
        runs[0] = pattern(0, 16), runs[highest] = pattern(highest, 1);
    else
        runs[0] = pattern(0, highest + 1);
    return runs;
}

// The progress bar's fill colour is read from its palette's Highlight role.
QColor barColour(const Bench& bench) { return bench.w<QProgressBar>("pbAktiv")->palette().color(QPalette::Highlight); }

// The display as the block loop leaves it when it lets the window repaint.
struct Shown {
    // One snapshot is taken per processEvents call during the block loop.
    bool visible;
    int position;
    QColor bar;
    QColor label;
};

} // namespace

class TestUpdate : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

    QString writeHex(const QString& name, const QByteArray& contents)
    {
        // The file goes in the shared temporary folder; an empty path is returned when it cannot
        // be created.
        const QString path = dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return {};
        file.write(contents);
        return path;
    }
    // The window as a user finds it after a connect, with Warning mode off.
    void prepare(Bench& bench)
    {
        bench.start();
        bench.selectAdapter();
        // Warning mode off, so no confirmation question is asked before the update.
        bench.form().modes().warning = false;
        // Lime is set beforehand so the tests can see whether the update resets the box: a
        // successful run returns it to the group box colour, a failed one leaves lime.
        setBackground(bench.widget("gbDongle"), winColour(kColourLime));
        bench.form().clearLog();
    }
    void clickUpdate(Bench& bench) { bench.w<QPushButton>("bbUpdate")->click(); }
    // Step 10 has run: label hidden, button shown, log on the window colour, window enabled.
    static bool restored(Bench& bench)
    {
        // The log's background must again equal the Base colour of a freshly built QPlainTextEdit.
        return bench.widget("lblUpdate")->isHidden() && !bench.widget("bbUpdate")->isHidden() &&
               bench.form().isEnabled() &&
               backgroundOf(bench.widget("Memo1")) == QPlainTextEdit().palette().color(QPalette::Base);
    }

private slots:
    // The folder is shared by every test in the class, so its validity is checked once before any
    // runs.
    void initTestCase() { QVERIFY(dir.isValid()); }

    // blocks = highest / 64 + 1: 0x3F gives 1, 0x40 gives 2, 0x19FF gives 104.
    void programsTheApplicationRegion_data()
    {
        QTest::addColumn<int>("highest");
        QTest::addColumn<int>("blocks");
        QTest::newRow("0x003F") << 0x003F << 1;
        QTest::newRow("0x0040") << 0x0040 << 2;
        QTest::newRow("0x19FF") << 0x19FF << 104;
    }
    void programsTheApplicationRegion()
    {
        QFETCH(int, highest);
        QFETCH(int, blocks);
        Bench bench;
        prepare(bench);
        const QString path = writeHex(QStringLiteral("app.hex"), hexText(imageUpTo(highest)));
        bench.services.fileNext(path);
        clickUpdate(bench);

        // A successful run clears the log and leaves just these two lines, with one exclamation
        // beep.
        QCOMPARE(bench.log(), (QStringList{"Programming successfully!", "Connect please again!"}));
        QCOMPARE(bench.services.beeps, std::vector<unsigned>{kBeepExclamation});
        QVERIFY(bench.services.allAnswered());
        QCOMPARE(bench.services.dialogs.size(), size_t(1));
        // The dialog filter must be the form's dlgOpenHexFilter converted by qtFilterFrom.
        QCOMPARE(bench.services.dialogs[0].filter, qtFilterFrom(bench.form().dlgOpenHexFilter));
        QCOMPARE(bench.services.dialogs[0].defaultSuffix, QStringLiteral("hex"));
        QVERIFY(bench.services.dialogs[0].mustExist);
        // One processEvents call per block sent.
        QCOMPARE(bench.services.pumps, blocks);
        QVERIFY(bench.sensor->updateFinished());

        // The sensor holds the file's application region; the upper region never went out.
        const auto image = loadHexImage(path, [](const QString&) {});
        QVERIFY(image);
        const auto& flash = bench.sensor->flash();
        // blocks * 64 bytes went out; compared as hex text so a failure prints readable bytes, and
        // everything after them must still be 0xFF.
        const size_t sent = size_t(blocks) * 64;
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(flash.data()), qsizetype(sent)).toHex(),
                 QByteArray(reinterpret_cast<const char*>(image->application().data.data()), qsizetype(sent)).toHex());
        QVERIFY(std::all_of(flash.begin() + static_cast<std::ptrdiff_t>(sent), flash.end(),
                            [](uint8_t b) { return b == 0xFF; }));

        QVERIFY(restored(bench));
        QVERIFY(bench.widget("pbAktiv")->isHidden());
        // After success the bar is hidden and left blue.
        QCOMPARE(barColour(bench), winColour(kColourBlue));
        QCOMPARE(backgroundOf(bench.widget("gbDongle")), QGroupBox().palette().color(QPalette::Window));
        for (const char* name : kLockedAfterFile)
            QVERIFY2(!bench.widget(name)->isEnabled(), name);
        // The program's handle is a fresh one; the port box was not recoloured.
        QVERIFY(bench.form().session().isOpen());
        QVERIFY(bench.backend->isOpen());
    }

    // Three blocks (0xC0 = 192 bytes) give three repaints; the callback records the bar and label
    // at each one and checks the bar's maximum is the block count.
    void progressAndTrace()
    {
        Bench bench;
        prepare(bench);
        std::vector<Shown> shown;
        QStringList lastSeen;
        bench.services.onProcessEvents = [&] {
            shown.push_back({!bench.widget("pbAktiv")->isHidden(), bench.w<QProgressBar>("pbAktiv")->value(),
                             barColour(bench), backgroundOf(bench.widget("lblUpdate"))});
            QCOMPARE(bench.w<QProgressBar>("pbAktiv")->maximum(), 3);
            lastSeen = bench.log();
        };
        bench.services.fileNext(writeHex(QStringLiteral("three.hex"), hexText({{0, pattern(0, 0xC0)}})));
        clickUpdate(bench);

        // Each repaint shows the block about to go out and the colours of the one before it.
        QCOMPARE(shown.size(), size_t(3));
        const QColor red = winColour(kColourRed), yellow = winColour(kColourYellow), lime = winColour(kColourLime);
        QVERIFY(std::all_of(shown.begin(), shown.end(), [](const Shown& s) { return s.visible; }));
        QCOMPARE(shown[0].position, 0);
        QCOMPARE(shown[0].bar, red);
        QCOMPARE(shown[1].position, 1);
        QCOMPARE(shown[1].bar, yellow);
        QCOMPARE(shown[1].label, yellow);
        QCOMPARE(shown[2].position, 2);
        QCOMPARE(shown[2].bar, red);
        QCOMPARE(shown[2].label, lime);

        const QString path = dir.filePath(QStringLiteral("three.hex"));
        // The log seen at the last repaint, before block 2 goes out; the final log is cleared on
        // success, so it cannot be checked afterwards.
        QCOMPARE(lastSeen, (QStringList{kSwitching, kInUpdateMode, path, "Connection establishment", "Answer",
                                        "Block 0 of 3", kWait, "Block ok", "Block 1 of 3", kWait, "Block ok"}));
    }

    void traceBytesGoToTheTraceCategoryOnly()
    {
        // The log keeps one readable line per transfer; the bytes are there for a support case.
        static QStringList traced;
        traced.clear();
        // Turns on debug output of the trace category, which carries the raw bytes of each
        // transfer.
        QLoggingCategory::setFilterRules(QStringLiteral("tarvo.trace.debug=true"));
        const QtMessageHandler previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext& context, const QString& message) {
                if (QByteArray(context.category) == "tarvo.trace")
                    traced << message;
            });
        Bench bench;
        prepare(bench);
        bench.services.fileNext(writeHex(QStringLiteral("one.hex"), hexText({{0, QByteArray(64, char(0x11))}})));
        clickUpdate(bench);
        // The old handler and filter rules are put back, so later tests do not collect or print
        // trace messages.
        qInstallMessageHandler(previous);
        QLoggingCategory::setFilterRules(QString());

        // The expected dump of the single block: two leading bytes, the 64 data bytes and a
        // trailing byte.
        const QString block = QStringLiteral("00 00 ") + QStringLiteral("11 ").repeated(64) + QStringLiteral("40");
        QCOMPARE(traced, (QStringList{"Connection establishment a3", "Answer a3 d4", "Block 0 of 1 " + block,
                                      kWait + " 00", "Block 0 of 1 ee ee"}));
        // No log line may carry the bytes, which appear only in the trace category.
        for (const QString& line : bench.log())
            QVERIFY2(!line.contains(QLatin1String("a3")), qPrintable(line));
    }

    void faultyBlockIsSentAgain()
    {
        Bench bench;
        prepare(bench);
        // Block 5 is refused once; the loop sends it again, and it then goes through.
        bench.sensor->setBlockFaulty(5, 1);
        QStringList lastSeen;
        bench.services.onProcessEvents = [&] { lastSeen = bench.log(); };
        bench.services.fileNext(writeHex(QStringLiteral("eight.hex"), hexText({{0, pattern(0, 8 * 64)}})));
        clickUpdate(bench);

        // From block 5's first announcement to the last repaint, which comes before block 7, so it
        // ends with block 6.
        const QStringList block5 = lastSeen.mid(lastSeen.indexOf("Block 5 of 8"));
        QCOMPARE(block5, (QStringList{"Block 5 of 8", kWait, "Block error!", "Block 5 of 8", kWait, "Block ok",
                                      "Block 6 of 8", kWait, "Block ok"}));
        // Every block reached the sensor, yet a refused block marks the run as failed.
        QVERIFY(bench.sensor->updateFinished());
        // Despite every block arriving, a single refusal makes the run report failure with the
        // hand beep, and the box stays lime.
        QCOMPARE(bench.log(), QStringList{"Programming failed"});
        QCOMPARE(bench.services.beeps, std::vector<unsigned>{kBeepHand});
        QCOMPARE(backgroundOf(bench.widget("gbDongle")), winColour(kColourLime));
        QVERIFY(bench.widget("pbAktiv")->isHidden());
        QVERIFY(restored(bench));
    }

    void wrongConnectAnswerSendsNoBlock()
    {
        Bench bench;
        prepare(bench);
        bench.sensor->setFault(sim::Fault::BootConnectWrong);
        const QString path = writeHex(QStringLiteral("app.hex"), hexText(imageUpTo(0x40)));
        bench.services.fileNext(path);
        clickUpdate(bench);

        // The log keeps the whole trace up to the failed connect; no block is sent, no beep
        // sounds, and the session stays open.
        QCOMPARE(bench.log(), (QStringList{kSwitching, kInUpdateMode, path, "Connection establishment", "Answer",
                                           kConnectFailure}));
        QVERIFY(bench.services.beeps.empty());
        QVERIFY(bench.widget("pbAktiv")->isHidden());
        QVERIFY(restored(bench));
        QVERIFY(bench.form().session().isOpen());
    }

    // Four faults at block 2 end with the unknown-answer error; only a block the sensor keeps
    // refusing ends with "Block error!".
    void exchangeEndsOnABadBlockAnswer_data()
    {
        QTest::addColumn<int>("fault");
        QTest::addColumn<QString>("error");
        QTest::newRow("unknown answer") << 0 << "Error: Unbekannte Blockantwort";
        QTest::newRow("silence") << 1 << "Error: Unbekannte Blockantwort";
        QTest::newRow("answer after the read time-out") << 2 << "Error: Unbekannte Blockantwort";
        QTest::newRow("adapter unplugged") << 3 << "Error: Unbekannte Blockantwort";
        QTest::newRow("block refused for good") << 4 << "Error: Block error!";
    }
    void exchangeEndsOnABadBlockAnswer()
    {
        QFETCH(int, fault);
        QFETCH(QString, error);
        Bench bench;
        prepare(bench);
        // Pump 1 comes before block 0, so pumps == 3 is the repaint before block 2.
        switch (fault) {
        case 0: bench.sensor->setBlockAnswer(2, 0x55); break;
        case 1: bench.sensor->setBlockSilent(2); break;
        case 2:
            // Only block 2 comes late.
            bench.services.onProcessEvents = [&] {
                // Only block 2 is answered after 1600 ms; every other block answers at once.
                bench.sensor->setBlockAnswerDelayMs(bench.services.pumps == 3 ? 1600 : 0);
            };
            break;
        case 3:
            bench.services.onProcessEvents = [&] {
                if (bench.services.pumps == 3)
                    bench.backend->setUnplugged(true);
            };
            break;
        // Refused 1000 times, far more than the loop retries.
        case 4: bench.sensor->setBlockFaulty(2, 1000); break;
        }
        bench.services.fileNext(writeHex(QStringLiteral("six.hex"), hexText({{0, pattern(0, 6 * 64)}})));
        clickUpdate(bench);

        // The sensor never got a full image.
        QVERIFY(!bench.sensor->updateFinished());
        // The log is not cleared: it ends with the last block's trace and the error.
        const QStringList log = bench.log();
        const QStringList tail = fault == 4 ? QStringList{"Block 2 of 6", kWait, "Block error!", error}
                                            : QStringList{"Block 2 of 6", kWait, error};
        QCOMPARE(log.mid(log.size() - tail.size()), tail);
        // Eleven "Block error!" lines: block 2 is tried eleven times before the run stops.
        QCOMPARE(int(log.count(QStringLiteral("Block error!"))), fault == 4 ? 11 : 0);
        // The bar keeps the block it stopped at.
        QVERIFY(!bench.widget("pbAktiv")->isHidden());
        // The bar stays visible at the block where the run stopped, in yellow.
        QCOMPARE(bench.w<QProgressBar>("pbAktiv")->value(), 2);
        QCOMPARE(barColour(bench), winColour(kColourYellow));
        QVERIFY(bench.services.beeps.empty());
        QVERIFY(restored(bench));
        for (const char* name : kLockedAfterFile)
            QVERIFY2(!bench.widget(name)->isEnabled(), name);
        // The session is closed only when the adapter was unplugged.
        QCOMPARE(bench.form().session().isOpen(), fault != 3);
    }

    // Cancelling the HEX dialog leaves the sensor in update mode after the single update command;
    // port and session close, and the log tells the user to switch the device off.
    void cancelledDialogLeavesTheSensorInUpdateMode()
    {
        Bench bench;
        prepare(bench);
        std::map<QString, bool> enabledBefore;
        for (const char* name : kLockedAfterFile)
            enabledBefore[name] = bench.widget(name)->isEnabled();
        bench.services.fileNext(QString());
        clickUpdate(bench);

        // The update command is the only write; no bootloader traffic follows.
        QCOMPARE(bench.writes(), QStringList{"FA FA F4"});
        QCOMPARE(bench.log(), (QStringList{kSwitching, kInUpdateMode, kAbort, kStillInUpdateMode}));
        QCOMPARE(bench.sensor->mode(), sim::Mode::Update);
        QVERIFY(!bench.form().session().isOpen());
        QVERIFY(!bench.backend->isOpen());
        QVERIFY(restored(bench));
        for (const char* name : kLockedAfterFile)
            QVERIFY2(bench.widget(name)->isEnabled() == enabledBefore[name], name);
        QVERIFY(bench.services.allAnswered());
    }

    void warningModeAsksFirst_data()
    {
        QTest::addColumn<bool>("warning");
        QTest::addColumn<bool>("yes");
        QTest::newRow("Warning mode off") << false << false;
        QTest::newRow("Yes") << true << true;
        QTest::newRow("No") << true << false;
    }
    void warningModeAsksFirst()
    {
        QFETCH(bool, warning);
        QFETCH(bool, yes);
        Bench bench;
        prepare(bench);
        bench.form().modes().warning = warning;
        if (warning)
            bench.services.answerNext(yes);
        // The update runs with Warning mode off or when the question is answered Yes; a dialog
        // answer is queued only then, so allAnswered catches a dialog opened after No.
        const bool runs = !warning || yes;
        if (runs)
            bench.services.fileNext(QString());
        clickUpdate(bench);

        if (warning)
            QCOMPARE(bench.services.questions,
                     QStringList{"ATTENTION:\nThe update is at your own risk accomplished.\n\nIf a current update is "
                                 "interrupted,\nthen the equipment is no longer functional!\n\nI explain myself "
                                 "in agreement with it.\n"});
        else
            QVERIFY(bench.services.questions.isEmpty());
        // After No nothing is written and nothing logged.
        QCOMPARE(bench.writes(), runs ? QStringList{"FA FA F4"} : QStringList{});
        QCOMPARE(bench.log().isEmpty(), !runs);
        QVERIFY(bench.services.allAnswered());
        QVERIFY(restored(bench));
    }

    void unusableFileSendsNothingToTheBootloader_data()
    {
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<QString>("message");
        // A bad checksum, a missing file, and data only in the upper region each stop the run
        // before the bootloader gets any block.
        QTest::newRow("bad checksum") << QByteArray(":0300300002337A1F\n:00000001FF\n") << "Error:File %1 is no valid Hex file";
        QTest::newRow("missing file") << QByteArray() << "Error: file cannot open";
        // A file that only fills the upper region would program one block of fill bytes.
        QTest::newRow("no application data") << hexText({{0x1A00, pattern(0x1A00, 16)}})
                                              << "Error:File %1 is no valid Hex file";
    }
    void unusableFileSendsNothingToTheBootloader()
    {
        QFETCH(QByteArray, contents);
        QFETCH(QString, message);
        Bench bench;
        prepare(bench);
        // An empty contents column stands for a file that is never written.
        const QString path = contents.isEmpty() ? dir.filePath(QStringLiteral("no such file.hex"))
                                                : writeHex(QStringLiteral("unusable.hex"), contents);
        bench.services.fileNext(path);
        clickUpdate(bench);

        // The update command was already sent, so the sensor stays in update mode; unlike a
        // cancel, the session and port stay open.
        QCOMPARE(bench.writes(), QStringList{"FA FA F4"});
        QCOMPARE(bench.sensor->mode(), sim::Mode::Update);
        // Messages with %1 name the file by its full path.
        const QString shown = message.contains(QLatin1String("%1")) ? message.arg(path) : message;
        QCOMPARE(bench.log().mid(0, 4), (QStringList{kSwitching, kInUpdateMode, path, shown}));
        QVERIFY(restored(bench));
        for (const char* name : kLockedAfterFile)
            QVERIFY2(!bench.widget(name)->isEnabled(), name);
        QVERIFY(bench.form().session().isOpen());
        QVERIFY(bench.backend->isOpen());
    }

    void dataOutput1ShowsTheReply()
    {
        Bench bench;
        prepare(bench);
        bench.form().modes().dataOutput1 = true;
        bench.form().log(QStringLiteral("older line"));
        bench.services.fileNext(QString());
        clickUpdate(bench);
        // With dataOutput1 the sensor's reply is logged in place of the switching line, and the
        // earlier line is gone because the log is cleared.
        QCOMPARE(bench.log(), (QStringList{"Read: 250, 0", kInUpdateMode, kAbort, kStillInUpdateMode}));
    }

    void readErrorAfterTheUpdateCommand()
    {
        Bench bench;
        prepare(bench);
        // Opened first so the unplug hits an open port, and the update command's read fails.
        QVERIFY(bench.form().session().ensureOpen());
        bench.backend->setUnplugged(true);
        clickUpdate(bench);
        // The failed switch is logged with an exclamation beep; no dialog opens and the adapter
        // stays open.
        QCOMPARE(bench.log(), (QStringList{kSwitching, "- > CALL update mode MISSED!"}));
        QCOMPARE(bench.services.beeps, std::vector<unsigned>{kBeepExclamation});
        QVERIFY(bench.services.dialogs.empty());
        QVERIFY(bench.form().session().isOpen()); // the adapter stays open
        QVERIFY(restored(bench));
    }

    void noAdapterEndsQuietly()
    {
        // Without an adapter only the switching line is logged; no dialog opens and no beep
        // sounds.
        Bench bench({.withAdapter = false, .configurationMode = true, .show = false});
        prepare(bench);
        clickUpdate(bench);
        QCOMPARE(bench.log(), QStringList{kSwitching});
        QVERIFY(bench.services.dialogs.empty());
        QVERIFY(bench.services.beeps.empty());
        QVERIFY(restored(bench));
    }

    void fullImageTakesLineTimeAndSensorTimeOnly()
    {
        Bench bench;
        prepare(bench);
        // Line timing on, and the sensor takes 35 ms to answer each block.
        bench.backend->setLineTiming(true);
        constexpr int kProgrammingMs = 35;
        bench.sensor->setBlockAnswerDelayMs(kProgrammingMs);
        bench.services.fileNext(writeHex(QStringLiteral("full.hex"), hexText(imageUpTo(0x19FF))));
        clickUpdate(bench);
        QCOMPARE(bench.log(), (QStringList{"Programming successfully!", "Connect please again!"}));

        // The wire record and bench clock go to the shared timing check with the 104 blocks of the
        // full image and the 35 ms per block.
        checkProgrammingTakesLineTimeOnly(bench.backend->wire(), bench.clock, 104, kProgrammingMs);
    }
};

QTEST_MAIN(TestUpdate)
#include "test_update.moc"
