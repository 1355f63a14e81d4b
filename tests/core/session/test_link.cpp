// The session's adapter and the two line sequences: opening on demand, closing, choosing another
// adapter, connect with its handshake, disconnect.
#include <QtTest>

#include "support/SensorRig.h"

namespace {
const QStringList kLineView = {"bitmode", "wait", "purge", "write", "read", ">"};

enum class Handshake { Answered, WrongByte, Silent, SilentLine, Unplugged };
} // namespace

class TestSessionLink : public QObject {
    Q_OBJECT
private slots:
    void adapterOpensOnDemandOnceAndClosesOnce()
    {
        SensorRig rig;
        QVERIFY(!rig.session.isOpen());
        QVERIFY(rig.session.ensureOpen());
        QVERIFY(rig.session.isOpen());
        QVERIFY(rig.backend->isOpen());
        // Line settings once, at the open: 2400 baud, reads give up after 1500 ms.
        QCOMPARE(rig.wire(), (QStringList{"open 0", "baud 2400", "timeouts 1500"}));
        QCOMPARE(rig.observer.events, QStringList{"adapter opened"});

        // Open already: neither opened again nor told.
        QVERIFY(rig.session.ensureOpen());
        QCOMPARE(rig.wire().size(), 3);
        QCOMPARE(rig.observer.events.size(), 1);

        rig.clear();
        rig.session.close();
        QVERIFY(!rig.session.isOpen());
        QVERIFY(!rig.backend->isOpen());
        QCOMPARE(rig.wire(), QStringList{"close"});
        QCOMPARE(rig.waits(), QList<int>{150}); // the last request's bytes reach the sensor first
        rig.session.close();
        QCOMPARE(rig.wire(), QStringList{"close"});
        QVERIFY(rig.observer.events.isEmpty());
    }

    void missingAdapterIsToldAndTouchesNothing()
    {
        SensorRig rig({.adapter = false});
        QVERIFY(!rig.session.ensureOpen());
        QVERIFY(!rig.session.isOpen());
        // Every attempt is told, so the front end can colour its port box each time.
        QVERIFY(!rig.session.ensureOpen());
        QCOMPARE(rig.observer.events, (QStringList{"adapter not opened", "adapter not opened"}));
        QVERIFY(rig.backend->wire().empty());
    }

    void choosingAnotherAdapterClosesTheOpenOne()
    {
        SensorRig rig;
        rig.backend->addExtraDevice(kFtTypeFTX, 4242);
        rig.open();
        rig.session.selectAdapter(4242);
        QCOMPARE(rig.session.portId(), 4242u);
        QVERIFY(!rig.session.isOpen());
        QCOMPARE(rig.wire(), QStringList{"close"});
        // The next operation opens the new one, at its own device index.
        QVERIFY(rig.session.ensureOpen());
        QCOMPARE(rig.wire().value(1), QStringLiteral("open 1"));
        QVERIFY(!rig.backend->isOpen()); // the sensor's adapter stays closed
    }

    void takingOverAPortIdKeepsTheAdapterAsItIs()
    {
        SensorRig rig;
        rig.open();
        rig.session.setPortId(4242);
        QVERIFY(rig.session.isOpen());
        QVERIFY(rig.backend->wire().empty());
    }

    void connectDrivesTheLinesThenHandshakes()
    {
        SensorRig rig({.adapter = true, .configurationMode = false});
        QCOMPARE(rig.session.connect(), Exchange::Done);
        // Lines 3 and 2 low for 500 ms, both high, 250 ms, line 3 low again; then the handshake.
        // The front end hears when the line sequence begins and ends (before the 50 ms pause).
        QCOMPARE(rig.timeline(kLineView),
                 (QStringList{"> adapter opened", "> lines start", "bitmode F7 20", "bitmode F3 20", "wait 500",
                              "bitmode FB 20", "bitmode FF 20", "wait 250", "bitmode F7 20", "purge 3", "> lines done",
                              "wait 50", "write EE F9 E7", "read 3/3 EE F9 E7", "read 1/1 E7"}));
        QCOMPARE(rig.sensor->mode(), sim::Mode::Configuration);
        QVERIFY(rig.session.isOpen());
        QCOMPARE(rig.session.receiveBuffer()[0], uint8_t(0xE7));
    }

    void connectJudgesOnlyTheAnswerByte_data()
    {
        QTest::addColumn<int>("handshake");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("answerRead");
        QTest::addColumn<int>("elapsedMs");
        QTest::newRow("answer E7") << int(Handshake::Answered) << int(Exchange::Done)
                                   << QStringLiteral("read 1/1 E7") << 800;
        QTest::newRow("wrong byte") << int(Handshake::WrongByte) << int(Exchange::WrongAnswer)
                                    << QStringLiteral("read 1/1 00") << 800;
        // The echo comes at once; the answer byte runs into the read time-out.
        QTest::newRow("no answer") << int(Handshake::Silent) << int(Exchange::NoAnswer)
                                   << QStringLiteral("read 0/1") << 800 + 1500;
        // Without even the echo the 3-byte read waits as long before.
        QTest::newRow("no echo, no answer") << int(Handshake::SilentLine) << int(Exchange::NoAnswer)
                                            << QStringLiteral("read 0/1") << 800 + 1500 + 1500;
        // Line switching failures go unnoticed; only the handshake decides.
        QTest::newRow("adapter unplugged") << int(Handshake::Unplugged) << int(Exchange::NoAnswer)
                                           << QString() << 800;
    }
    void connectJudgesOnlyTheAnswerByte()
    {
        QFETCH(int, handshake);
        QFETCH(int, result);
        QFETCH(QString, answerRead);
        QFETCH(int, elapsedMs);
        SensorRig rig({.adapter = true, .configurationMode = false});
        rig.open();
        switch (Handshake(handshake)) {
        case Handshake::Answered: break;
        case Handshake::WrongByte: rig.sensor->setFault(sim::Fault::WrongHandshake); break;
        case Handshake::Silent: rig.sensor->setFault(sim::Fault::NoAnswer); break;
        case Handshake::SilentLine:
            rig.sensor->setFault(sim::Fault::NoAnswer);
            rig.backend->setEcho(false);
            break;
        case Handshake::Unplugged: rig.backend->setUnplugged(true); break;
        }
        QCOMPARE(int(rig.session.connect()), result);
        QCOMPARE(rig.elapsedMs(), int64_t(elapsedMs));
        QCOMPARE(rig.waits(), (QList<int>{500, 250, 50}));
        if (!answerRead.isEmpty())
            QCOMPARE(rig.wire().last(), answerRead);
        else
            QVERIFY(rig.backend->wire().empty());
        QVERIFY(rig.session.isOpen()); // a failed connect keeps the adapter
    }

    void disconnectDrivesLineTwoOnlyAndSendsNothing()
    {
        SensorRig rig;
        rig.open();
        QCOMPARE(rig.session.disconnect(), Exchange::Done);
        // Line 3 stays low while line 2 rises: the sensor comes up in its operating mode.
        QCOMPARE(rig.timeline(kLineView),
                 (QStringList{"> lines start", "bitmode F7 20", "bitmode F3 20", "wait 500", "bitmode F7 20", "> lines done"}));
        QCOMPARE(rig.count(WireEvent::Write), 0);
        QCOMPARE(rig.count(WireEvent::Read), 0);
        QCOMPARE(rig.sensor->mode(), sim::Mode::Operating);
        QVERIFY(rig.session.isOpen());
    }

    void disconnectTellsWhenTheLinesCannotBeSwitched()
    {
        // The adapter goes away with the sensor still in configuration mode: only the adapter's
        // failure to switch a line tells that the sensor did not go back.
        SensorRig rig;
        rig.open();
        rig.backend->setUnplugged(true);
        QCOMPARE(rig.session.disconnect(), Exchange::AdapterFailed);
        QCOMPARE(rig.sensor->mode(), sim::Mode::Configuration);
    }

    void disconnectOpensTheAdapterOnDemand()
    {
        SensorRig rig;
        QCOMPARE(rig.session.disconnect(), Exchange::Done);
        QCOMPARE(rig.wire().value(0), QStringLiteral("open 0"));
        QCOMPARE(rig.observer.events, (QStringList{"adapter opened", "lines start", "lines done"}));
        QCOMPARE(rig.sensor->mode(), sim::Mode::Operating);
    }

    void withoutAdapterNeitherSequenceRuns()
    {
        SensorRig rig({.adapter = false});
        QCOMPARE(rig.session.connect(), Exchange::NoAdapter);
        QCOMPARE(rig.session.disconnect(), Exchange::NoAdapter);
        QCOMPARE(rig.observer.events, (QStringList{"adapter not opened", "adapter not opened"}));
        QVERIFY(rig.backend->wire().empty());
        QVERIFY(rig.waits().isEmpty());
        QCOMPARE(rig.elapsedMs(), int64_t(0));
    }
};

QTEST_GUILESS_MAIN(TestSessionLink)
#include "test_link.moc"
