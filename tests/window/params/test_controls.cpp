// The parameter controls as SetFormA fills them: display texts, the level window, checks, presets.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QtTest>

#include "window/app/Colours.h"
#include "window/app/RadioGroup.h"
#include "window/params/UpDown.h"
#include "support/Bench.h"

namespace {
// Stores the 12-byte set in the form's data before calling SetFormA(0), so the controls are filled
// from this set rather than the one already held.
void load(Bench& bench, std::array<uint8_t, 12> params)
{
    bench.form().data().setup = params;
    bench.form().SetFormA(0);
}
} // namespace

// Each test starts its own Bench, so no control state carries over from one test to the next.
class TestControls : public QObject {
    Q_OBJECT
private slots:
    // The index is the byte of the set that the row overwrites. The rows show clamping before
    // display: pulse 40 shows the same 101us as 19. A pause of 0 is raised to 1, and 6 + 5·1 gives
    // 11us. An offset of 60 is lowered to 50, and a compare count of 0 is raised to 1.
    void displayTexts_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("text");
        QTest::newRow("pulse 5") << 0 << 5 << "edFrequenzOn" << "31us";
        QTest::newRow("pulse 0") << 0 << 0 << "edFrequenzOn" << "6us";
        QTest::newRow("pulse 19") << 0 << 19 << "edFrequenzOn" << "101us";
        QTest::newRow("pulse above range") << 0 << 40 << "edFrequenzOn" << "101us";
        QTest::newRow("pause 0 clamps to 1") << 1 << 0 << "edFrequenzOff" << "11us";
        QTest::newRow("delay 255") << 3 << 255 << "edDelay" << "1275ms";
        QTest::newRow("min time 0") << 11 << 0 << "edMinTime" << "Aus";
        QTest::newRow("min time 50") << 11 << 50 << "edMinTime" << "250ms";
        QTest::newRow("offset 60 clamps to 50") << 8 << 60 << "edOffset" << "50";
        QTest::newRow("compare count 0 clamps to 1") << 10 << 0 << "edCompareCount" << "1";
    }
    void displayTexts()
    {
        QFETCH(int, index);
        QFETCH(int, value);
        QFETCH(QString, edit);
        QFETCH(QString, text);
        Bench bench;
        bench.start();
        // A base set whose other bytes stay valid, so that only the row's byte can change the text
        // checked.
        std::array<uint8_t, 12> p{5, 5, 0x40, 10, 20, 200, 90, 110, 10, 1, 2, 10};
        p[size_t(index)] = uint8_t(value);
        load(bench, p);
        QCOMPARE(bench.w<QLineEdit>(edit.toLatin1().constData())->text(), text);
    }

    void startUpTranslatesTheOffText()
    {
        // At start-up the minimum time of 0 shows "Aus", which the form translation turns into "Off";
        // the same value chosen later shows "Aus".
        Bench bench;
        bench.start();
        QCOMPARE(bench.w<QLineEdit>("edMinTime")->text(), QStringLiteral("Off"));
        bench.form().B0Click();
        QCOMPARE(bench.w<QLineEdit>("edMinTime")->text(), QStringLiteral("Aus"));
    }

    // With byte 2 at 0x82, the output group sits on item 1 and cbFA is ticked. cbTempKomp stays
    // clear because bit 0x40 is not set. A cycle byte of 7 selects "3 Cycles".
    void configBitsAndCycle()
    {
        Bench bench;
        bench.start();
        load(bench, {5, 5, 0x82, 0, 0, 255, 0, 0, 0, 7, 1, 0});
        QCOMPARE(bench.w<RadioGroup>("rgAusgang")->itemIndex(), 1);
        QVERIFY(bench.w<QCheckBox>("cbFA")->isChecked());
        QVERIFY(!bench.w<QCheckBox>("cbTempKomp")->isChecked());
        QCOMPARE(bench.w<QComboBox>("cbZyklen")->currentText(), QStringLiteral("3 Cycles"));
        // The load already rewrites the cycle byte from 7 to 2, the value that matches the chosen
        // entry.
        QCOMPARE(int(bench.form().data().setup[9]), 2);
        bench.form().set_var(0);
        QCOMPARE(int(bench.form().data().setup[2]), 0x81); // bits 2..5 and the NC value beyond 1 are not kept
    }

    // The bar bounds are ref0 + h and ref1 - h, where h is half of levelMax - levelMin rounded
    // down. For hysteresis 11, h is 5: the bar runs 25..195 and the labels show 90 and 100, so the
    // odd step is lost at the top. For hysteresis 250 on 0..255, the bar is 125..130.
    void levelWindow_data()
    {
        QTest::addColumn<int>("ref0");
        QTest::addColumn<int>("ref1");
        QTest::addColumn<int>("levelMin");
        QTest::addColumn<int>("levelMax");
        QTest::addColumn<int>("barMin");
        QTest::addColumn<int>("barMax");
        QTest::addColumn<QString>("shownMin");
        QTest::addColumn<QString>("shownMax");
        QTest::newRow("20..200, levels 90/110") << 20 << 200 << 90 << 110 << 30 << 190 << "90" << "110";
        QTest::newRow("odd hysteresis 11") << 20 << 200 << 90 << 101 << 25 << 195 << "90" << "100";
        QTest::newRow("hysteresis 250") << 0 << 255 << 0 << 250 << 125 << 130 << "0" << "250";
    }
    void levelWindow()
    {
        QFETCH(int, ref0);
        QFETCH(int, ref1);
        QFETCH(int, levelMin);
        QFETCH(int, levelMax);
        QFETCH(int, barMin);
        QFETCH(int, barMax);
        QFETCH(QString, shownMin);
        QFETCH(QString, shownMax);
        Bench bench;
        bench.start();
        load(bench, {5, 5, 0, 0, uint8_t(ref0), uint8_t(ref1), uint8_t(levelMin), uint8_t(levelMax), 0, 0, 1, 0});
        auto* bar = bench.w<QSlider>("tbLevel");
        QCOMPARE(bar->minimum(), barMin);
        QCOMPARE(bar->maximum(), barMax);
        QCOMPARE(bench.w<QLabel>("lblMin")->text(), shownMin);
        QCOMPARE(bench.w<QLabel>("lblMax")->text(), shownMax);
        // The hysteresis edit shows the full difference, 11 in the odd row, even though the labels
        // span only 2h.
        QCOMPARE(bench.w<QLineEdit>("edHysterese")->text(), QString::number(levelMax - levelMin));
    }

    void readLevelsAreShownAndSentBackUnchanged_data()
    {
        QTest::addColumn<int>("ref0");
        QTest::addColumn<int>("ref1");
        QTest::addColumn<int>("levelMin");
        QTest::addColumn<int>("levelMax");
        QTest::newRow("60..180, 100/140") << 60 << 180 << 100 << 140;
        QTest::newRow("20..200, 90/110") << 20 << 200 << 90 << 110;
        QTest::newRow("0..255, 10/30") << 0 << 255 << 10 << 30;
    }
    void readLevelsAreShownAndSentBackUnchanged()
    {
        // Whatever bounds the level bar had before, a load shows the levels it was given.
        QFETCH(int, ref0);
        QFETCH(int, ref1);
        QFETCH(int, levelMin);
        QFETCH(int, levelMax);
        Bench bench;
        bench.start();
        // The second round starts after another set has moved the bar bounds, so it shows whether
        // the earlier bounds leak into the new load.
        for (int round = 0; round < 2; ++round) {
            load(bench, {5, 5, 0, 0, uint8_t(ref0), uint8_t(ref1), uint8_t(levelMin), uint8_t(levelMax), 0, 0, 1, 0});
            QCOMPARE(bench.w<QLabel>("lblMin")->text(), QString::number(levelMin));
            QCOMPARE(bench.w<QLabel>("lblMax")->text(), QString::number(levelMax));
            // set_var writes the controls back into the set. The levels must come out exactly as
            // they were loaded.
            bench.form().set_var(0);
            QCOMPARE(int(bench.form().data().setup[6]), levelMin);
            QCOMPARE(int(bench.form().data().setup[7]), levelMax);
            load(bench, {5, 5, 0, 0, 40, 120, 60, 80, 0, 0, 1, 0}); // another sensor in between
        }
    }

    void levelBarIsReadUpsideDown()
    {
        Bench bench;
        bench.start();
        load(bench, {5, 5, 0, 0, 20, 200, 90, 110, 0, 0, 1, 0});
        auto* bar = bench.w<QSlider>("tbLevel");
        // Level value 100 sits at raw position 190 + 30 - 100; one step up the bar raises both levels.
        QCOMPARE(bar->value(), 120);
        // Raw position 110 gives level 30 + 190 - 110 = 110, so the labels become 100 and 120.
        bar->setValue(110);
        QCOMPARE(bench.w<QLabel>("lblMin")->text(), QStringLiteral("100"));
        QCOMPARE(bench.w<QLabel>("lblMax")->text(), QStringLiteral("120"));
        bench.form().set_var(0);
        QCOMPARE(int(bench.form().data().setup[6]), 100);
        QCOMPARE(int(bench.form().data().setup[7]), 120);
    }

    void compareCountCheck()
    {
        Bench bench;
        bench.start();
        // Clears the log so the warning count below counts only this load.
        bench.form().clearLog();
        // Pulse 5 (limit 4) and pause 3 (limit 1): a compare count of 2 is too many.
        load(bench, {5, 3, 0x40, 0, 0, 255, 0, 10, 0, 0, 2, 0});
        const QString warning = QStringLiteral("Too many points of evaluation with selected frequency!!!");
        QCOMPARE(backgroundOf(bench.widget("edCompareCount")), winColour(kColourRed));
        // Exactly one warning: the load must not report the same fault twice.
        QCOMPARE(bench.log().count(warning), 1);
        // Back to 1: normal colour, no message.
        bench.w<UpDown>("udCompareCount")->stepDown();
        QVERIFY(backgroundOf(bench.widget("edCompareCount")) != winColour(kColourRed));
        QCOMPARE(bench.log().count(warning), 1);
        // Changing the pulse does not run the check: the colour stays until the next click.
        bench.w<UpDown>("udCompareCount")->setPosition(3);
        bench.w<UpDown>("udFrequenzOn")->stepDown(); // 5 -> 4
        bench.w<UpDown>("udFrequenzOn")->stepDown(); // 4 -> 3
        QVERIFY(backgroundOf(bench.widget("edCompareCount")) != winColour(kColourRed));
    }

    // With no minimum time and no temperature compensation, pulse 5 with pause 4 warns and pulse 5
    // with pause 5 does not. A minimum time of 10 or bit 0x40 set suppresses the warning for the
    // same 5 + 4.
    void outputFrequencyCheck_data()
    {
        QTest::addColumn<int>("pulse");
        QTest::addColumn<int>("pause");
        QTest::addColumn<int>("minTime");
        QTest::addColumn<bool>("tempKomp");
        QTest::addColumn<bool>("warned");
        QTest::newRow("5+4") << 5 << 4 << 0 << false << true;
        QTest::newRow("5+5") << 5 << 5 << 0 << false << false;
        QTest::newRow("5+4 with min time") << 5 << 4 << 10 << false << false;
        QTest::newRow("5+4 with compensation") << 5 << 4 << 0 << true << false;
    }
    void outputFrequencyCheck()
    {
        QFETCH(int, pulse);
        QFETCH(int, pause);
        QFETCH(int, minTime);
        QFETCH(bool, tempKomp);
        QFETCH(bool, warned);
        Bench bench;
        bench.start();
        // The loaded set has pulse and pause at 19, and the log is cleared after the load, so only
        // the step below can produce the warning.
        load(bench, {19, 19, uint8_t(tempKomp ? 0x40 : 0), 0, 0, 255, 0, 10, 0, 0, 1, uint8_t(minTime)});
        bench.form().clearLog();
        bench.w<UpDown>("udFrequenzOn")->setPosition(pulse);
        // Set one above the wanted pause so that the single step down lands on it.
        bench.w<UpDown>("udFrequenzOff")->setPosition(pause + 1);
        bench.w<UpDown>("udFrequenzOff")->stepDown(); // a user click runs the check
        QCOMPARE(bench.log().contains(QStringLiteral("To high frequency for output drivers!!!")), warned);
    }

    void minimumTimePresets_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("shown");
        QTest::newRow("B0") << "B0" << 0 << "Aus";
        QTest::newRow("b50") << "b50" << 10 << "50ms";
        QTest::newRow("b100") << "b100" << 20 << "100ms";
        QTest::newRow("b250") << "b250" << 50 << "250ms";
        QTest::newRow("b500") << "b500" << 100 << "500ms";
    }
    void minimumTimePresets()
    {
        QFETCH(QString, button);
        QFETCH(int, position);
        QFETCH(QString, shown);
        Bench bench;
        bench.start();
        // Starts from 77 so that every preset, B0 included, must move the position.
        bench.w<UpDown>("udMinTime")->setPosition(77);
        bench.w<QPushButton>(button.toLatin1().constData())->click();
        QCOMPARE(bench.w<UpDown>("udMinTime")->position(), position);
        QCOMPARE(bench.w<QLineEdit>("edMinTime")->text(), shown);
    }

    // The reference up-downs write bytes 4 and 5 of the set as they step, without a set_var. 200
    // becomes 201, and 20 becomes 19 and is shown in its edit.
    void referenceUpDownsKeepTheParameterSetInStep()
    {
        Bench bench;
        bench.start();
        load(bench, {5, 5, 0, 0, 20, 200, 90, 110, 0, 0, 1, 0});
        bench.w<UpDown>("udRef1")->stepUp();
        QCOMPARE(int(bench.form().data().setup[5]), 201);
        bench.w<UpDown>("udRef0")->stepDown();
        QCOMPARE(int(bench.form().data().setup[4]), 19);
        QCOMPARE(bench.w<QLineEdit>("edRef0")->text(), QStringLiteral("19"));
    }

    // Text typed into the offset edit is clamped to 0..50 when editing finishes. Text that is not
    // a number gives 0, and the edit is rewritten with the clamped value.
    void typedTextIsKeptInRange()
    {
        Bench bench;
        bench.start();
        auto* ud = bench.w<UpDown>("udOffset");
        auto* ed = bench.w<QLineEdit>("edOffset");
        ed->setReadOnly(false);
        for (const auto& [typed, expected] : {std::pair{"17", 17}, {"999", 50}, {"-4", 0}, {"abc", 0}}) {
            ed->setText(QString::fromLatin1(typed));
            // setText alone does not emit editingFinished, so the signal is raised by hand as if
            // typing had ended.
            emit ed->editingFinished();
            QCOMPARE(ud->position(), expected);
            QCOMPARE(ed->text(), QString::number(expected));
        }
    }
};

// Uses the full test main with an application object, since these tests build real widgets.
QTEST_MAIN(TestControls)
#include "test_controls.moc"
