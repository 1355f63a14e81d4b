// Sending the settings: twelve frames, the wait, verification by reading back, three passes.
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QtTest>

#include "window/params/UpDown.h"
#include "support/Bench.h"

namespace {
// Connected, read once, log cleared: ready to send.
void prepare(Bench& bench)
{
    // Reads once so the controls hold the sensor's values, then clears the wire, log and waits, so
    // each test sees only what the send does.
    bench.start();
    bench.selectAdapter();
    QVERIFY(bench.form().bbReadClick());
    bench.backend->clearWire();
    bench.form().clearLog();
    bench.clock.clearWaits();
}
} // namespace

// Runs bbSendClick against the simulated sensor and checks the frames, the confirmation, the
// read-back comparison, the log and the final state of the controls.
class TestSend : public QObject {
    Q_OBJECT
private slots:
    // Frames go out in EEPROM index order, so writes().value(index) is the frame for that index.
    void framesCarryTheirCheckBytes_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("frame");
        QTest::newRow("FrequencyOn 5") << 0 << 5 << QStringLiteral("05 00 05");
        QTest::newRow("Reference1 255") << 5 << 255 << QStringLiteral("FF 05 04");
        QTest::newRow("NoLevelTime 255") << 3 << 255 << QStringLiteral("FF 03 02");
    }
    void framesCarryTheirCheckBytes()
    {
        QFETCH(int, index);
        QFETCH(int, value);
        QFETCH(QString, frame);
        Bench bench;
        bench.sensor->setEeprom(index, uint8_t(value));
        prepare(bench);
        // With warning off no confirmation is asked, so no answer has to be queued.
        bench.form().modes().warning = false;
        bench.form().bbSendClick();
        QCOMPARE(bench.writes().value(index), frame);
    }

    void goodTransferSendsTheControlsAndReadsTheDeviceAgain()
    {
        Bench bench;
        prepare(bench);
        auto* udDelay = bench.w<UpDown>("udDelay");
        udDelay->setPosition(40);
        // Queues a yes for the confirmation question. allAnswered then shows that it was consumed.
        bench.services.answerNext(true);
        bench.form().bbSendClick();
        QVERIFY(bench.services.allAnswered());
        QCOMPARE(bench.services.questions,
                 QStringList{"ATTENTION:\nAre all settings to be transferred?\n"});
        // The sensor holds what the controls show.
        QCOMPARE(int(bench.sensor->eeprom(3)), 40);
        // Twelve frames and the verification read, then the window's own quiet read.
        const QStringList writes = bench.writes();
        // Writes 0 to 11 are the frames, 12 is the verification read and 13 is the final quiet
        // read.
        QCOMPARE(writes.value(13), QStringLiteral("01 FE FF"));
        QCOMPARE(writes.size(), 14);
        QCOMPARE(bench.log(), (QStringList{"Transfer settings…", "Check the transmission…",
                                           "The settings were transmitted!"}));
        QVERIFY(!bench.widget("pbAktiv")->isVisible());
        QVERIFY(bench.widget("bbSend")->isEnabled());
        // For udDelay position 40 the test expects edDelay to show "200ms".
        QCOMPARE(bench.w<QLineEdit>("edDelay")->text(), QStringLiteral("200ms"));
    }

    void declinedConfirmationSendsNothing()
    {
        Bench bench;
        prepare(bench);
        bench.services.answerNext(false);
        bench.form().bbSendClick();
        // A declined confirmation leaves the wire without any event at all.
        QVERIFY(bench.backend->wire().empty());
        QVERIFY(bench.log().isEmpty());
    }

    void differingReadBackRepeatsThePass_data()
    {
        QTest::addColumn<int>("hwId");
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("readBack"); // value the sensor reports instead of what was sent
        QTest::addColumn<bool>("passes");
        // Models 4..14 set their levels themselves and keep only bits 1..7 of Config.
        QTest::newRow("model 7, LevelMin differs") << 7 << 6 << 33 << true;
        QTest::newRow("model 7, Config bit 0") << 7 << 2 << (0x40 | 0x01) << true;
        QTest::newRow("model 7, Config bit 7") << 7 << 2 << (0x40 | 0x80) << false;
        QTest::newRow("model 20, LevelMin differs") << 20 << 6 << 33 << false;
        QTest::newRow("model 20, Offset differs") << 20 << 8 << 3 << false;
    }
    void differingReadBackRepeatsThePass()
    {
        QFETCH(int, hwId);
        QFETCH(int, index);
        QFETCH(int, readBack);
        QFETCH(bool, passes);
        Bench bench;
        bench.sensor->setIdentification(23, uint8_t(hwId), 17);
        bench.sensor->setEeprom(2, 0x40);
        prepare(bench);
        bench.form().modes().warning = false;
        // The sensor reports readBack at this index instead of the value sent.
        bench.sensor->setReadBackDiffers(index, uint8_t(readBack));
        bench.form().bbSendClick();
        // The window's remembered model decides the comparison.
        if (passes) {
            QCOMPARE(bench.log().last(), QStringLiteral("The settings were transmitted!"));
        } else {
            QCOMPARE(bench.log().last(), QStringLiteral("Error while transmitting the settings!"));
            // Each pass clears the log: only the last one shows.
            QCOMPARE(bench.log().count(QStringLiteral("Transfer settings…")), 1);
        }
    }

    void dataOutputListsSentAndReadBytes()
    {
        Bench bench;
        prepare(bench);
        bench.form().modes().warning = false;
        bench.form().modes().dataOutput1 = true;
        // The final quiet read clears the log for its own byte list: look at the log as it was
        // when the message was written.
        QStringList atMessage;
        auto* memo = bench.w<QPlainTextEdit>("Memo1");
        // The lambda keeps only the first log state that ends with the success message, because
        // later reads rewrite the memo.
        connect(memo, &QPlainTextEdit::textChanged, this, [&] {
            const QStringList lines = memo->toPlainText().split(QLatin1Char('\n'));
            if (atMessage.isEmpty() && lines.last() == QLatin1String("The settings were transmitted!"))
                atMessage = lines;
        });
        bench.form().bbSendClick();
        // Twelve Send/Read lines and the message: 13 lines.
        QCOMPARE(atMessage.size(), 13);
        for (int j = 0; j < 12; ++j) {
            const int v = bench.form().data().setup[size_t(j)];
            QCOMPARE(atMessage[j], QStringLiteral("Send:%1 - Read:%1").arg(v));
        }
        QCOMPARE(bench.log().size(), 139); // the final read's byte list
    }

    void failedVerificationReadsEndTheCommand()
    {
        Bench bench;
        prepare(bench);
        bench.form().modes().warning = false;
        // A bad checksum makes the verification reads fail, so the command ends with the readout
        // error.
        bench.sensor->setFault(sim::Fault::BadBlockChecksum);
        bench.form().bbSendClick();
        QCOMPARE(bench.log().last(), QStringLiteral("Error with the readout of the settings!"));
        QVERIFY(bench.log().contains(QStringLiteral("No or wrong answer of the device!!!")));
        QVERIFY(bench.widget("bbSend")->isEnabled());
        QVERIFY(!bench.widget("pbAktiv")->isVisible());
    }

    void withoutAdapterTheCommandStillEnds()
    {
        Bench bench({.withAdapter = false, .configurationMode = true, .show = false});
        bench.start();
        bench.form().modes().warning = false;
        // readSuccess is set by hand so the send goes ahead without a real read.
        bench.form().data().readSuccess = true; // an earlier read succeeded
        bench.form().bbSendClick();
        // The last two log lines are the device failure followed by the transfer error.
        QCOMPARE(bench.log().mid(bench.log().size() - 2),
                 (QStringList{"No or wrong answer of the device!!!", "Error while transmitting the settings!"}));
        QCOMPARE(bench.services.beeps, std::vector<unsigned>{kBeepExclamation});
        QVERIFY(bench.widget("bbSend")->isEnabled());
    }
};

QTEST_MAIN(TestSend)
#include "test_send.moc"
