// Adapter search, selection, connect and disconnect against the simulated sensor.
#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

#include "window/app/Colours.h"
#include "support/Bench.h"

namespace {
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
        const QStringList log = bench.logFrom(QStringLiteral("------ Suche Ports ------"));
        QCOMPARE(log.value(0), QStringLiteral("------ Suche Ports ------"));
        QCOMPARE(log.value(1), QStringLiteral("0 Ports found:"));
        QCOMPARE(log.value(2), QString(35, QLatin1Char('-')));
        QCOMPARE(bench.w<QComboBox>("cbCom")->count(), 0);
        for (const char* name : kSearchButtons)
            QVERIFY2(!bench.widget(name)->isEnabled(), name);
        QVERIFY(!bench.widget("bbSend")->isEnabled());
        QVERIFY(bench.form().windowTitle().endsWith(QLatin1String("V1.70")));
    }

    void searchListsAcceptedAdaptersAndSelectsTheFirst()
    {
        Bench bench;
        bench.backend->addExtraDevice(6, 1234); // another chip type: not listed
        bench.backend->addExtraDevice(kFtTypeFTX, 4242);
        bench.start();
        bench.form().bbSearchComClick();
        uint32_t id = 0;
        bench.backend->portId(0, id);
        const QStringList log = bench.logFrom(QStringLiteral("------ Suche Ports ------"));
        QCOMPARE(log.value(1), QStringLiteral("2 Ports found:"));
        QCOMPARE(log.value(2), QStringLiteral("1. port-ID: %1").arg(id));
        QCOMPARE(log.value(3), QStringLiteral("2. port-ID: 4242"));
        auto* cb = bench.w<QComboBox>("cbCom");
        QCOMPARE(cb->count(), 2);
        QCOMPARE(cb->currentIndex(), 0);
        QCOMPARE(bench.form().session().portId(), id);
        for (const char* name : kSearchButtons)
            QVERIFY2(bench.widget(name)->isEnabled(), name);
    }

    void changingTheAdapterClosesTheOpenOne()
    {
        Bench bench;
        bench.backend->addExtraDevice(kFtTypeFTX, 4242);
        bench.start();
        bench.form().bbSearchComClick();
        QVERIFY(bench.form().session().ensureOpen());
        QVERIFY(bench.backend->isOpen());
        auto* cb = bench.w<QComboBox>("cbCom");
        // Picking the adapter that is already selected leaves it open.
        emit cb->activated(0);
        QVERIFY(bench.backend->isOpen());
        QVERIFY(bench.form().session().handle() != nullptr);
        // Another one closes it; the next device operation opens the new one.
        QTest::keyClick(cb, Qt::Key_Down);
        QCOMPARE(cb->currentIndex(), 1);
        QVERIFY(!bench.backend->isOpen());
        QVERIFY(bench.form().session().handle() == nullptr);
        QCOMPARE(bench.form().session().portId(), 4242u);
    }

    void connectDrivesTheLinesThenHandshakes()
    {
        Bench bench({.withAdapter = true, .configurationMode = false, .show = false});
        bench.start();
        bench.selectAdapter();
        QStringList timeline;
        size_t seen = 0;
        auto collect = [&] {
            const auto& wire = bench.backend->wire();
            for (; seen < wire.size(); ++seen)
                timeline << QString::fromStdString(wire[seen].text());
        };
        bench.clock.onSleep = [&](int ms) {
            collect();
            timeline << QStringLiteral("wait %1").arg(ms);
        };
        bench.form().bbConnectClick();
        collect();
        bench.clock.onSleep = nullptr;

        // Keep only what the sensor sees: line levels, waits, purges and the handshake.
        QStringList seenBySensor;
        for (const QString& t : timeline)
            if (t.startsWith(QLatin1String("bitmode")) || t.startsWith(QLatin1String("wait")) ||
                t.startsWith(QLatin1String("purge")) || t.startsWith(QLatin1String("write")))
                seenBySensor << t;
        const QStringList expected = {
            "bitmode F7 20", "bitmode F3 20", "wait 500", "bitmode FB 20", "bitmode FF 20", "wait 250",
            "bitmode F7 20", "purge 3", "wait 50", "write EE F9 E7",
        };
        QCOMPARE(seenBySensor.mid(0, expected.size()), expected);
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
        bench.sensor->setFault(sim::Fault::WrongHandshake, wrongAnswer);
        bench.sensor->setFault(sim::Fault::NoAnswer, silent);
        bench.start();
        bench.selectAdapter();
        const int64_t before = bench.clock.nowMs();
        bench.form().bbConnectClick();
        QVERIFY(bench.log().contains(line));
        if (silent) // the echo arrives, the answer byte runs into its 1500 ms time-out
            QVERIFY(bench.clock.nowMs() - before >= 800 + 1500);
        if (line != QLatin1String("Connected with equipment!")) {
            QVERIFY(bench.form().session().handle() != nullptr); // the adapter stays open
            QVERIFY(!bench.form().data().readSuccess);      // no read-all after a failed handshake
        }
    }

    void disconnectDrivesLineTwoOnlyAndSendsNothing()
    {
        Bench bench;
        bench.start();
        bench.selectAdapter();
        setBackground(bench.widget("gbDongle"), winColour(kColourLime));
        bench.form().bbDisconnectClick();
        QStringList seen;
        for (const auto& e : bench.backend->wire())
            if (e.kind == WireEvent::SetBitMode || e.kind == WireEvent::Write)
                seen << QString::fromStdString(e.text());
        QCOMPARE(seen, (QStringList{"bitmode F7 20", "bitmode F3 20", "bitmode F7 20"}));
        QCOMPARE(bench.clock.waits().size(), size_t(1));
        QCOMPARE(bench.clock.waits()[0].ms, 500);
        QCOMPARE(bench.sensor->mode(), sim::Mode::Operating);
        QCOMPARE(bench.log().last(), QStringLiteral("Connection separately, equipment in the operating mode!"));
        QVERIFY(backgroundOf(bench.widget("gbDongle")) != winColour(kColourLime));
        for (const char* name : {"bbRead", "sbAbfrage", "bbReadVersion", "bbSend", "bbUpdate", "bbTempAbgleich",
                                 "bbLevel", "bbLevel0", "bbLevel1", "bbAbgleichMax", "bbAbgleichMin"})
            QVERIFY2(!bench.widget(name)->isEnabled(), name);
        QVERIFY(bench.form().isEnabled());
    }

    void connectWithoutAdapterStopsSilentlyAndColoursThePortBoxRed()
    {
        Bench bench({.withAdapter = false, .configurationMode = true, .show = false});
        bench.start();
        bench.form().clearLog();
        bench.form().bbConnectClick();
        QVERIFY(bench.log().isEmpty());
        QCOMPARE(backgroundOf(bench.widget("cbCom")), winColour(kColourRed));
        QVERIFY(bench.form().isEnabled());
    }
};

QTEST_MAIN(TestConnect)
#include "test_connect.moc"
