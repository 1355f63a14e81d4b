// The read-all cycle through the adapter layer against the simulated sensor.
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

#include "window/app/Colours.h"
#include "window/chart/SignalChart.h"
#include "support/Bench.h"

// Runs bbReadClick against the simulated sensor and checks the request sent, the window contents,
// the failure handling and the quiet and verifyOnly flags.
class TestReadAll : public QObject {
    Q_OBJECT
private slots:
    // cbOriginal picks which of the two requests a read writes.
    void originalValuesBoxChoosesTheRequest_data()
    {
        QTest::addColumn<bool>("original");
        QTest::addColumn<QString>("request");
        QTest::newRow("compensated") << false << QStringLiteral("01 FE FF");
        QTest::newRow("original values") << true << QStringLiteral("00 FE FE");
    }
    void originalValuesBoxChoosesTheRequest()
    {
        QFETCH(bool, original);
        QFETCH(QString, request);
        Bench bench;
        bench.start();
        bench.selectAdapter();
        bench.w<QCheckBox>("cbOriginal")->setChecked(original);
        QVERIFY(bench.form().bbReadClick());
        QCOMPARE(bench.writes(), QStringList{request});
        // After a good read bbRead is enabled again and gbDongle turns lime.
        QVERIFY(bench.widget("bbRead")->isEnabled());
        QCOMPARE(backgroundOf(bench.widget("gbDongle")), winColour(kColourLime));
    }

    void acceptedBlockFillsTheWindow()
    {
        Bench bench;
        // From identification 23, 2, 17 the test expects lblVersion "V2.3" and lblWVer "V1.7x".
        bench.sensor->setIdentification(23, 2, 17);
        bench.sensor->setRawTemperature(600);
        // Bytes 14 and 15 give 0xFFCE, which as a signed 16-bit value is 65486 - 65536 = -50. That
        // is why lblTemp shows "600/-50".
        bench.sensor->setEeprom(14, 0xFF); // offset -50
        bench.sensor->setEeprom(15, 0xCE);
        bench.start();
        bench.selectAdapter();
        bench.form().clearLog();
        QVERIFY(bench.form().bbReadClick());
        TForm1& f = bench.form();
        // The first twelve EEPROM bytes land unchanged in setup.
        for (int i = 0; i < 12; ++i)
            QCOMPARE(int(f.data().setup[size_t(i)]), int(bench.sensor->eeprom(i)));
        QCOMPARE(f.data().curveLast, 35); // pulse 5, pause 5: six segments of six samples
        QCOMPARE(bench.w<QLabel>("lblTemp")->text(), QStringLiteral("600/-50"));
        QCOMPARE(bench.w<QLabel>("lblShowTemp")->text(), QStringLiteral("81°C"));
        QCOMPARE(bench.w<QLabel>("lblVersion")->text(), QStringLiteral("V2.3"));
        QCOMPARE(bench.w<QLabel>("lblWVer")->text(), QStringLiteral("V1.7x"));
        // The first load of the controls may warn about the output frequency on its way.
        QCOMPARE(bench.log().last(), QStringLiteral("Device data are read correctly!"));
        QCOMPARE(bench.log().count(QStringLiteral("Device data are read correctly!")), 1);
        // The comment is numbered per read: the second read below gives "No.2".
        QCOMPARE(bench.w<QLineEdit>("edComment")->text(), QStringLiteral("Read out values No.1"));
        QVERIFY(bench.widget("bbSend")->isEnabled());
        QVERIFY(bench.widget("gbPegel")->isEnabled());
        QVERIFY(bench.widget("bbLoadReferenz")->isEnabled());
        QVERIFY(bench.form().bbReadClick());
        QCOMPARE(bench.w<QLineEdit>("edComment")->text(), QStringLiteral("Read out values No.2"));
        // The chart shows samples 0 .. N-2 and lines from x = 0 to x = N-2.
        auto* chart = bench.w<SignalChart>("Chart1");
        // With curveLast 35 there are 36 samples, and the chart plots the 35 samples 0..34.
        QCOMPARE(chart->pointCount(1), 35);
        // Series 2 to 5 are lines of two points each, ending at x = 34.
        for (int s = 2; s <= 5; ++s) {
            QCOMPARE(chart->pointCount(s), 2);
            QCOMPARE(chart->point(s, 1).x(), 34.0);
        }
        QCOMPARE(chart->point(2, 0).y(), 90.0);
        QCOMPARE(chart->point(3, 0).y(), 110.0);
    }

    // The reference values come from EEPROM bytes 4 and 5. In the rows, the message appears when
    // Reference1 is 0 or equal to Reference0, and not when it is one above.
    void uncalibratedReferencesAreReported_data()
    {
        QTest::addColumn<int>("ref0");
        QTest::addColumn<int>("ref1");
        QTest::addColumn<bool>("reported");
        QTest::newRow("Reference1 = 0") << 20 << 0 << true;
        QTest::newRow("equal") << 50 << 50 << true;
        QTest::newRow("one above") << 50 << 51 << false;
    }
    void uncalibratedReferencesAreReported()
    {
        QFETCH(int, ref0);
        QFETCH(int, ref1);
        QFETCH(bool, reported);
        Bench bench;
        bench.sensor->setEeprom(4, uint8_t(ref0));
        bench.sensor->setEeprom(5, uint8_t(ref1));
        bench.start();
        bench.selectAdapter();
        bench.form().clearLog();
        QVERIFY(bench.form().bbReadClick());
        QCOMPARE(bench.log().contains(QStringLiteral("Device must be calibrated!")), reported);
        // Both reference fields turn red exactly when the message is logged.
        for (const char* name : {"edRef0", "edRef1"})
            QCOMPARE(backgroundOf(bench.widget(name)) == winColour(kColourRed), reported);
    }

    void threeFailedAttempts_data()
    {
        QTest::addColumn<int>("fault");
        QTest::newRow("no answer") << int(sim::Fault::NoAnswer);
        QTest::newRow("short block") << int(sim::Fault::ShortBlock);
        QTest::newRow("wrong checksum") << int(sim::Fault::BadBlockChecksum);
    }
    void threeFailedAttempts()
    {
        QFETCH(int, fault);
        Bench bench;
        bench.start();
        bench.selectAdapter();
        // A good read first, so that setup has a snapshot to compare against after the failure.
        QVERIFY(bench.form().bbReadClick());
        const auto setupBefore = bench.form().data().setup;
        bench.sensor->setFault(sim::Fault(fault));
        bench.form().clearLog();
        // Sets the live-query state by hand, without the button's handler: button checked,
        // gbDongle disabled, Timer1 running.
        bench.w<QToolButton>("sbAbfrage")->setChecked(true);
        bench.widget("gbDongle")->setEnabled(false);
        bench.form().Timer1.setEnabled(true);
        QVERIFY(!bench.form().bbReadClick());
        // The log holds a rule of 71 dashes followed by the two failure lines, with nothing from
        // the individual attempts.
        QCOMPARE(bench.log(), (QStringList{QString(71, QLatin1Char('-')), "No or wrong answer of the device!!!",
                                           "Possibly wrong version"}));
        // The version and hardware labels fall back to their placeholders.
        QCOMPARE(bench.w<QLabel>("lblVersion")->text(), QStringLiteral("V?.?"));
        QCOMPARE(bench.w<QLabel>("lblHWID")->text(), QStringLiteral("HW?"));
        QCOMPARE(bench.services.beeps, std::vector<unsigned>{kBeepExclamation});
        QVERIFY(!bench.form().Timer1.enabled());
        QVERIFY(!bench.w<QToolButton>("sbAbfrage")->isChecked());
        // Released without its handler: the controls it locked stay locked.
        QVERIFY(!bench.widget("gbDongle")->isEnabled());
        // A failed cycle leaves setup as it was.
        QCOMPARE(bench.form().data().setup, setupBefore);
    }

    void noAdapterReportsTheFailure()
    {
        Bench bench({.withAdapter = false, .configurationMode = true, .show = false});
        bench.start();
        bench.form().clearLog();
        QVERIFY(!bench.form().bbReadClick());
        // QStringList::value returns an empty string when out of range, so a log that is too short
        // fails this compare instead of crashing.
        QCOMPARE(bench.log().value(1), QStringLiteral("No or wrong answer of the device!!!"));
        QCOMPARE(backgroundOf(bench.widget("cbCom")), winColour(kColourRed));
    }

    void secondAttemptIsAccepted()
    {
        Bench bench;
        bench.start();
        bench.selectAdapter();
        QVERIFY(bench.form().bbReadClick());
        // Only the first read-all attempt fails. The second is accepted, and the log shows no
        // trace of the failed one.
        bench.sensor->setFault(sim::Fault::FirstReadAllFails);
        bench.form().clearLog();
        QVERIFY(bench.form().bbReadClick());
        QCOMPARE(bench.log(), QStringList{"Device data are read correctly!"});
    }

    void quietAndVerifyOnlyFlags()
    {
        Bench bench;
        bench.start();
        bench.selectAdapter();
        TForm1& f = bench.form();
        QVERIFY(f.bbReadClick()); // the controls now hold the sensor's values

        // A quiet read shows the data but reports nothing, and the flag is used up.
        f.clearLog();
        // The quiet flag is set directly on the data before the read.
        f.data().quiet = true;
        bench.w<QLineEdit>("edComment")->setText(QStringLiteral("mine"));
        QVERIFY(f.bbReadClick());
        QVERIFY(bench.log().isEmpty());
        QCOMPARE(bench.w<QLineEdit>("edComment")->text(), QStringLiteral("mine"));
        QVERIFY(!f.data().quiet);
        // The curve is still filled by a quiet read.
        QCOMPARE(f.data().curveLast, 35);

        // Verify-only: the block stays in the receive buffer; only the adapter box turns lime.
        bench.sensor->setEeprom(0, 7);
        // The background is reset so that the lime below must come from this read.
        resetBackground(bench.widget("gbDongle"));
        f.data().verifyOnly = true;
        QVERIFY(f.bbReadClick());
        QCOMPARE(int(f.session().receiveBuffer()[0]), 7);
        QCOMPARE(int(f.data().setup[0]), 5);
        QCOMPARE(f.data().curveLast, 35);
        QVERIFY(!f.data().verifyOnly);
        QVERIFY(!f.data().quiet);
        QCOMPARE(backgroundOf(bench.widget("gbDongle")), winColour(kColourLime));

        // Both flags survive a failed cycle and are used by the next good one.
        f.data().quiet = true;
        f.data().verifyOnly = true;
        bench.sensor->setFault(sim::Fault::BadBlockChecksum);
        QVERIFY(!f.bbReadClick());
        QVERIFY(f.data().quiet);
        QVERIFY(f.data().verifyOnly);
        bench.sensor->clearFaults();
        QVERIFY(f.bbReadClick());
        QVERIFY(!f.data().quiet && !f.data().verifyOnly);
        // byte 0 is still 7 on the sensor, yet setup[0] stays 5, because the good read consumed
        // verifyOnly.
        QCOMPARE(int(f.data().setup[0]), 5);
    }

    void liveQueryReadLeavesSendAndLogAlone()
    {
        Bench bench;
        bench.start();
        bench.selectAdapter();
        QVERIFY(bench.form().bbReadClick());
        bench.widget("bbSend")->setEnabled(false);
        bench.widget("gbPegel")->setEnabled(false);
        bench.w<QLineEdit>("edComment")->setText(QStringLiteral("mine"));
        bench.form().clearLog();
        // A checked sbAbfrage alone makes bbReadClick behave as a live-query read.
        bench.w<QToolButton>("sbAbfrage")->setChecked(true);
        QVERIFY(bench.form().bbReadClick());
        QVERIFY(bench.log().isEmpty());
        QVERIFY(!bench.widget("bbSend")->isEnabled());
        QVERIFY(!bench.widget("gbPegel")->isEnabled());
        QVERIFY(bench.form().Timer1.enabled()); // re-armed by the accepted block
        QCOMPARE(bench.w<QLineEdit>("edComment")->text(), QStringLiteral("mine"));
    }

    // In the rows, models 3, 15 and 40 keep the level groups; 4 and 14 hide them.
    void modelsWithoutLevelsHideTheLevelGroups_data()
    {
        QTest::addColumn<int>("hwId");
        QTest::addColumn<bool>("levels");
        QTest::newRow("3") << 3 << true;
        QTest::newRow("4") << 4 << false;
        QTest::newRow("14") << 14 << false;
        QTest::newRow("15") << 15 << true;
        QTest::newRow("40") << 40 << true;
    }
    void modelsWithoutLevelsHideTheLevelGroups()
    {
        QFETCH(int, hwId);
        QFETCH(bool, levels);
        // show is true because isVisible depends on the window being shown.
        Bench bench({.withAdapter = true, .configurationMode = true, .show = true});
        bench.sensor->setIdentification(23, uint8_t(hwId), 17);
        bench.start();
        bench.selectAdapter();
        QVERIFY(bench.form().bbReadClick());
        QCOMPARE(bench.widget("gbPegel")->isVisible(), levels);
        QCOMPARE(bench.widget("gbLevel")->isVisible(), levels);
        QCOMPARE(bench.widget("rgAusgang")->isEnabled(), levels);
        QCOMPARE(bench.form().data().rememberedHwId, hwId);
        // Only the row for 40 reaches this check: from 38 up, lblHWID shows the plain number.
        if (hwId >= 38)
            QCOMPARE(bench.w<QLabel>("lblHWID")->text(), QString::number(hwId));
    }

    void temperatureGroupFollowsTheCompensationBit()
    {
        Bench bench({.withAdapter = true, .configurationMode = true, .show = true});
        // gbTemp is hidden while EEPROM byte 2 is 0x00 and shown once it is 0x40.
        bench.sensor->setEeprom(2, 0x00);
        bench.start();
        bench.selectAdapter();
        QVERIFY(bench.form().bbReadClick());
        QVERIFY(!bench.widget("gbTemp")->isVisible());
        bench.sensor->setEeprom(2, 0x40);
        QVERIFY(bench.form().bbReadClick());
        QVERIFY(bench.widget("gbTemp")->isVisible());
    }
};

QTEST_MAIN(TestReadAll)
#include "test_readall.moc"
