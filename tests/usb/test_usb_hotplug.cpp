// The hot-plug watcher against the emulated bus: umockdev's uevents reach libusb's monitor, and
// the watcher hears of accepted adapters only.
//
// The notices travel from the uevent through libusb's monitor thread into the event loop, so the
// tests wait for them in real time (a few milliseconds; the limit only guards against a hang).
#include <QtTest>

#include "core/clock/Clock.h"
#include "core/link/Crc32.h"
#include "core/link/Ft.h"
#include "usb/FtdiBackend.h"
#include "usb/UsbHotplug.h"
#include "usb/UsbTestbed.h"

using namespace usbemu;

namespace {
constexpr int kDeliveryLimitMs = 5000;

std::string text(const UsbHotplug::Change& c)
{
    return std::string(c.arrived ? "arrived " : "left ") + std::to_string(c.type) + " at " + c.path;
}
} // namespace

class TestUsbHotplug : public QObject {
    Q_OBJECT

    std::unique_ptr<UsbTestbed> bus;

private slots:
    void initTestCase() { bus = std::make_unique<UsbTestbed>(); }
    void cleanupTestCase() { bus.reset(); }
    void cleanup() { bus->pullAll(); }

    void reportsAcceptedAdaptersComingAndGoing()
    {
        std::vector<std::string> seen;
        UsbHotplug watcher([&](const UsbHotplug::Change& c) { seen.push_back(text(c)); });
        QVERIFY(watcher.active());

        auto r = bus->plug(ft232r("A50285BI"));
        bus->plug(keyboard());
        auto h = bus->plug(ft2232h("FT6R2K1A"));
        auto x = bus->plug(ftx("DN04T7QZ"));
        bus->pull(*h);
        bus->pull(*r);
        bus->pull(*x);
        // Notices keep their order: once the last one is there, the others have had their turn.
        const std::vector<std::string> expected = {"arrived 5 at 1-1", "arrived 9 at 1-4", "left 5 at 1-1",
                                                   "left 9 at 1-4"};
        QVERIFY(QTest::qWaitFor([&] { return seen.size() >= expected.size(); }, kDeliveryLimitMs));
        QCOMPARE(seen, expected);
    }

    void aListingOnTheNoticeShowsTheChange()
    {
        VirtualClock clk;
        setClock(&clk);
        setAdapterBackends({std::make_shared<FtdiBackend>()});
        std::vector<std::vector<uint32_t>> listings;
        UsbHotplug watcher([&](const UsbHotplug::Change&) {
            uint32_t ids[kListCapacity] = {};
            const int n = FtListPorts(kListCapacity, ids);
            listings.emplace_back(ids, ids + n);
        });
        auto chip = bus->plug(ft232r("A50285BI"));
        QVERIFY(QTest::qWaitFor([&] { return listings.size() == 1; }, kDeliveryLimitMs));
        QCOMPARE(listings[0], std::vector{crc32("A50285BI")});
        bus->pull(*chip);
        QVERIFY(QTest::qWaitFor([&] { return listings.size() == 2; }, kDeliveryLimitMs));
        QCOMPARE(listings[1], std::vector<uint32_t>{});
        setAdapterBackends({});
        setClock(nullptr);
    }

    void eachWatcherHearsForItself()
    {
        int first = 0;
        int second = 0;
        auto one = std::make_unique<UsbHotplug>([&](const UsbHotplug::Change&) { ++first; });
        UsbHotplug two([&](const UsbHotplug::Change&) { ++second; });
        bus->plug(ft232r("A50285BI"));
        QVERIFY(QTest::qWaitFor([&] { return first == 1 && second == 1; }, kDeliveryLimitMs));
        // A watcher that is gone hears nothing more; the other one goes on.
        one.reset();
        bus->plug(ftx("DN04T7QZ"));
        QVERIFY(QTest::qWaitFor([&] { return second == 2; }, kDeliveryLimitMs));
        QCOMPARE(first, 1);
    }
};

QTEST_GUILESS_MAIN(TestUsbHotplug)
#include "test_usb_hotplug.moc"
