// The per-user preferences: what a start-up makes of the store, and what a close or a chart click
// leaves in it.
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSettings>
#include <QtTest>

#include "window/chart/SignalChart.h"
#include "window/params/UpDown.h"
#include "support/Bench.h"

namespace {
// These controls stay hidden by default and are shown only when Expert is stored.
const char* const kExpertControls[] = {"bbReadEEprom", "bInfo", "bStoreRef", "cbOriginal", "bbLevel0",
                                       "bbLevel1"};
// These controls are hidden when Messplatz is stored as 1 and shown when it is stored as 0.
const char* const kLockHidden[] = {"udFrequenzOn", "udFrequenzOff", "gbUpdate", "bbStoreReferenz",
                                   "udLineReferenz", "edLineReferenz", "udCompareCount", "cbZyklen",
                                   "udDelay"};
// These are the store keys of the modes, and closing the window must write none of them.
const char* const kModeValues[] = {"Warning", "Expert", "Admin", "Referenz", "Messplatz"};

// The caller owns the returned object; put and has hold it in a unique_ptr so it is released, and
// put flushes it, before the window reads the store.
QSettings* openStore()
{
    return new QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Velmar"),
                         QStringLiteral("Tarvo"));
}

// Writes values into the store as a previous run would have left them.
void put(const QVariantMap& values)
{
    std::unique_ptr<QSettings> s(openStore());
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        s->setValue(it.key(), it.value());
    // sync writes the values out before the window is started, so its start-up reads them.
    s->sync();
}

int stored(const QString& name) { return Bench::storedValue(name); }

bool has(const QString& name)
{
    std::unique_ptr<QSettings> s(openStore());
    // Checks whether the key exists at all, for cases where a missing key, not its value, is what
    // is being tested.
    return s->contains(name);
}

// Shown as far as the widget itself goes (its group may still be hidden).
bool shown(const Bench& bench, const char* name) { return !bench.widget(name)->isHidden(); }
} // namespace

class TestPreferences : public QObject {
    Q_OBJECT
private slots:
    void firstRunStartsWithTheDefaults()
    {
        Bench bench;
        TForm1& form = bench.start();
        // With an empty store the port id is 1, only warning mode is on, the chart is flat with
        // pens of width 4 and 2, the reference line is at 20, and every setup byte is 0.
        QCOMPARE(bench.form().session().portId(), 1u);
        QVERIFY(form.modes().warning);
        QVERIFY(!form.modes().expert);
        QVERIFY(!form.modes().admin);
        QVERIFY(!form.modes().reference);
        QVERIFY(!form.modes().messplatz);
        QVERIFY(!form.modes().dataOutput1);
        QVERIFY(!form.modes().graphDataOutput);
        auto* chart = bench.w<SignalChart>("Chart1");
        QVERIFY(!chart->view3D());
        QVERIFY(chart->isEnabled());
        QCOMPARE(chart->penWidth(1), 4);
        QCOMPARE(chart->penWidth(2), 2);
        QVERIFY(shown(bench, "ImgGabel"));
        for (const char* group : {"gbFrequenz", "gbRef", "gbSetup", "gbTemp", "gbReferenz"})
            QVERIFY2(!shown(bench, group), group);
        for (const char* name : kExpertControls)
            QVERIFY2(!shown(bench, name), name);
        QCOMPARE(bench.w<UpDown>("udLineReferenz")->position(), 20);
        for (uint8_t b : form.data().setup)
            QCOMPARE(int(b), 0);
    }

    void closeStoresTheWorkingValuesButNoModes()
    {
        Bench bench;
        TForm1& form = bench.start();
        bench.w<UpDown>("udLineReferenz")->setPosition(33);
        bench.w<UpDown>("udDelay")->setPosition(17);
        QVERIFY(form.close());
        // With no adapter selected, the close stores port 1 and index -1.
        QCOMPARE(stored("ComPort"), 1);
        QCOMPARE(stored("ComPortIndex"), -1);
        QCOMPARE(stored("View3D"), 0);
        QCOMPARE(stored("Referenzlinie"), 33);
        // Twelve setup values are stored, Setup0 to Setup11.
        for (int i = 0; i < 12; ++i)
            QVERIFY2(stored(QStringLiteral("Setup%1").arg(i)) >= 0, qPrintable(QString::number(i)));
        // The controls are read back into the parameter set before it is stored.
        QCOMPARE(stored("Setup3"), 17);
        for (const char* mode : kModeValues)
            QVERIFY2(!has(QLatin1String(mode)), mode);
    }

    void parameterSetSurvivesARestart()
    {
        // Values every control can show, so reading them back yields the same bytes; the references
        // add up to the track bar's start range, so the level lands where it was.
        const int values[12] = {7, 9, 0x40, 44, 60, 194, 100, 140, 12, 2, 3, 10};
        QVariantMap map;
        for (int i = 0; i < 12; ++i)
            map.insert(QStringLiteral("Setup%1").arg(i), values[i]);
        Bench bench;
        put(map);
        TForm1& form = bench.start();
        for (int i = 0; i < 12; ++i)
            QCOMPARE(int(form.data().setup[static_cast<size_t>(i)]), values[i]);
        QVERIFY(bench.w<QCheckBox>("cbTempKomp")->isChecked());
        // FormClose stores the same values as closing the window does.
        form.FormClose();
        for (int i = 0; i < 12; ++i)
            QCOMPARE(stored(QStringLiteral("Setup%1").arg(i)), values[i]);
    }

    void closeWithTheSearchedAdapterStoresItsPortAndIndex()
    {
        Bench bench({.withAdapter = true, .configurationMode = true, .show = true});
        TForm1& form = bench.start();
        uint32_t id = 0;
        // Reads the id of the first adapter, the one the close is expected to store.
        bench.backend->portId(0, id);
        QVERIFY(form.session().ensureOpen());
        QVERIFY(bench.backend->isOpen());
        form.FormClose();
        QCOMPARE(uint32_t(stored("ComPort")), id);
        QCOMPARE(stored("ComPortIndex"), 0);
        // The adapter is closed after the store is written.
        QVERIFY(!bench.backend->isOpen());
        QVERIFY(!bench.form().session().isOpen());
    }

    void storedPortIdAndIndexAreLoaded()
    {
        Bench bench;
        put({{QStringLiteral("ComPort"), 4242}, {QStringLiteral("ComPortIndex"), 3}});
        TForm1& form = bench.start();
        QCOMPARE(bench.form().session().portId(), 4242u);
        QCOMPARE(form.comPortIndex(), 3);
    }

    void portIdAboveTwoToThe31SurvivesARestart()
    {
        QTemporaryDir dir;
        {
            // Both benches use the same folder, so the second start reads what the first close
            // stored.
            Bench bench({}, dir.path());
            TForm1& form = bench.start();
            bench.form().session().setPortId(0xDEADBEEFu);
            form.FormClose();
            // Kept as a 32-bit integer like every value of the store.
            std::unique_ptr<QSettings> s(openStore());
            bool ok = false;
            // toInt succeeds only if the value fits a signed 32-bit integer, so an id above 2^31 -
            // 1 has to be kept in that form and turned back on loading.
            s->value(QStringLiteral("ComPort")).toInt(&ok);
            QVERIFY(ok);
        }
        Bench bench({}, dir.path());
        bench.start();
        QCOMPARE(bench.form().session().portId(), 0xDEADBEEFu);
    }

    void storedView3DDrawsWithDepth()
    {
        Bench bench;
        put({{QStringLiteral("View3D"), 1}});
        bench.start();
        auto* chart = bench.w<SignalChart>("Chart1");
        QVERIFY(chart->view3D());
        QVERIFY(chart->isEnabled());
        // In 3D the pens are 2 and 1 wide, against 4 and 2 when the chart is flat.
        QCOMPARE(chart->penWidth(1), 2);
        QCOMPARE(chart->penWidth(2), 1);
    }

    void referenceModeKeepsTheChartFlatAndStill()
    {
        Bench bench;
        // Reference mode overrides a stored View3D of 1: the chart stays flat and is disabled.
        put({{QStringLiteral("View3D"), 1}, {QStringLiteral("Referenz"), 1}});
        TForm1& form = bench.start();
        auto* chart = bench.w<SignalChart>("Chart1");
        QVERIFY(form.modes().reference);
        QVERIFY(!chart->view3D());
        QVERIFY(!chart->isEnabled());
        QVERIFY(shown(bench, "gbReferenz"));
    }

    void adminStoredShowsTheServiceGroupsAndTemperature()
    {
        Bench bench;
        put({{QStringLiteral("Admin"), 1}});
        TForm1& form = bench.start();
        QVERIFY(form.modes().admin);
        // The setup bytes are all zero here, so temperature compensation is off and yet gbTemp is
        // shown when Admin comes from the store.
        QVERIFY(!bench.w<QCheckBox>("cbTempKomp")->isChecked());
        for (const char* group : {"gbFrequenz", "gbRef", "gbSetup", "gbTemp"})
            QVERIFY2(shown(bench, group), group);
        QVERIFY(!shown(bench, "ImgGabel"));
    }

    void adminCommandLeavesTemperatureHiddenWithoutCompensation()
    {
        Bench bench;
        TForm1& form = bench.start();
        form.clearLog();
        auto* memo = bench.w<QPlainTextEdit>("Memo1");
        // Unlike a stored Admin, the command typed into the log turns admin on but leaves gbTemp
        // hidden while compensation is off.
        QTest::keyClicks(memo, QStringLiteral("vemra yes"));
        QTest::keyClick(memo, Qt::Key_Return);
        QVERIFY(form.modes().admin);
        QVERIFY(shown(bench, "gbSetup"));
        QVERIFY(!shown(bench, "gbTemp"));
    }

    void setupKeepsTheLowEightBits()
    {
        Bench bench;
        // Only the low eight bits are kept: 300 - 256 = 44, both in the parameter byte and in
        // udDelay, and again after the close.
        put({{QStringLiteral("Setup3"), 300}});
        TForm1& form = bench.start();
        QCOMPARE(int(form.data().setup[3]), 44);
        QCOMPARE(bench.w<UpDown>("udDelay")->position(), 44);
        form.FormClose();
        QCOMPARE(stored("Setup3"), 44);
    }

    void chartClickStoresAtOnce()
    {
        Bench bench;
        TForm1& form = bench.start();
        bench.selectAdapter();
        // These bytes go into the sensor's EEPROM, and the read brings them into the parameter
        // set.
        const uint8_t params[12] = {6, 8, 0x01, 20, 50, 200, 90, 150, 5, 1, 2, 4};
        for (int i = 0; i < 12; ++i)
            bench.sensor->setEeprom(i, params[i]);
        QVERIFY(form.bbReadClick());
        // Reading alone writes nothing to the store.
        QVERIFY(!has(QStringLiteral("ComPort")));
        // A single chart click stores the view, the port id and all twelve setup values at once.
        QTest::mouseClick(bench.widget("Chart1"), Qt::LeftButton);
        QVERIFY(bench.w<SignalChart>("Chart1")->view3D());
        QCOMPARE(stored("View3D"), 1);
        QCOMPARE(uint32_t(stored("ComPort")), bench.form().session().portId());
        for (int i = 0; i < 12; ++i)
            QCOMPARE(stored(QStringLiteral("Setup%1").arg(i)), int(params[i]));
        // A second click goes back to the flat chart, stores 0 and restores pen width 4.
        QTest::mouseClick(bench.widget("Chart1"), Qt::LeftButton);
        QCOMPARE(stored("View3D"), 0);
        QCOMPARE(bench.w<SignalChart>("Chart1")->penWidth(1), 4);
    }

    void valueThatIsNoNumberCountsAsMissing_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("ComPort") << "ComPort";
        QTest::newRow("ComPortIndex") << "ComPortIndex";
        QTest::newRow("View3D") << "View3D";
        QTest::newRow("Warning") << "Warning";
        QTest::newRow("Expert") << "Expert";
        QTest::newRow("Referenz") << "Referenz";
        QTest::newRow("Referenzlinie") << "Referenzlinie";
        QTest::newRow("Admin") << "Admin";
        QTest::newRow("Messplatz") << "Messplatz";
        QTest::newRow("Setup5") << "Setup5";
    }

    void valueThatIsNoNumberCountsAsMissing()
    {
        QFETCH(QString, name);
        Bench bench;
        // Every other value is stored away from its default, so only the spoiled one falls back.
        QVariantMap map{{QStringLiteral("ComPort"), 77}, {QStringLiteral("ComPortIndex"), 2},
                        {QStringLiteral("View3D"), 1},   {QStringLiteral("Warning"), 0},
                        {QStringLiteral("Expert"), 1},   {QStringLiteral("Referenz"), 0},
                        {QStringLiteral("Referenzlinie"), 30}, {QStringLiteral("Admin"), 1},
                        {QStringLiteral("Messplatz"), 1}, {QStringLiteral("Setup5"), 120}};
        map[name] = QStringLiteral("abc");
        put(map);
        TForm1& form = bench.start();
        // Picks the default when this row spoiled the given key and the stored value otherwise;
        // for "ComPortIndex" that means 0 against 2.
        const auto expect = [&](const char* value, auto spoiled, auto kept) {
            return name == QLatin1String(value) ? spoiled : kept;
        };
        QCOMPARE(bench.form().session().portId(), expect("ComPort", 1u, 77u));
        QCOMPARE(form.comPortIndex(), expect("ComPortIndex", 0, 2));
        QCOMPARE(bench.w<SignalChart>("Chart1")->view3D(), expect("View3D", false, true));
        QCOMPARE(form.modes().warning, expect("Warning", true, false));
        QCOMPARE(form.modes().expert, expect("Expert", false, true));
        // gbReferenz stays hidden in every row, because Referenz is stored as 0 and its default is
        // also off.
        QCOMPARE(shown(bench, "gbReferenz"), false);
        QCOMPARE(bench.w<UpDown>("udLineReferenz")->position(), expect("Referenzlinie", 20, 30));
        QCOMPARE(form.modes().admin, expect("Admin", false, true));
        // ImgGabel is shown only when Admin falls back to off.
        QCOMPARE(shown(bench, "ImgGabel"), expect("Admin", true, false));
        QCOMPARE(form.modes().messplatz, expect("Messplatz", false, true));
        QCOMPARE(int(form.data().setup[5]), expect("Setup5", 0, 120));
    }

    void expertStoredShowsItsControls()
    {
        Bench bench;
        put({{QStringLiteral("Expert"), 1}});
        TForm1& form = bench.start();
        QVERIFY(form.modes().expert);
        for (const char* name : kExpertControls)
            QVERIFY2(shown(bench, name), name);
    }

    void measuringStationStoredLocksTheSettings()
    {
        Bench bench;
        put({{QStringLiteral("Messplatz"), 1}});
        TForm1& form = bench.start();
        QVERIFY(form.modes().messplatz);
        for (const char* name : kLockHidden)
            QVERIFY2(!shown(bench, name), name);
        // Measuring-station mode also disables cbFA and cbTempKomp, as well as hiding the controls
        // in kLockHidden.
        QVERIFY(!bench.widget("cbFA")->isEnabled());
        QVERIFY(!bench.widget("cbTempKomp")->isEnabled());
        // The values stay readable beside the hidden arrows.
        for (const char* name : {"edFrequenzOn", "edFrequenzOff", "edCompareCount", "edDelay"})
            QVERIFY2(shown(bench, name), name);
    }

    void measuringStationOffLeavesTheSettingsOpen()
    {
        Bench bench;
        put({{QStringLiteral("Messplatz"), 0}});
        bench.start();
        for (const char* name : kLockHidden)
            QVERIFY2(shown(bench, name), name);
        QVERIFY(bench.widget("cbFA")->isEnabled());
    }

    void storedParameterSetIsShownInTheControls_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("text");
        // Pulse and pause are shown as times, 7 giving "41us" and 5 giving "31us", while offset
        // and compare count are shown as plain numbers.
        QTest::newRow("pulse") << 0 << 7 << "edFrequenzOn" << "41us";
        QTest::newRow("pause") << 1 << 5 << "edFrequenzOff" << "31us";
        QTest::newRow("offset") << 8 << 12 << "edOffset" << "12";
        QTest::newRow("compare count") << 10 << 4 << "edCompareCount" << "4";
    }

    void storedParameterSetIsShownInTheControls()
    {
        QFETCH(int, index);
        QFETCH(int, value);
        QFETCH(QString, edit);
        QFETCH(QString, text);
        Bench bench;
        put({{QStringLiteral("Setup%1").arg(index), value}});
        bench.start();
        QCOMPARE(bench.w<QLineEdit>(qPrintable(edit))->text(), text);
    }

    void storeThatCannotBeWrittenReachesTheErrorDisplay()
    {
        // A folder where the store's file belongs: nothing can be written there, not even by root.
        Bench bench;
        // A folder placed at the store file's path, using the names openStore uses, stops the file
        // from being created.
        QVERIFY(QDir(bench.store.path()).mkpath(QStringLiteral("Velmar/Tarvo.conf")));
        TForm1& form = bench.start();
        // The console still switches the mode for this run and says so, and the error is shown.
        QTest::keyClicks(bench.w<QPlainTextEdit>("Memo1"), QStringLiteral("tolvest no"));
        QTest::keyClick(bench.w<QPlainTextEdit>("Memo1"), Qt::Key_Return);
        // The mode switch still takes effect and is logged, although it cannot be stored.
        QCOMPARE(bench.log().value(0), QStringLiteral("Warning references were deactivated!"));
        QVERIFY(!form.modes().warning);
        QCOMPARE(bench.services.errors.size(), 1);
        QVERIFY2(bench.services.errors[0].startsWith(QStringLiteral("Error: the preferences cannot be stored in ")),
                 qPrintable(bench.services.errors[0]));
        // Closing loses the working values: the operator is told, and the window still closes.
        QVERIFY(form.close());
        // The close reports a second error with the same text, and the window still closes.
        QCOMPARE(bench.services.errors.size(), 2);
        QCOMPARE(bench.services.errors[1], bench.services.errors[0]);
    }
};

QTEST_MAIN(TestPreferences)
#include "test_preferences.moc"
