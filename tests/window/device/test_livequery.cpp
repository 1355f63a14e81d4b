// The live query: the read-all repeated 300 ms after each read while sbAbfrage is down.
#include <QCheckBox>
#include <QLineEdit>
#include <QSettings>
#include <QToolButton>
#include <QtTest>

#include "window/chart/SignalChart.h"
#include "support/Bench.h"

namespace {
// Locked while the button is down, in the order pressing disables them.
const char* const kLocked[] = {"bbConnect", "bbDisconnect", "bbRead",    "bbSend",   "bbLoad",
                               "bbSave",    "bbUpdate",     "gbFrequenz", "gbVersion", "gbSetup",
                               "gbTemp",    "gbRef",        "gbPegel",   "gbDongle", "tbLevel",
                               "gbReferenz", "gbMinTime"};
// Enabled again by releasing it, whatever the earlier reads did.
const char* const kUnlocked[] = {"gbPegel",  "bbLoad",  "bbSave",     "bbUpdate",  "gbFrequenz",
                                 "gbVersion", "gbSetup", "gbTemp",     "gbRef",     "gbDongle",
                                 "bbConnect", "bbDisconnect", "tbLevel", "gbReferenz", "gbMinTime",
                                 "bbRead"};
// The three buttons the tests expect hidden while the button is down. kExpertControls adds
// cbOriginal, bbLevel0 and bbLevel1, which stay shown while running in expert mode.
const char* const kHiddenWhileRunning[] = {"bbReadEEprom", "bInfo", "bStoreRef"};
const char* const kExpertControls[] = {"bbReadEEprom", "bInfo", "bStoreRef", "cbOriginal", "bbLevel0", "bbLevel1"};

// The request each live read writes while cbOriginal is unchecked, as the read-all tests show.
const QString kReadAll = QStringLiteral("01 FE FF");
// The failure line in the log. The tests count it to prove a failure is reported exactly once.
const QString kNoAnswer = QStringLiteral("No or wrong answer of the device!!!");

// Looks the button up by object name on every call, so it always finds the current widget of a
// fresh Bench.
QToolButton* button(Bench& bench) { return bench.w<QToolButton>("sbAbfrage"); }

// A click as the user makes it: the state flips, then the handler runs.
void click(Bench& bench)
{
    // QAbstractButton::click does nothing on a disabled button, so the button is enabled first and
    // the press is sure to reach the handler.
    button(bench)->setEnabled(true);
    button(bench)->click();
}

// The names of those controls for which the test holds.
template <typename Names, typename Test>
QStringList namesWhere(const Names& names, Test test)
{
    // Keeps the order of the input names, so a comparison with a QStringList is order-sensitive.
    // An empty result means no control passed the test.
    QStringList out;
    for (const char* n : names)
        if (test(n))
            out << QLatin1String(n);
    return out;
}

// Takes ad-hoc lists such as {"bbSend", "bbLoadReferenz"}. The array overloads below take the
// fixed tables by reference so that N is deduced.
QStringList enabledOf(Bench& bench, std::initializer_list<const char*> names)
{
    return namesWhere(names, [&](const char* n) { return bench.widget(n)->isEnabled(); });
}

template <std::size_t N>
QStringList enabledOf(Bench& bench, const char* const (&names)[N])
{
    return namesWhere(names, [&](const char* n) { return bench.widget(n)->isEnabled(); });
}

template <std::size_t N>
QStringList shownOf(Bench& bench, const char* const (&names)[N])
{
    // isHidden looks only at the widget's own hidden state, unlike isVisible, which also looks at
    // its ancestors. So this works for a window that is not on screen.
    return namesWhere(names, [&](const char* n) { return !bench.widget(n)->isHidden(); });
}

template <std::size_t N>
QStringList all(const char* const (&names)[N])
{
    // Every name, in table order: the expected result when every control in the table passes.
    return namesWhere(names, [](const char*) { return true; });
}

// The number of exact matches of item in the list.
int count(const QStringList& list, const QString& item) { return int(list.count(item)); }
} // namespace

// Drives sbAbfrage through its click handler and a simulated clock, then checks which controls are
// locked, which are shown and what goes out on the wire.
class TestLiveQuery : public QObject {
    Q_OBJECT
private slots:
    // Running 299 ms and then 1 ms pins the first read to exactly 300 ms after the press.
    void pressingLocksTheWindowAndReadsAfter300ms()
    {
        Bench bench;
        bench.start();
        bench.selectAdapter();
        click(bench);
        QVERIFY(button(bench)->isChecked());
        // An empty list means every control in kLocked is disabled.
        QCOMPARE(enabledOf(bench, kLocked), QStringList());
        QCOMPARE(shownOf(bench, kHiddenWhileRunning), QStringList());
        QVERIFY(bench.form().Timer1.enabled());
        // At 299 ms nothing may have been written yet.
        bench.clock.run(299);
        QVERIFY(bench.writes().isEmpty());
        bench.clock.run(1);
        QCOMPARE(bench.writes(), QStringList{kReadAll});
        // Still locked between reads; the tick leaves the Read button off.
        QCOMPARE(enabledOf(bench, kLocked), QStringList());
        QVERIFY(bench.form().Timer1.enabled());
    }

    // The rows are: 0, a Bench without adapter; 1, an adapter whose backend is unplugged after the
    // session was opened; 2, a sensor that does not answer.
    void noSensorPopsTheButtonUpAndLeavesTheWindowLocked_data()
    {
        QTest::addColumn<int>("setting");
        QTest::newRow("no adapter") << 0;
        QTest::newRow("adapter unplugged") << 1;
        QTest::newRow("sensor silent") << 2;
    }
    void noSensorPopsTheButtonUpAndLeavesTheWindowLocked()
    {
        QFETCH(int, setting);
        Bench bench({.withAdapter = setting != 0, .configurationMode = true, .show = false});
        bench.start();
        if (setting != 0)
            bench.selectAdapter();
        if (setting == 1) {
            // The session is opened while the backend is still plugged in, so the read meets an
            // open session whose line is gone.
            QVERIFY(bench.form().session().ensureOpen());
            bench.backend->setUnplugged(true);
        }
        if (setting == 2)
            bench.sensor->setFault(sim::Fault::NoAnswer);
        // Clearing the log makes the count of kNoAnswer cover only this query.
        bench.form().clearLog();
        click(bench);
        // The first tick at 300 ms runs the read, and the read fails.
        bench.clock.run(300);
        QCOMPARE(count(bench.log(), kNoAnswer), 1);
        QCOMPARE(bench.services.beeps, std::vector<unsigned>{0x30});
        QVERIFY(!button(bench)->isChecked());
        QVERIFY(!bench.form().Timer1.enabled());
        // The failure pops the button up but does not run the release path: the locked controls
        // stay disabled and the expert buttons stay hidden.
        QCOMPARE(enabledOf(bench, kLocked), QStringList());
        QCOMPARE(shownOf(bench, kHiddenWhileRunning), QStringList());
        // A silent sensor gets the read-all three times, the three attempts of one read cycle.
        if (setting == 2)
            QCOMPARE(count(bench.writes(), kReadAll), 3);

        // No further attempts once it has given up.
        const int writes = int(bench.writes().size());
        // Five more seconds with no new writes show that Timer1 is not re-armed after giving up.
        bench.clock.run(5000);
        QCOMPARE(int(bench.writes().size()), writes);
        QCOMPARE(count(bench.log(), kNoAnswer), 1);

        click(bench); // down again
        QVERIFY(button(bench)->isChecked());
        // Only a release through the handler unlocks kUnlocked. bbSend stays disabled because no
        // read has succeeded on this Bench.
        click(bench); // and up
        QCOMPARE(enabledOf(bench, kUnlocked), all(kUnlocked));
        QVERIFY(!bench.widget("bbSend")->isEnabled());
        bench.clock.run(5000);
        QCOMPARE(count(bench.log(), kNoAnswer), 1);
    }

    void pressAndReleaseBeforeTheFirstTickReadsNothing_data()
    {
        QTest::addColumn<bool>("earlierRead");
        QTest::newRow("never read") << false;
        QTest::newRow("read before") << true;
    }
    // Releasing at 200 ms, before the 300 ms tick, stops Timer1, so no read ever goes out.
    void pressAndReleaseBeforeTheFirstTickReadsNothing()
    {
        QFETCH(bool, earlierRead);
        Bench bench;
        bench.start();
        bench.selectAdapter();
        if (earlierRead) {
            QVERIFY(bench.form().bbReadClick());
            // Clearing the wire after the earlier read makes writes() cover only the live query.
            bench.backend->clearWire();
        }
        click(bench);
        bench.clock.run(200);
        click(bench);
        QVERIFY(!button(bench)->isChecked());
        QVERIFY(!bench.form().Timer1.enabled());
        bench.clock.run(5000);
        QVERIFY(bench.writes().isEmpty());
        QCOMPARE(enabledOf(bench, kUnlocked), all(kUnlocked));
        // bbSend and bbLoadReferenz come back on release only if an earlier read succeeded: both
        // with earlierRead, neither without.
        QCOMPARE(enabledOf(bench, {"bbSend", "bbLoadReferenz"}).size(), earlierRead ? 2 : 0);
    }

    void readsFollow300msAfterEachReadAndStayQuiet_data()
    {
        QTest::addColumn<bool>("lineTiming");
        QTest::newRow("instant line") << false;
        QTest::newRow("2400 baud") << true;
    }
    void readsFollow300msAfterEachReadAndStayQuiet()
    {
        QFETCH(bool, lineTiming);
        Bench bench;
        bench.start();
        bench.selectAdapter();
        // With line timing each transfer takes time, so fewer reads fit into the five seconds.
        bench.backend->setLineTiming(lineTiming);
        QVERIFY(bench.form().bbReadClick());
        // These values are taken before the live query so the test can show that the query's reads
        // leave them alone.
        const QStringList logBefore = bench.log();
        auto* comment = bench.w<QLineEdit>("edComment");
        comment->setText(QStringLiteral("Prüfling 7"));
        const uint32_t counter = bench.form().data().readCounter;
        const int curveLast = bench.form().data().curveLast;
        bench.backend->clearWire();

        click(bench);
        const int64_t start = bench.clock.nowMs();
        bench.sensor->setForkCovered(true);
        bench.clock.run(5000);

        // Each request goes out 300 ms after the purge that ended the read before it.
        int64_t lastPurge = start;
        // The first write must come 300 ms after the press. Each later write must come 300 ms
        // after the purge that closed the read before it.
        int requests = 0;
        for (const auto& e : bench.backend->wire()) {
            if (e.kind == WireEvent::Write) {
                QCOMPARE(e.atMs - lastPurge, int64_t(300));
                ++requests;
            }
            if (e.kind == WireEvent::Purge)
                lastPurge = e.atMs;
        }
        if (lineTiming)
            QVERIFY2(requests >= 4 && requests <= 6, qPrintable(QString::number(requests)));
        else
            QCOMPARE(requests, 16); // at 300, 600, ... 4800 ms
        // Every write in the query is the read-all request.
        QCOMPARE(count(bench.writes(), kReadAll), requests);

        QCOMPARE(bench.log(), logBefore);
        QCOMPARE(comment->text(), QStringLiteral("Prüfling 7"));
        QCOMPARE(bench.form().data().readCounter, counter);
        QCOMPARE(bench.form().data().curveLast, curveLast);
        // The covered fork shows in the chart: the pulse plateau came down.
        QVERIFY(bench.form().data().curve[0] < 100);
        QCOMPARE(enabledOf(bench, kLocked), QStringList());
        QVERIFY(button(bench)->isChecked());

        // A sensor that stops answering ends the query with the failure messages.
        bench.sensor->setFault(sim::Fault::NoAnswer);
        // Twenty seconds is enough for the failing read's attempts to run out.
        bench.clock.run(20000);
        QVERIFY(!button(bench)->isChecked());
        QCOMPARE(count(bench.log(), kNoAnswer), 1);
        // After this failure the controls remain disabled, just as in the no-sensor test.
        QCOMPARE(enabledOf(bench, kLocked), QStringList());
    }

    void releasingShowsTheExpertControlsOnlyInExpertMode_data()
    {
        QTest::addColumn<bool>("expert");
        QTest::newRow("expert off") << false;
        QTest::newRow("expert on") << true;
    }
    void releasingShowsTheExpertControlsOnlyInExpertMode()
    {
        QFETCH(bool, expert);
        Bench bench;
        // The setting is written before bench.start so the window finds it when it starts.
        QSettings(QSettings::NativeFormat, QSettings::UserScope, "Velmar", "Tarvo").setValue("Expert", expert ? 1 : 0);
        bench.start();
        bench.selectAdapter();
        // Before the press all six controls show in expert mode and none show otherwise.
        QCOMPARE(shownOf(bench, kExpertControls).size(), expert ? 6 : 0);
        click(bench);
        // While the button is down only the three kHiddenWhileRunning buttons are hidden.
        QCOMPARE(shownOf(bench, kExpertControls),
                 expert ? (QStringList{"cbOriginal", "bbLevel0", "bbLevel1"}) : QStringList());
        click(bench);
        // Release shows all six again, but only in expert mode.
        QCOMPARE(shownOf(bench, kExpertControls), expert ? all(kExpertControls) : QStringList());
    }

    void releasingKeepsTheMeasuringStationLock()
    {
        Bench bench;
        // With Messplatz set to 1, the release must not undo the lock that setting puts on these
        // controls.
        QSettings(QSettings::NativeFormat, QSettings::UserScope, "Velmar", "Tarvo").setValue("Messplatz", 1);
        bench.start();
        bench.selectAdapter();
        QVERIFY(bench.form().bbReadClick());
        click(bench);
        bench.clock.run(1000);
        click(bench);
        // cbFA and cbTempKomp stay disabled after the release.
        QCOMPARE(enabledOf(bench, {"cbFA", "cbTempKomp"}), QStringList());
        for (const char* name : {"udFrequenzOn", "udFrequenzOff", "bbStoreReferenz", "udCompareCount", "cbZyklen",
                                 "udDelay"})
            QVERIFY2(bench.widget(name)->isHidden(), name);
    }
};

QTEST_MAIN(TestLiveQuery)
#include "test_livequery.moc"
