// The switching-level window, the plausibility checks and the Config bits.
#include <QTest>

#include "core/params/ParamLogic.h"

// Each slot with a matching _data slot runs once per row, with QFETCH reading that row's columns
// by name. The functions under test are called without an object, so the tests share no state.
class TestParamLogic : public QObject {
    Q_OBJECT
private slots:
    void levelBounds_data()
    {
        QTest::addColumn<int>("hyst");
        QTest::addColumn<int>("ref0");
        QTest::addColumn<int>("ref1");
        QTest::addColumn<int>("low");
        QTest::addColumn<int>("high");
        QTest::addColumn<int>("newLow");
        QTest::addColumn<int>("newHigh");
        QTest::addColumn<int>("settledLow");
        QTest::addColumn<int>("settledHigh");
        // Expected bounds follow low = ref0 + hyst/2 and high = ref1 - hyst/2, so 20 + 10 = 30 and
        // 200 - 10 = 190. Hyst 250 over 0..255 leaves 125..130.
        QTest::newRow("ref 20/200 hyst 20") << 20 << 20 << 200 << 0 << 254 << 30 << 190 << 30 << 190;
        QTest::newRow("hyst 250 full range") << 250 << 0 << 255 << 0 << 254 << 125 << 130 << 125 << 130;
        QTest::newRow("odd hyst 11 gives h 5") << 11 << 0 << 255 << 0 << 254 << 5 << 250 << 5 << 250;
        // New low 160 lies above the high in force (100): not applied; the new high 140 is. The
        // window 160..140 would be empty, so the low never follows.
        QTest::newRow("an empty window is never taken") << 20 << 150 << 150 << 0 << 100 << 0 << 140 << 0 << 140;
        // New low 30 applies; new high 20 would fall below it and is never applied.
        QTest::newRow("high below the low kept") << 20 << 20 << 30 << 0 << 254 << 30 << 254 << 30 << 254;
        // A window wholly beside the current one: two steps to get there.
        QTest::newRow("beside the current window") << 20 << 200 << 240 << 0 << 100 << 0 << 230 << 210 << 230;
    }
    void levelBounds()
    {
        QFETCH(int, hyst);
        QFETCH(int, ref0);
        QFETCH(int, ref1);
        QFETCH(int, low);
        QFETCH(int, high);
        QFETCH(int, newLow);
        QFETCH(int, newHigh);
        QFETCH(int, settledLow);
        QFETCH(int, settledHigh);
        // The beside row targets 210..230. One step keeps low 0, because 210 would pass the high
        // of 100 in force, and moves high to 230. Only the settled call also reaches low 210.
        const LevelBounds next = nextLevelBounds(hyst, ref0, ref1, {low, high});
        QCOMPARE(next.low, newLow);
        QCOMPARE(next.high, newHigh);
        const LevelBounds settled = settledLevelBounds(hyst, ref0, ref1, {low, high});
        QCOMPARE(settled.low, settledLow);
        QCOMPARE(settled.high, settledHigh);
        // Settled bounds do not move any more.
        const LevelBounds again = nextLevelBounds(hyst, ref0, ref1, settled);
        QCOMPARE(again.low, settled.low);
        QCOMPARE(again.high, settled.high);
    }

    void midpoint_data()
    {
        QTest::addColumn<int>("levelMin");
        QTest::addColumn<int>("levelMax");
        QTest::addColumn<int>("mid");
        // The halved sum drops its fraction, so 90/101 gives 95.
        QTest::newRow("90/110") << 90 << 110 << 100;
        QTest::newRow("odd 90/101") << 90 << 101 << 95;
        QTest::newRow("equal") << 50 << 50 << 50;
        // Swapped levels: -11 >> 1 is -6, not -5.
        QTest::newRow("swapped rounds down") << 101 << 90 << 95;
        // Both swapped rows agree with levelMin + ((levelMax - levelMin) >> 1): 101 + (-11 >> 1) =
        // 95 and 110 + (-20 >> 1) = 100. Order then does not change the result.
        QTest::newRow("swapped even") << 110 << 90 << 100;
    }
    void midpoint()
    {
        QFETCH(int, levelMin);
        QFETCH(int, levelMax);
        QFETCH(int, mid);
        QCOMPARE(levelMidpoint(levelMin, levelMax), mid);
    }

    void compareLimit_data()
    {
        QTest::addColumn<int>("setting");
        QTest::addColumn<int>("limit");
        // Settings 0 to 3 share the limit 1; from 4 upward the limit is the setting minus one.
        for (int s = 0; s <= 3; ++s)
            QTest::addRow("%d", s) << s << 1;
        QTest::newRow("4") << 4 << 3;
        QTest::newRow("5") << 5 << 4;
        QTest::newRow("19") << 19 << 18;
    }
    void compareLimit()
    {
        QFETCH(int, setting);
        QFETCH(int, limit);
        QCOMPARE(compareCountLimit(setting), limit);
    }

    void compareCount_data()
    {
        QTest::addColumn<int>("on");
        QTest::addColumn<int>("off");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("ok");
        // The rows agree with count passing only up to compareCountLimit of the shorter of pulse
        // and pause. For 5/3 that is limit 1, so 2 fails; for 5/5 it is 4, so 5 fails.
        QTest::newRow("pulse 5 pause 3 count 2") << 5 << 3 << 2 << false;
        QTest::newRow("pulse 5 pause 3 count 1") << 5 << 3 << 1 << true;
        QTest::newRow("pulse 3 pause 5 count 2") << 3 << 5 << 2 << false;
        QTest::newRow("pulse 5 pause 5 count 4") << 5 << 5 << 4 << true;
        QTest::newRow("pulse 5 pause 5 count 5") << 5 << 5 << 5 << false;
        QTest::newRow("pulse 19 pause 19 count 10") << 19 << 19 << 10 << true;
    }
    void compareCount()
    {
        QFETCH(int, on);
        QFETCH(int, off);
        QFETCH(int, count);
        QFETCH(bool, ok);
        QCOMPARE(compareCountOk(on, off, count), ok);
    }

    void frequencyWarning_data()
    {
        QTest::addColumn<int>("minTime");
        QTest::addColumn<bool>("tempKomp");
        QTest::addColumn<int>("on");
        QTest::addColumn<int>("off");
        QTest::addColumn<bool>("warn");
        // With minTime 0 and no temperature compensation, a warning comes when pulse plus pause is
        // below 10: 9 and 1 warn, 10 does not. A nonzero minTime or tempKomp alone silences 5 + 4.
        QTest::newRow("5+4 warns") << 0 << false << 5 << 4 << true;
        QTest::newRow("5+5 sum 10 quiet") << 0 << false << 5 << 5 << false;
        QTest::newRow("0+1 warns") << 0 << false << 0 << 1 << true;
        QTest::newRow("min time set") << 1 << false << 5 << 4 << false;
        QTest::newRow("temperature compensation") << 0 << true << 5 << 4 << false;
    }
    void frequencyWarning()
    {
        QFETCH(int, minTime);
        QFETCH(bool, tempKomp);
        QFETCH(int, on);
        QFETCH(int, off);
        QFETCH(bool, warn);
        QCOMPARE(outputFrequencyWarning(minTime, tempKomp, on, off), warn);
    }

    void config_data()
    {
        QTest::addColumn<int>("output");
        QTest::addColumn<bool>("fa");
        QTest::addColumn<bool>("tempKomp");
        QTest::addColumn<int>("config");
        // Expected bytes put the output in bit 0, tempKomp in 0x40 and fa in 0x80, so NC with both
        // flags is 0xC1.
        QTest::newRow("NO") << 0 << false << false << 0x00;
        QTest::newRow("NC") << 1 << false << false << 0x01;
        QTest::newRow("NC FA TK") << 1 << true << true << 0xC1;
        QTest::newRow("NO TK") << 0 << false << true << 0x40;
        QTest::newRow("none selected as NO") << -1 << true << false << 0x80;
    }
    void config()
    {
        QFETCH(int, output);
        QFETCH(bool, fa);
        QFETCH(bool, tempKomp);
        QFETCH(int, config);
        QCOMPARE(int(encodeConfig(output, fa, tempKomp)), config);
        // Decoding yields only index 0 or 1, and -1 encodes with bit 0 clear. So -1 and 0 both
        // read back as 0, hence output > 0 ? 1 : 0.
        QCOMPARE(configOutputIndex(uint8_t(config)), output > 0 ? 1 : 0);
        QCOMPARE(configFA(uint8_t(config)), fa);
        QCOMPARE(configTempKomp(uint8_t(config)), tempKomp);
    }

    void configDecodeOutputBits()
    {
        // Bit 1, with or without bit 0, also decodes as output 1.
        QCOMPARE(configOutputIndex(0x02), 1);
        QCOMPARE(configOutputIndex(0x03), 1);
        QCOMPARE(configOutputIndex(0x3C), 0); // bits 2..5 say nothing about the output
        QCOMPARE(int(clampCycle(7)), 2);
        QCOMPARE(int(clampCycle(1)), 1);
    }
};

// QTEST_APPLESS_MAIN builds main without a QApplication. The moc include supplies the meta-object
// code that Q_OBJECT in this .cpp needs for its slots to be found.
QTEST_APPLESS_MAIN(TestParamLogic)
#include "test_paramlogic.moc"
