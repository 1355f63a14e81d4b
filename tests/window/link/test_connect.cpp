// Adapter search, selection, connect and disconnect against the simulated sensor.
#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

#include "window/app/Colours.h"
#include "support/Bench.h"

namespace {
// Buttons that depend on a found adapter: they are disabled after a search finds none and enabled
// once one is listed.
const char* const kSearchButtons[] = {"bbRead", "bbUpdate", "bbConnect", "bbDisconnect", "sbAbfrage",
                                      "bbReadVersion"};
} // namespace

class TestConnect : public QObject {
    Q_OBJECT
private slots:
    void searchWithoutAdapterDisablesTheDeviceButtons()
    {
        Bench bench({.withAdapter = false, .configurationMode = true, .show = true});
        bench.start();
        QVERIFY(bench.form().isVisible());
        // Takes the log from the search header on, so lines logged before it do not shift the
        // indices.
        const QStringList log = bench.logFrom(QStringLiteral("------ Suche Ports ------"));
        QCOMPARE(log.value(0), QStringLiteral("------ Suche Ports ------"));
        QCOMPARE(log.value(1), QStringLiteral("0 Ports found:"));
        // A search that finds nothing still logs the count and then a closing line of 35 dashes.
        QCOMPARE(log.value(2), QString(35, QLatin1Char('-')));
        QCOMPARE(bench.w<QComboBox>("cbCom")->count(), 0);
        for (const char* name : kSearchButtons)
            QVERIFY2(!bench.widget(name)->isEnabled(), name);
        // bbSend is off as well, though it is not among the search buttons.
        QVERIFY(!bench.widget("bbSend")->isEnabled());
        QVERIFY(bench.form().windowTitle().endsWith(QLatin1String("V1.70")));
    }

    void searchListsAcceptedAdaptersAndSelectsTheFirst()
    {
        Bench bench;
        // Chip type 6 is not accepted, so this device must not appear; the FTX one is listed as
        // the second port.
        bench.backend->addExtraDevice(6, 1234); // another chip type: not listed
        bench.backend->addExtraDevice(kFtTypeFTX, 4242);
        bench.start();
        bench.form().bbSearchComClick();
        uint32_t id = 0;
        // Fetches the ID of the simulated sensor's port, which the search lists first.
        bench.backend->portId(0, id);
        const QStringList log = bench.logFrom(QStringLiteral("------ Suche Ports ------"));
        QCOMPARE(log.value(1), QStringLiteral("2 Ports found:"));
        QCOMPARE(log.value(2), QStringLiteral("1. port-ID: %1").arg(id));
        QCOMPARE(log.value(3), QStringLiteral("2. port-ID: 4242"));
        auto* cb = bench.w<QComboBox>("cbCom");
        QCOMPARE(cb->count(), 2);
        QCOMPARE(cb->currentIndex(), 0);
        // The session follows the combo box selection with no separate activation.
        QCOMPARE(bench.form().session().portId(), id);
        // The items name port IDs only; their tooltips tell the adapters apart.
        QCOMPARE(cb->itemText(0), QString::number(id));
        // The expected serial is "SIM" followed by the ID as eight upper-case, zero-padded hex
        // digits: ID 255 gives SIM000000FF.
        const QString serial = QStringLiteral("SIM") + QStringLiteral("%1").arg(id, 8, 16, QLatin1Char('0')).toUpper();
        QCOMPARE(cb->itemData(0, Qt::ToolTipRole).toString(), QStringLiteral("Serial number %1\nSimulated sensor").arg(serial));
        for (const char* name : kSearchButtons)
            QVERIFY2(bench.widget(name)->isEnabled(), name);
    }

    void changingTheAdapterClosesTheOpenOne()
    {
        Bench bench;
        bench.backend->addExtraDevice(kFtTypeFTX, 4242);
        bench.start();
        bench.form().bbSearchComClick();
        // Opens the first adapter so that a change of selection has something to close.
        QVERIFY(bench.form().session().ensureOpen());
        QVERIFY(bench.backend->isOpen());
        auto* cb = bench.w<QComboBox>("cbCom");
        // Picking the adapter that is already selected leaves it open.
        emit cb->activated(0);
        QVERIFY(bench.backend->isOpen());
        QVERIFY(bench.form().session().isOpen());
        // Another one closes it; the next device operation opens the new one.
        QTest::keyClick(cb, Qt::Key_Down);
        QCOMPARE(cb->currentIndex(), 1);
        QVERIFY(!bench.backend->isOpen());
        QVERIFY(!bench.form().session().isOpen());
        QCOMPARE(bench.form().session().portId(), 4242u);
    }

    void connectSwitchesTheSensorWithTheWindowLocked()
    {
        Bench bench({.withAdapter = true, .configurationMode = false, .show = false});
        bench.start();
        bench.selectAdapter();
        // No input while the lines switch; the handshake runs with the window free again.
        QStringList windowAtWaits;
        // Records the length of each wait and whether the window was enabled at that moment.
        bench.clock.onSleep = [&](int ms) {
            windowAtWaits << QStringLiteral("%1 %2").arg(ms).arg(bench.form().isEnabled() ? "free" : "locked");
        };
        bench.form().bbConnectClick();
        bench.clock.onSleep = nullptr;
        // The two line switches wait 500 and 250 ms with the window locked, while the 50 ms wait
        // of the handshake runs with the window enabled.
        QCOMPARE(windowAtWaits, (QStringList{"500 locked", "250 locked", "50 free"}));
        QVERIFY(bench.log().contains(QStringLiteral("Connected with equipment!")));
        QCOMPARE(bench.sensor->mode(), sim::Mode::Configuration);
        QVERIFY(bench.form().isEnabled());
        for (const char* name : {"bbRead", "sbAbfrage", "bbReadVersion", "bbUpdate", "bbTempAbgleich", "bbLevel",
                                 "bbLevel0", "bbLevel1", "bbAbgleichMax", "bbAbgleichMin"})
            QVERIFY2(bench.widget(name)->isEnabled(), name);
        // Connect ends with a quiet read-all.
        QVERIFY(bench.form().data().readSuccess);
        QVERIFY(!bench.log().contains(QStringLiteral("Device data are read correctly!")));
    }

    void connectJudgesOnlyTheAnswerByte_data()
    {
        QTest::addColumn<bool>("wrongAnswer");
        QTest::addColumn<bool>("silent");
        QTest::addColumn<QString>("line");
        QTest::newRow("answer E7") << false << false << QStringLiteral("Connected with equipment!");
        QTest::newRow("wrong byte") << true << false << QStringLiteral("no connection!");
        QTest::newRow("no answer") << false << true << QStringLiteral("no connection!");
    }
    void connectJudgesOnlyTheAnswerByte()
    {
        QFETCH(bool, wrongAnswer);
        QFETCH(bool, silent);
        QFETCH(QString, line);
        Bench bench({.withAdapter = true, .configurationMode = false, .show = false});
        // The second argument switches each fault on or off, so each row sets at most one of them.
        bench.sensor->setFault(sim::Fault::WrongHandshake, wrongAnswer);
        bench.sensor->setFault(sim::Fault::NoAnswer, silent);
        bench.start();
        bench.selectAdapter();
        bench.form().bbConnectClick();
        QVERIFY(bench.log().contains(line));
        // After a failed handshake the port stays open and no read-all follows.
        if (line != QLatin1String("Connected with equipment!")) {
            QVERIFY(bench.form().session().isOpen()); // the adapter stays open
            QVERIFY(!bench.form().data().readSuccess);      // no read-all after a failed handshake
        }
    }

    void disconnectReturnsTheSensorToOperatingMode()
    {
        Bench bench;
        bench.start();
        bench.selectAdapter();
        // Painted lime beforehand so the test can see disconnect reset the colour.
        setBackground(bench.widget("gbDongle"), winColour(kColourLime));
        bool lockedWhileLinesSwitch = false;
        // Overwritten at each wait, so it ends up holding the window state at the last one.
        bench.clock.onSleep = [&](int) { lockedWhileLinesSwitch = !bench.form().isEnabled(); };
        bench.form().bbDisconnectClick();
        bench.clock.onSleep = nullptr;
        QVERIFY(lockedWhileLinesSwitch);
        QCOMPARE(bench.sensor->mode(), sim::Mode::Operating);
        QCOMPARE(bench.log().last(), QStringLiteral("Connection separately, equipment in the operating mode!"));
        QVERIFY(backgroundOf(bench.widget("gbDongle")) != winColour(kColourLime));
        // After a disconnect the device buttons are off, bbSend included, while the window itself
        // stays enabled.
        for (const char* name : {"bbRead", "sbAbfrage", "bbReadVersion", "bbSend", "bbUpdate", "bbTempAbgleich",
                                 "bbLevel", "bbLevel0", "bbLevel1", "bbAbgleichMax", "bbAbgleichMin"})
            QVERIFY2(!bench.widget(name)->isEnabled(), name);
        QVERIFY(bench.form().isEnabled());
    }

    void disconnectThatCannotSwitchTheLinesSaysSo()
    {
        // The adapter goes away after the sensor was connected: it stays in configuration mode,
        // and the window must not claim otherwise.
        Bench bench;
        bench.start();
        bench.selectAdapter();
        bench.form().bbConnectClick();
        setBackground(bench.widget("gbDongle"), winColour(kColourLime));
        // Unplugging after a successful connect makes the line switch fail, and the sensor stays
        // in configuration mode.
        bench.backend->setUnplugged(true);
        bench.form().bbDisconnectClick();
        QCOMPARE(bench.sensor->mode(), sim::Mode::Configuration);
        // The last two log lines are the separator and the failure message.
        QCOMPARE(bench.log().mid(bench.log().size() - 2),
                 (QStringList{QString(71, '-'), "The sensor could not be put back into operating mode: the adapter failed to switch its lines!"}));
        QVERIFY(!bench.log().contains("Connection separately, equipment in the operating mode!"));
        QCOMPARE(bench.services.beeps, (std::vector<unsigned>{kBeepExclamation}));
        // The colour and the device buttons stay as they were, since the sensor is still
        // connected.
        QCOMPARE(backgroundOf(bench.widget("gbDongle")), winColour(kColourLime));
        QVERIFY(bench.widget("bbRead")->isEnabled());
        QVERIFY(bench.form().isEnabled());
    }

    void connectWithoutAdapterStopsSilentlyAndColoursThePortBoxRed()
    {
        Bench bench({.withAdapter = false, .configurationMode = true, .show = false});
        bench.start();
        bench.form().clearLog();
        // Without an adapter, connect logs nothing; the port box turns red instead and the window
        // stays usable.
        bench.form().bbConnectClick();
        QVERIFY(bench.log().isEmpty());
        QCOMPARE(backgroundOf(bench.widget("cbCom")), winColour(kColourRed));
        QVERIFY(bench.form().isEnabled());
    }
};

QTEST_MAIN(TestConnect)
#include "test_connect.moc"
