// The console in the message log: mode words typed into Memo1 switch the service modes, store them
// at once and show or hide the controls each mode governs.
#include <QCheckBox>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QSettings>
#include <QtTest>

#include "window/chart/SignalChart.h"
#include "window/params/UpDown.h"
#include "support/Bench.h"

namespace {
// Each of these arrays lists the object names of the widgets one mode hides, shows or locks, and
// the tests look them up through the Bench. The tests store a mode's opposite value before a Bench
// starts. They then type words and a key into Memo1 and read back form.modes(), the settings
// store, the log lines that hold text and the widgets' visibility. Trace words switch run-only
// outputs that are never stored. On the next read, those outputs list the receive buffer or the
// curve into the log. Other slots cover the station lock that lasts until restart and the chart
// pens and 3D view that admin and reference modes reset. They also cover double-click clearing and
// the scroll bar.
const char* const kExpertControls[] = {"bbReadEEprom", "bInfo", "bStoreRef", "cbOriginal", "bbLevel0",
                                       "bbLevel1"};
// The station lock hides these; they stay hidden after the lock is switched off and reappear only
// in a new run.
const char* const kLockHidden[] = {"udFrequenzOn", "udFrequenzOff", "gbUpdate", "bbStoreReferenz",
                                   "udLineReferenz", "edLineReferenz", "udCompareCount", "cbZyklen",
                                   "udDelay"};
// Shown while Admin mode is on and hidden when it goes off.
const char* const kAdminGroups[] = {"gbFrequenz", "gbRef", "gbSetup"};

QSettings* openStore()
{
    // Uses the same organisation and application names as storeWarning in test_confirmation, so
    // values put here are what a Bench start reads; the caller owns the returned object.
    return new QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Velmar"),
                         QStringLiteral("Tarvo"));
}

void put(const QString& name, const QVariant& value)
{
    std::unique_ptr<QSettings> s(openStore());
    s->setValue(name, value);
    // sync flushes the value so other settings objects, such as the form's, see it before the form
    // starts.
    s->sync();
}

// Reads back what the form wrote, e.g. 1 for "Admin" after "vemra yes".
int stored(const QString& name) { return Bench::storedValue(name); }

bool shown(const Bench& bench, const char* name) { return !bench.widget(name)->isHidden(); }

QPlainTextEdit* memo(const Bench& bench) { return bench.w<QPlainTextEdit>("Memo1"); }

// Types the words into the log, then presses Enter as a technician would.
void type(const Bench& bench, const QString& words)
{
    QTest::keyClicks(memo(bench), words);
    QTest::keyClick(memo(bench), Qt::Key_Return);
}

// The log's lines that hold text.
QStringList messages(const Bench& bench)
{
    QStringList out;
    for (const QString& line : bench.log())
        if (!line.trimmed().isEmpty())
            out << line;
    return out;
}

// Starts the window with an empty log.
TForm1& startClean(Bench& bench)
{
    TForm1& form = bench.start();
    // Clearing after start lets a test compare the log with just the messages its own command
    // produced.
    form.clearLog();
    return form;
}

bool modeOf(const TForm1& form, const QString& name)
{
    if (name == QLatin1String("Warning"))
        return form.modes().warning;
    if (name == QLatin1String("Expert"))
        return form.modes().expert;
    if (name == QLatin1String("Admin"))
        return form.modes().admin;
    if (name == QLatin1String("Referenz"))
        return form.modes().reference;
    // Any name not matched above reads the station mode.
    return form.modes().messplatz;
}
} // namespace

class TestConsole : public QObject {
    Q_OBJECT
private slots:
    void eachCommandSwitchesAndStoresItsMode_data()
    {
        QTest::addColumn<QString>("words");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("message");
        QTest::newRow("1 warning off") << "tolvest no" << "Warning" << 0 << "Warning references were deactivated!";
        QTest::newRow("2 warning on") << "tolvest yes" << "Warning" << 1 << "Warning references were activated!";
        QTest::newRow("3 expert on") << "brimel yes" << "Expert" << 1 << "Expert mode was activated!";
        QTest::newRow("4 expert off") << "brimel no" << "Expert" << 0 << "Expert mode was deactivated!";
        QTest::newRow("5 admin on") << "vemra yes" << "Admin" << 1 << "Admin mode was activated!";
        QTest::newRow("6 admin off") << "vemra no" << "Admin" << 0 << "Admin mode was deactivated!";
        QTest::newRow("7 reference on") << "pertolinx yes" << "Referenz" << 1 << "Reference mode was activated!";
        QTest::newRow("8 reference off") << "pertolinx no" << "Referenz" << 0 << "Reference mode was deactivated!";
        QTest::newRow("9 station on") << "skavendor yes" << "Messplatz" << 1 << "Measuring station was activated!";
        QTest::newRow("10 station off")
            << "skavendor no" << "Messplatz" << 0
            << "Measuring station mode was deactivated, program must be start again!";
        // Matching ignores case, and the next row shows it ignores word order too.
        QTest::newRow("upper case") << "VEMRA YES" << "Admin" << 1 << "Admin mode was activated!";
        QTest::newRow("mixed case, words reversed") << "Yes ToLvEsT" << "Warning" << 1
                                                    << "Warning references were activated!";
    }

    void eachCommandSwitchesAndStoresItsMode()
    {
        QFETCH(QString, words);
        QFETCH(QString, name);
        QFETCH(int, value);
        QFETCH(QString, message);
        Bench bench;
        // The opposite value is stored first so both the switch and the write show: for "vemra
        // yes", Admin is stored 0 and reads off at start, then reads on and is stored 1 after
        // Enter.
        put(name, 1 - value);
        TForm1& form = startClean(bench);
        QCOMPARE(modeOf(form, name), value == 0);
        QTest::keyClicks(memo(bench), words);
        // Nothing happens before the key that follows the words.
        QCOMPARE(stored(name), 1 - value);
        QTest::keyClick(memo(bench), Qt::Key_Return);
        QCOMPARE(modeOf(form, name), value != 0);
        QCOMPARE(stored(name), value);
        QCOMPARE(messages(bench), QStringList{message});
    }

    void traceCommandsLastForTheRunOnly_data()
    {
        QTest::addColumn<QString>("words");
        QTest::addColumn<bool>("graph");
        QTest::addColumn<QString>("message");
        QTest::newRow("lumo3") << "lumo3" << false << "Data output 1 was temporarly activated!";
        QTest::newRow("frasp") << "FRASP" << false << "Data output 1 was temporarly activated!";
        QTest::newRow("lumo7") << "lumo7" << true << "Diagram data output was temporarly activated!";
        QTest::newRow("tirpa") << "tirpa" << true << "Diagram data output was temporarly activated!";
    }

    void traceCommandsLastForTheRunOnly()
    {
        QFETCH(QString, words);
        QFETCH(bool, graph);
        QFETCH(QString, message);
        Bench bench;
        TForm1& form = startClean(bench);
        type(bench, words);
        // lumo3 and frasp set only the plain data output; lumo7 and tirpa set only the diagram
        // output.
        QCOMPARE(form.modes().dataOutput1, !graph);
        QCOMPARE(form.modes().graphDataOutput, graph);
        QCOMPARE(messages(bench), QStringList{message});
        std::unique_ptr<QSettings> s(openStore());
        // The store must hold no keys at all, so typing a trace word writes nothing to settings.
        QVERIFY(s->allKeys().isEmpty());
    }

    void wordsInsideLongerWordsCount()
    {
        Bench bench;
        put(QStringLiteral("Expert"), 1);
        TForm1& form = startClean(bench);
        // With Expert stored on, its controls start shown.
        for (const char* name : kExpertControls)
            QVERIFY2(shown(bench, name), name);
        // "nothing" begins with "no", so this pair switches Expert off.
        type(bench, QStringLiteral("brimel nothing"));
        QVERIFY(!form.modes().expert);
        QCOMPARE(stored("Expert"), 0);
        for (const char* name : kExpertControls)
            QVERIFY2(!shown(bench, name), name);
        // Only the first message's start is compared, because the line may carry more text after
        // it.
        QVERIFY(messages(bench).value(0).startsWith(QLatin1String("Expert mode was deactivated!")));
    }

    void expertCommandShowsItsControls()
    {
        Bench bench;
        TForm1& form = startClean(bench);
        type(bench, QStringLiteral("brimel yes"));
        QVERIFY(form.modes().expert);
        for (const char* name : kExpertControls)
            QVERIFY2(shown(bench, name), name);
    }

    void bothAnswersRunOffThenOn()
    {
        Bench bench;
        put(QStringLiteral("Warning"), 0);
        TForm1& form = startClean(bench);
        QVERIFY(!form.modes().warning);
        // Typed with the mode word last, so nothing fires before all three words are there.
        type(bench, QStringLiteral("no yes tolvest"));
        // With both answers present the mode ends on, and the log holds only the activation
        // message.
        QVERIFY(form.modes().warning);
        QCOMPARE(stored("Warning"), 1);
        QCOMPARE(messages(bench), QStringList{QStringLiteral("Warning references were activated!")});
    }

    void wordsInDifferentLinesCount()
    {
        Bench bench;
        TForm1& form = startClean(bench);
        type(bench, QStringLiteral("yes"));
        QVERIFY(!form.modes().admin);
        // "yes" alone changed nothing; "vemra" on a later line completes the pair, so words across
        // lines combine.
        type(bench, QStringLiteral("vemra"));
        QVERIFY(form.modes().admin);
    }

    void programMessageRunsAtTheNextKey()
    {
        Bench bench;
        TForm1& form = startClean(bench);
        // Text the program logs counts like typed text: "VEMRA" and "yes" from two messages form
        // the admin pair.
        form.log(QStringLiteral("Sensor VEMRA"));
        form.log(QStringLiteral("label: yes"));
        QVERIFY(!form.modes().admin);
        // Any key counts, even one that types nothing.
        QTest::keyClick(memo(bench), Qt::Key_Shift);
        QVERIFY(form.modes().admin);
        QCOMPARE(messages(bench), QStringList{QStringLiteral("Admin mode was activated!")});
    }

    void commandRunsOnceBecauseItClearsItsWords()
    {
        Bench bench;
        TForm1& form = startClean(bench);
        type(bench, QStringLiteral("vemra yes"));
        QVERIFY(form.modes().admin);
        // The mode is reset by hand; since another key does not set it again, the command's words
        // are gone from the log.
        form.modes().admin = false;
        QTest::keyClick(memo(bench), Qt::Key_Shift);
        QVERIFY(!form.modes().admin);
    }

    void doubleClickClearsTheLog()
    {
        Bench bench;
        TForm1& form = bench.start();
        form.log(QStringLiteral("something"));
        // A double-click on the viewport empties the log entirely.
        QTest::mouseDClick(memo(bench)->viewport(), Qt::LeftButton);
        QVERIFY(bench.log().isEmpty());
    }

    void stationLockStaysUntilRestart()
    {
        QTemporaryDir dir;
        {
            // The first Bench is destroyed at the closing brace, and the second is built on the
            // same directory to act as a restart.
            Bench bench({}, dir.path());
            TForm1& form = startClean(bench);
            type(bench, QStringLiteral("skavendor yes"));
            QVERIFY(form.modes().messplatz);
            for (const char* name : kLockHidden)
                QVERIFY2(!shown(bench, name), name);
            // These two checkboxes are disabled rather than hidden.
            QVERIFY(!bench.widget("cbFA")->isEnabled());
            QVERIFY(!bench.widget("cbTempKomp")->isEnabled());
            form.clearLog();
            type(bench, QStringLiteral("skavendor no"));
            QVERIFY(!form.modes().messplatz);
            // Switching the lock off stores 0 at once, yet the controls stay locked for the rest
            // of this run.
            QCOMPARE(stored("Messplatz"), 0);
            for (const char* name : kLockHidden)
                QVERIFY2(!shown(bench, name), name);
            QVERIFY(!bench.widget("cbFA")->isEnabled());
            QVERIFY(!bench.widget("cbTempKomp")->isEnabled());
        }
        Bench bench({}, dir.path());
        bench.start();
        // In the new run the stored 0 applies, and every locked control is shown and enabled
        // again.
        for (const char* name : kLockHidden)
            QVERIFY2(shown(bench, name), name);
        QVERIFY(bench.widget("cbFA")->isEnabled());
        QVERIFY(bench.widget("cbTempKomp")->isEnabled());
    }

    void adminCommandsShowAndHideTheServiceGroups_data()
    {
        QTest::addColumn<bool>("view3D");
        QTest::addColumn<bool>("tempKomp");
        QTest::newRow("2D, no compensation") << false << false;
        QTest::newRow("2D, compensation") << false << true;
        QTest::newRow("3D, compensation") << true << true;
    }

    void adminCommandsShowAndHideTheServiceGroups()
    {
        QFETCH(bool, view3D);
        QFETCH(bool, tempKomp);
        Bench bench;
        put(QStringLiteral("View3D"), view3D ? 1 : 0);
        TForm1& form = startClean(bench);
        auto* chart = bench.w<SignalChart>("Chart1");
        bench.w<QCheckBox>("cbTempKomp")->setChecked(tempKomp);
        // The line reference is set to 33 so pen 6 can be shown to take its width from it.
        bench.w<UpDown>("udLineReferenz")->setPosition(33);
        // All six pens are set to 9 before each command, so checkPens can only pass if the command
        // itself resets them.
        const auto spoilPens = [chart] {
            for (int s = 1; s <= 6; ++s)
                chart->setPenWidth(s, 9);
        };
        // In 2D pen 1 is 4 and pens 2 and 3 are 2; in 3D these are halved to 2 and 1. Pens 4 and 5
        // stay 2, and pen 6 equals the line reference, 33.
        const auto checkPens = [chart, view3D] {
            QCOMPARE(chart->penWidth(1), view3D ? 2 : 4);
            QCOMPARE(chart->penWidth(2), view3D ? 1 : 2);
            QCOMPARE(chart->penWidth(3), view3D ? 1 : 2);
            QCOMPARE(chart->penWidth(4), 2);
            QCOMPARE(chart->penWidth(5), 2);
            QCOMPARE(chart->penWidth(6), 33);
        };

        spoilPens();
        type(bench, QStringLiteral("vemra yes"));
        QVERIFY(form.modes().admin);
        for (const char* name : kAdminGroups)
            QVERIFY2(shown(bench, name), name);
        // gbTemp appears with the admin groups only when compensation is checked.
        QCOMPARE(shown(bench, "gbTemp"), tempKomp);
        // The fork image is hidden while the admin groups show and returns when Admin goes off.
        QVERIFY(!shown(bench, "ImgGabel"));
        checkPens();

        form.clearLog();
        spoilPens();
        type(bench, QStringLiteral("vemra no"));
        QVERIFY(!form.modes().admin);
        for (const char* name : kAdminGroups)
            QVERIFY2(!shown(bench, name), name);
        QVERIFY(!shown(bench, "gbTemp"));
        QVERIFY(shown(bench, "ImgGabel"));
        checkPens();
    }

    void referenceModeFlattensTheChartAndOffLeavesItFlat()
    {
        Bench bench;
        put(QStringLiteral("View3D"), 1);
        TForm1& form = startClean(bench);
        auto* chart = bench.w<SignalChart>("Chart1");
        QVERIFY(chart->view3D());
        type(bench, QStringLiteral("pertolinx yes"));
        QVERIFY(form.modes().reference);
        QVERIFY(shown(bench, "gbReferenz"));
        // Reference mode flattens the chart and disables it; switching off enables it again but
        // leaves it flat.
        QVERIFY(!chart->view3D());
        QVERIFY(!chart->isEnabled());
        form.clearLog();
        type(bench, QStringLiteral("pertolinx no"));
        QVERIFY(!form.modes().reference);
        QVERIFY(!shown(bench, "gbReferenz"));
        QVERIFY(chart->isEnabled());
        QVERIFY(!chart->view3D());
        // Only a click brings the depth back.
        QTest::mouseClick(chart, Qt::LeftButton);
        QVERIFY(chart->view3D());
    }

    void dataOutputListsTheBlockOnceAfterClearing_data()
    {
        QTest::addColumn<bool>("firstReadFails");
        QTest::newRow("first attempt") << false;
        QTest::newRow("after a bad checksum") << true;
    }

    void dataOutputListsTheBlockOnceAfterClearing()
    {
        QFETCH(bool, firstReadFails);
        Bench bench;
        TForm1& form = startClean(bench);
        type(bench, QStringLiteral("lumo3"));
        bench.selectAdapter();
        // Twelve bytes go to the first EEPROM cells; the listed values for indices 0 to 11 must
        // equal them.
        const uint8_t params[12] = {7, 9, 0x01, 20, 50, 200, 90, 150, 5, 1, 2, 4};
        for (int i = 0; i < 12; ++i)
            bench.sensor->setEeprom(i, params[i]);
        // With the fault set, the first read-all fails, and the block must still be listed only
        // once.
        bench.sensor->setFault(sim::Fault::FirstReadAllFails, firstReadFails);
        // This line and the trace message must both be gone afterwards, so the listing clears the
        // log before writing the block.
        form.log(QStringLiteral("before the read"));
        QVERIFY(form.bbReadClick());
        const QStringList log = bench.log();
        QVERIFY(log.size() > 139);
        const QRegularExpression line(QStringLiteral("^(\\d+) -> (\\d+)$"));
        for (int i = 0; i < 139; ++i) {
            const auto m = line.match(log[i]);
            QVERIFY2(m.hasMatch(), qPrintable(log[i]));
            QCOMPARE(m.captured(1).toInt(), i);
            QCOMPARE(m.captured(2).toInt(), int(form.session().receiveBuffer()[static_cast<size_t>(i)]));
            if (i < 12)
                QCOMPARE(m.captured(2).toInt(), int(params[i]));
        }
        QVERIFY(!line.match(log[139]).hasMatch());
        QVERIFY(!log.contains(QStringLiteral("before the read")));
        QVERIFY(!log.contains(QStringLiteral("Data output 1 was temporarly activated!")));
    }

    void graphOutputListsTheCurveInReferenceMode()
    {
        Bench bench;
        TForm1& form = startClean(bench);
        type(bench, QStringLiteral("pertolinx yes"));
        type(bench, QStringLiteral("tirpa"));
        bench.selectAdapter();
        QVERIFY(form.bbReadClick());
        const QStringList log = bench.logFrom(QStringLiteral("---------Grafik--------"));
        QVERIFY(form.data().curveLast > 0);
        QVERIFY(log.size() > form.data().curveLast + 1);
        for (int i = 0; i <= form.data().curveLast; ++i)
            QCOMPARE(log[i + 1], QStringLiteral("%1 - %2").arg(i).arg(form.data().curve[static_cast<size_t>(i)]));
        // The listed samples are the ones the chart draws.
        auto* chart = bench.w<SignalChart>("Chart1");
        QVERIFY(chart->pointCount(1) > 0);
        // Series 1's y values must match the listed lines in order.
        for (int i = 0; i < chart->pointCount(1); ++i)
            QCOMPARE(QStringLiteral("%1 - %2").arg(i).arg(chart->point(1, i).y()), log[i + 1]);
    }

    void graphOutputListsNothingOutsideReferenceMode()
    {
        Bench bench;
        TForm1& form = startClean(bench);
        type(bench, QStringLiteral("lumo7"));
        bench.selectAdapter();
        QVERIFY(form.bbReadClick());
        QVERIFY(bench.logFrom(QStringLiteral("---------Grafik--------")).isEmpty());
        // Without reference mode neither the header nor the first sample line is logged.
        QVERIFY(!bench.log().contains(QStringLiteral("0 - %1").arg(form.data().curve[0])));
    }

    void logAlwaysShowsItsScrollBar()
    {
        Bench bench;
        startClean(bench);
        // The log's vertical scroll bar policy must be always-on.
        QCOMPARE(memo(bench)->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    }
};

QTEST_MAIN(TestConsole)
#include "test_console.moc"
