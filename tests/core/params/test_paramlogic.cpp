// Unit texts, the switching-level window, the plausibility checks and the Config bits.
#include <QTest>

#include "core/params/ParamLogic.h"

class TestParamLogic : public QObject {
    Q_OBJECT
private slots:
    void texts_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("text");
        QTest::newRow("pulse 5") << "pulse" << 5 << "31us";
        QTest::newRow("pulse 0") << "pulse" << 0 << "6us";
        QTest::newRow("pulse 19") << "pulse" << 19 << "101us";
        QTest::newRow("delay 0") << "delay" << 0 << "0ms";
        QTest::newRow("delay 5") << "delay" << 5 << "25ms";
        QTest::newRow("delay 255") << "delay" << 255 << "1275ms";
        QTest::newRow("min time 0") << "min" << 0 << "Aus";
        QTest::newRow("min time 50") << "min" << 50 << "250ms";
        QTest::newRow("min time 200") << "min" << 200 << "1000ms";
    }
    void texts()
    {
        QFETCH(QString, kind);
        QFETCH(int, n);
        QFETCH(QString, text);
        const QString got = kind == "pulse" ? pulsePauseText(n) : kind == "delay" ? delayText(n) : minTimeText(n);
        QCOMPARE(got, text);
    }

    void levelWindow_data()
    {
        QTest::addColumn<int>("hyst");
        QTest::addColumn<int>("ref0");
        QTest::addColumn<int>("ref1");
        QTest::addColumn<int>("curMin");
        QTest::addColumn<int>("curMax");
        QTest::addColumn<int>("curPos");
        QTest::addColumn<int>("newMin");
        QTest::addColumn<int>("newMax");
        QTest::addColumn<int>("newPos");
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("lblMin");
        QTest::addColumn<int>("lblMax");
        // Level 100 in 30..190 sits at position 190 + 30 - 100 = 120.
        QTest::newRow("ref 20/200 hyst 20") << 20 << 20 << 200 << 0 << 254 << 120
                                            << 30 << 190 << 120 << 100 << 90 << 110;
        QTest::newRow("hyst 250 full range") << 250 << 0 << 255 << 0 << 254 << 10
                                             << 125 << 130 << 125 << 130 << 5 << 255;
        QTest::newRow("odd hyst 11 gives h 5") << 11 << 0 << 255 << 0 << 254 << 127
                                               << 5 << 250 << 127 << 128 << 123 << 133;
        QTest::newRow("position pulled up to min") << 20 << 20 << 200 << 0 << 254 << 5
                                                   << 30 << 190 << 30 << 190 << 180 << 200;
        QTest::newRow("position pulled down to max") << 20 << 20 << 200 << 0 << 254 << 250
                                                     << 30 << 190 << 190 << 30 << 20 << 40;
        // New min 160 lies above the max in force (100): it stays 0; the new max 140 applies.
        QTest::newRow("lower bound above upper kept") << 20 << 150 << 150 << 0 << 100 << 50
                                                      << 0 << 140 << 50 << 90 << 80 << 100;
        // New min 30 applies; new max 20 would fall below it and is not applied.
        QTest::newRow("upper bound below lower kept") << 20 << 20 << 30 << 0 << 254 << 100
                                                      << 30 << 254 << 100 << 184 << 174 << 194;
    }
    void levelWindow()
    {
        QFETCH(int, hyst);
        QFETCH(int, ref0);
        QFETCH(int, ref1);
        QFETCH(int, curMin);
        QFETCH(int, curMax);
        QFETCH(int, curPos);
        QFETCH(int, newMin);
        QFETCH(int, newMax);
        QFETCH(int, newPos);
        QFETCH(int, level);
        QFETCH(int, lblMin);
        QFETCH(int, lblMax);
        const LevelWindow w = computeLevelWindow(hyst, ref0, ref1, {curMin, curMax, curPos});
        QCOMPARE(w.bar.min, newMin);
        QCOMPARE(w.bar.max, newMax);
        QVERIFY(w.bar.min <= w.bar.max);
        QCOMPARE(w.bar.position, newPos);
        QCOMPARE(w.positionMoved, newPos != curPos);
        QCOMPARE(w.level, level);
        QCOMPARE(w.lblMin, lblMin);
        QCOMPARE(w.lblMax, lblMax);
        QCOMPARE(w.lblMax - w.lblMin, 2 * w.h);
    }

    void levelRoundTrip()
    {
        const TrackBarState bar{30, 190, 0};
        for (int v = 30; v <= 190; ++v) {
            TrackBarState b = bar;
            b.position = positionForLevel(b, v);
            QCOMPARE(levelFromPosition(b), v);
        }
    }

    void midpoint_data()
    {
        QTest::addColumn<int>("levelMin");
        QTest::addColumn<int>("levelMax");
        QTest::addColumn<int>("mid");
        QTest::newRow("90/110") << 90 << 110 << 100;
        QTest::newRow("odd 90/101") << 90 << 101 << 95;
        QTest::newRow("equal") << 50 << 50 << 50;
        // Swapped levels: -11 >> 1 is -6, not -5.
        QTest::newRow("swapped rounds down") << 101 << 90 << 95;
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

    void presets()
    {
        const struct {
            const char* button;
            int position;
            const char* shown;
        } expected[] = {{"B0", 0, "Aus"}, {"b50", 10, "50ms"}, {"b100", 20, "100ms"},
                        {"b250", 50, "250ms"}, {"b500", 100, "500ms"}};
        QCOMPARE(kMinTimePresetCount, 5);
        for (int i = 0; i < kMinTimePresetCount; ++i) {
            QCOMPARE(kMinTimePresets[i].button, expected[i].button);
            QCOMPARE(kMinTimePresets[i].position, expected[i].position);
            QCOMPARE(minTimeText(kMinTimePresets[i].position), QString::fromLatin1(expected[i].shown));
        }
    }

    void config_data()
    {
        QTest::addColumn<int>("output");
        QTest::addColumn<bool>("fa");
        QTest::addColumn<bool>("tempKomp");
        QTest::addColumn<int>("config");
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
        QCOMPARE(configOutputIndex(uint8_t(config)), output > 0 ? 1 : 0);
        QCOMPARE(configFA(uint8_t(config)), fa);
        QCOMPARE(configTempKomp(uint8_t(config)), tempKomp);
    }

    void configDecodeOutputBits()
    {
        QCOMPARE(configOutputIndex(0x02), 1);
        QCOMPARE(configOutputIndex(0x03), 1);
        QCOMPARE(configOutputIndex(0x3C), 0); // bits 2..5 say nothing about the output
        QCOMPARE(int(clampCycle(7)), 2);
        QCOMPARE(int(clampCycle(1)), 1);
        QCOMPARE(captionNumber(QStringLiteral("Min")), 0);
        QCOMPARE(captionNumber(QStringLiteral("110")), 110);
    }
};

QTEST_APPLESS_MAIN(TestParamLogic)
#include "test_paramlogic.moc"
