// What the parameter controls show (unit texts, the minimum-time presets) and the level track bar
// read upside down within the switching-level window.
#include <QTest>

#include "window/params/ControlTexts.h"
#include "window/params/LevelBar.h"

class TestControlLogic : public QObject {
    Q_OBJECT
private slots:
    // Each row names a text function by kind, its raw step and the text it must give. By the rows,
    // a pulse step n reads 6 + 5n us (5 gives 31us). A delay step reads 5n ms (255 gives 1275ms).
    // A minimum-time step also reads 5n ms, except that 0 reads "Aus".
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
        // Any kind other than "pulse" or "delay" goes to minTimeText, so a misspelt kind in a row
        // would be tested as a minimum time.
        const QString got = kind == "pulse" ? pulsePauseText(n) : kind == "delay" ? delayText(n) : minTimeText(n);
        QCOMPARE(got, text);
    }

    // The rows show the window as min = ref0 + h and max = ref1 - h, with h half the hysteresis
    // rounded down. The level is min + max - position, and the labels are level ± h. For
    // hysteresis 250 on 0..255, h is 125 and the window is 125..130. Position 10 is pulled up to
    // 125, so the level is 130 and the labels are 5 and 255.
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
        // With hysteresis 11, h is 5, so the window is 5..250. Position 127 gives level 5 + 250 -
        // 127 = 128, with labels 123 and 133.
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
        // Must hold even in the rows where a new bound is refused, as in the last two.
        QVERIFY(w.bar.min <= w.bar.max);
        QCOMPARE(w.bar.position, newPos);
        // The position counts as moved only when clamping changed it, not when the bounds alone
        // changed.
        QCOMPARE(w.positionMoved, newPos != curPos);
        QCOMPARE(w.level, level);
        QCOMPARE(w.lblMin, lblMin);
        QCOMPARE(w.lblMax, lblMax);
        // The labels always span 2h, so an odd hysteresis shows one step less than it holds.
        QCOMPARE(w.lblMax - w.lblMin, 2 * w.h);
    }

    // Every level in the 30..190 window must survive the trip to a position and back. The starting
    // position 0 is overwritten before each check.
    void levelRoundTrip()
    {
        const TrackBarState bar{30, 190, 0};
        for (int v = 30; v <= 190; ++v) {
            TrackBarState b = bar;
            b.position = positionForLevel(b, v);
            QCOMPARE(levelFromPosition(b), v);
        }
    }

    // The table must match kMinTimePresets entry by entry and in order. Each preset position reads
    // back through minTimeText at 5 ms per step, so 10 gives "50ms".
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


    // Label captions are read back as numbers. A caption that is not a number, such as the design
    // text "Min", reads as 0, and surrounding spaces are ignored.
    void levelLabelsReadAsNumbers()
    {
        QCOMPARE(captionNumber(QStringLiteral("Min")), 0); // the design text
        QCOMPARE(captionNumber(QStringLiteral("110")), 110);
        QCOMPARE(captionNumber(QStringLiteral(" 90 ")), 90);
    }
};

// Runs without an application object, since every check here calls plain functions and builds no
// widgets.
QTEST_APPLESS_MAIN(TestControlLogic)
#include "test_controllogic.moc"
