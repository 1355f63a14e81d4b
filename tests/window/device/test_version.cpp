// The Version button: request, reply cases, labels and the model's groups.
#include <QLabel>
#include <QtTest>

#include "support/Bench.h"

class TestVersion : public QObject {
    Q_OBJECT
private slots:
    void replies_data()
    {
        QTest::addColumn<int>("fw");
        QTest::addColumn<int>("hwId");
        QTest::addColumn<int>("mgr");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("wver");
        QTest::addColumn<bool>("levels");
        QTest::addColumn<QString>("judgement");
        // fw 23 shows as V2.3 and manager byte 17 as V1.7x; only this row is judged compatible and
        // keeps the level groups hidden.
        QTest::newRow("23 7 17") << 23 << 7 << 17 << "V2.3" << "V1.7x" << false
                                 << "Manager software V1.70 is compatible";
        QTest::newRow("23 40 18") << 23 << 40 << 18 << "V2.3" << "V1.8x" << true
                                  << "Wrong manager software version, needs V1.8x!!!";
        // A three-digit manager byte keeps all but its last digit before the point: 123 becomes
        // V12.3x.
        QTest::newRow("5 0 123") << 5 << 0 << 123 << "V0.5" << "V12.3x" << true
                                 << "Wrong manager software version, needs V12.3x!!!";
    }
    void replies()
    {
        QFETCH(int, fw);
        QFETCH(int, hwId);
        QFETCH(int, mgr);
        QFETCH(QString, version);
        QFETCH(QString, wver);
        QFETCH(bool, levels);
        QFETCH(QString, judgement);
        // The window is shown because isVisible on the level groups can only be true for a shown
        // window.
        Bench bench({.withAdapter = true, .configurationMode = true, .show = true});
        bench.sensor->setIdentification(uint8_t(fw), uint8_t(hwId), uint8_t(mgr));
        bench.start();
        bench.selectAdapter();
        bench.form().bbReadVersionClick();
        QCOMPARE(bench.w<QLabel>("lblVersion")->text(), version);
        QCOMPARE(bench.w<QLabel>("lblWVer")->text(), wver);
        QCOMPARE(bench.widget("gbPegel")->isVisible(), levels);
        QCOMPARE(bench.widget("gbLevel")->isVisible(), levels);
        QCOMPARE(bench.widget("rgAusgang")->isEnabled(), levels);
        // The device line splits fw into tens and units: 23 gives Device V2.3, and 5 gives Device
        // V0.5.
        QCOMPARE(bench.log(), (QStringList{QStringLiteral("Device V%1.%2").arg(fw / 10).arg(fw % 10), judgement}));
        // The hardware label is checked only from 38 up, which in these rows means only hwId 40.
        if (hwId >= 38)
            QCOMPARE(bench.w<QLabel>("lblHWID")->text(), QString::number(hwId));
        QVERIFY(bench.widget("bbReadVersion")->isEnabled());
        QVERIFY(bench.services.beeps.empty());
    }

    void wrongCheckByteBeeps()
    {
        Bench bench;
        bench.start();
        bench.selectAdapter();
        // Preset so the test can see that a failed check leaves the remembered hardware ID at 9.
        bench.form().data().rememberedHwId = 9;
        // The sensor answers 23 7 17 48: the check byte is one off.
        bench.sensor->setIdentification(23, 7, 17);
        // Puts the check byte of the reply one off, so the window must reject the whole reply.
        bench.sensor->setFault(sim::Fault::BadVersionCheck);
        bench.form().clearLog();
        bench.form().bbReadVersionClick();
        QCOMPARE(bench.log(), (QStringList{QString(71, QLatin1Char('-')), "ERROR IN THE DATA TRANSFER!!!"}));
        QCOMPARE(bench.w<QLabel>("lblVersion")->text(), QStringLiteral("V?.?"));
        QCOMPARE(bench.w<QLabel>("lblHWID")->text(), QStringLiteral("HW?"));
        QCOMPARE(bench.w<QLabel>("lblWVer")->text(), QStringLiteral("V?.?"));
        // A bad check byte gives exactly one exclamation beep, whereas a short reply stays silent.
        QCOMPARE(bench.services.beeps, std::vector<unsigned>{kBeepExclamation});
        QCOMPARE(bench.form().data().rememberedHwId, 9);
    }

    void shortReplyDoesNotBeep()
    {
        Bench bench({.withAdapter = true, .configurationMode = false, .show = false});
        bench.start();
        bench.selectAdapter();
        // A marker text that a short reply must leave untouched while the version labels reset.
        bench.w<QLabel>("lblHWID")->setText(QStringLiteral("GL-7"));
        bench.form().clearLog();
        bench.form().bbReadVersionClick();
        QCOMPARE(bench.log(), (QStringList{QString(71, QLatin1Char('-')), "No or wrong answer of the device!!!"}));
        QCOMPARE(bench.w<QLabel>("lblVersion")->text(), QStringLiteral("V?.?"));
        QCOMPARE(bench.w<QLabel>("lblWVer")->text(), QStringLiteral("V?.?"));
        QCOMPARE(bench.w<QLabel>("lblHWID")->text(), QStringLiteral("GL-7"));
        QVERIFY(bench.services.beeps.empty());
        QVERIFY(bench.widget("bbReadVersion")->isEnabled());
    }

    void withoutAdapterTheButtonStaysDisabled()
    {
        Bench bench({.withAdapter = false, .configurationMode = true, .show = false});
        bench.start();
        // Forced on so the test shows that the click itself disables the button when no adapter is
        // present.
        bench.widget("bbReadVersion")->setEnabled(true);
        bench.form().bbReadVersionClick();
        QVERIFY(!bench.widget("bbReadVersion")->isEnabled());
    }
};

QTEST_MAIN(TestVersion)
#include "test_version.moc"
