// Two adapters that announce the same port ID: a session told the second one works on the second
// one only, through connect, the update's own handle and the reopening after it.
#include <QtTest>

#include "core/clock/Clock.h"
#include "core/session/Session.h"
#include "core/update/HexImage.h"
#include "sim/Sensor.h"
#include "sim/SimBackend.h"

namespace {
// Both simulated adapters announce this port ID, so only the occurrence index passed to
// selectAdapter tells them apart.
constexpr uint32_t kShared = 4242;
}

class TestAdapterOccurrence : public QObject {
    Q_OBJECT

    VirtualClock clk;
    std::shared_ptr<sim::Sensor> firstSensor, secondSensor;
    std::shared_ptr<SimBackend> first, second;

private slots:
    // Each test gets a fresh virtual clock and two sensors, each behind its own backend. The
    // backends are registered first then second, and occurrence indices count in that order, so
    // index 1 means second.
    void init()
    {
        clk = VirtualClock();
        setClock(&clk);
        firstSensor = std::make_shared<sim::Sensor>();
        secondSensor = std::make_shared<sim::Sensor>();
        first = std::make_shared<SimBackend>(firstSensor, kShared);
        second = std::make_shared<SimBackend>(secondSensor, kShared);
        setAdapterBackends({first, second});
    }
    // The backends and clock are unregistered so that no later test reaches objects that belong to
    // this one.
    void cleanup()
    {
        setAdapterBackends({});
        setClock(nullptr);
    }

    void everyExchangeGoesToTheChosenOne()
    {
        Session session;
        session.selectAdapter(kShared, 1);
        QCOMPARE(session.connect(), Exchange::Done);
        QCOMPARE(secondSensor->mode(), sim::Mode::Configuration);
        QVERIFY(first->wire().empty());

        QCOMPARE(session.enterUpdateMode().status, Exchange::Done);
        FirmwareImage image;
        image.application().create(FirmwareImage::kApplicationFirst, FirmwareImage::kApplicationLast, 0xFFFFFFFFu, 0);
        image.application().lowestLoaded = 0;
        image.application().highestLoaded = 63;
        QCOMPARE(session.programImage(image).status, Exchange::Done);
        QVERIFY(secondSensor->updateFinished());
        // After programming, the session reopens the second adapter. The first adapter's wire
        // stays empty, and its sensor never leaves operating mode.
        session.reopenAfterUpdate();
        QVERIFY(second->isOpen());
        QVERIFY(first->wire().empty());
        QCOMPARE(firstSensor->mode(), sim::Mode::Operating);
    }

    void theFirstIsTheDefault()
    {
        // Giving only the port ID selects occurrence 0, which is the first registered backend.
        Session session(kShared);
        QCOMPARE(session.connect(), Exchange::Done);
        QVERIFY(first->isOpen());
        QVERIFY(second->wire().empty());
    }
};

QTEST_GUILESS_MAIN(TestAdapterOccurrence)
#include "test_adapter_occurrence.moc"
