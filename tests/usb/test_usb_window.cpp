// The main window over the real USB path: search, connect and read-all through libftdi1 and
// libusb to an emulated FT232R with the simulated sensor behind it.
#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>
#include <QtTest>

#include "window/app/Colours.h"
#include "core/link/Crc32.h"
#include "usb/FtdiBackend.h"
#include "support/Bench.h"
#include "usb/UsbTestbed.h"

using namespace usbemu;

namespace {
using Kind = ChipEvent::Kind;
const char* const kSerial = "A50285BI";
} // namespace

class TestUsbWindow : public QObject {
    Q_OBJECT

    std::unique_ptr<UsbTestbed> bus;

    // The window with the real adapters only; the sensor's adapter is plugged in and found.
    std::shared_ptr<FtdiChip> startWithAdapter(Bench& bench)
    {
        auto chip = bus->plug(ft232r(kSerial), bench.sensor);
        setAdapterBackends({std::make_shared<FtdiBackend>()});
        bench.start();
        bench.form().bbSearchComClick();
        return chip;
    }

private slots:
    void initTestCase() { bus = std::make_unique<UsbTestbed>(); }
    void cleanupTestCase() { bus.reset(); }
    void cleanup() { bus->pullAll(); }

    void searchFindsTheAdapterByItsSerialNumber()
    {
        Bench bench({.withAdapter = false, .configurationMode = false, .show = false});
        bus->plug(ft2232h("FT6R2K1A"));
        startWithAdapter(bench);
        const QStringList log = bench.logFrom(QStringLiteral("------ Suche Ports ------"));
        QCOMPARE(log.value(1), QStringLiteral("1 Ports found:"));
        QCOMPARE(log.value(2), QStringLiteral("1. port-ID: %1").arg(crc32(kSerial)));
        QCOMPARE(bench.w<QComboBox>("cbCom")->currentText(), QString::number(crc32(kSerial)));
        QVERIFY(bench.widget("bbConnect")->isEnabled());
    }

    void connectDrivesTheChipsLinesThenReads()
    {
        Bench bench({.withAdapter = false, .configurationMode = false, .show = false});
        auto chip = startWithAdapter(bench);
        chip->clearEvents();
        std::vector<std::string> timeline;
        size_t seen = 0;
        auto collect = [&] {
            const auto events = chip->events();
            for (; seen < events.size(); ++seen)
                if (events[seen].kind == Kind::Vendor || events[seen].kind == Kind::BulkOut)
                    timeline.push_back(events[seen].text());
        };
        bench.clock.onSleep = [&](int ms) {
            collect();
            timeline.push_back("wait " + std::to_string(ms));
        };
        bench.form().bbConnectClick();
        collect();
        bench.clock.onSleep = nullptr;

        // Each line change as the chip gets it: the levels read back, then all four lines outputs
        // with the one line changed.
        const std::vector<std::string> expected = {
            // the open at 2400 baud
            "reset 0000 0001", "baud 4138 0000", "baud 04E2 0000", "data 0008 0001", "flow 0000 0001",
            // line 3 low, line 2 low, held
            "pins 0000 0001 -> FF", "bitmode 20F7 0001", "pins 0000 0001 -> 07", "bitmode 20F3 0001", "wait 500",
            // line 3 high, line 2 high, held
            "pins 0000 0001 -> 03", "bitmode 20FB 0001", "pins 0000 0001 -> 0B", "bitmode 20FF 0001", "wait 250",
            // line 3 low, both queues cleared, a pause, the handshake
            "pins 0000 0001 -> 0F", "bitmode 20F7 0001", "reset 0001 0001", "reset 0002 0001", "wait 50",
            "out EE F9 E7",
        };
        timeline.resize(std::min(timeline.size(), expected.size()));
        QCOMPARE(timeline, expected);
        QVERIFY(bench.log().contains(QStringLiteral("Connected with equipment!")));
        QCOMPARE(bench.sensor->mode(), sim::Mode::Configuration);
        // The read-all that follows got its block through the chip.
        QVERIFY(bench.form().data().readSuccess);
        QCOMPARE(backgroundOf(bench.widget("gbDongle")), winColour(kColourLime));
        QVERIFY(bench.form().isEnabled());
    }

    void pulledOutDuringReadAllLeavesTheWindowUsable()
    {
        Bench bench({.withAdapter = false, .configurationMode = true, .show = false});
        auto chip = startWithAdapter(bench);
        QVERIFY(bench.form().bbReadClick());
        bench.form().clearLog();

        chip->vanishAfterBytesIn(3 + 40);
        const int64_t before = bench.clock.nowMs();
        QVERIFY(!bench.form().bbReadClick());
        bus->pull(*chip);
        // Three attempts, and none of them waited for a read time-out.
        QVERIFY(bench.clock.nowMs() - before < kReadTimeoutMs);
        QVERIFY(bench.log().contains(QStringLiteral("No or wrong answer of the device!!!")));
        QVERIFY(bench.form().isEnabled());
        QVERIFY(bench.widget("bbRead")->isEnabled());

        bench.form().bbSearchComClick();
        QVERIFY(bench.logFrom(QStringLiteral("------ Suche Ports ------")).contains(QStringLiteral("0 Ports found:")));
        QVERIFY(!bench.form().session().isOpen());
        QVERIFY(!bench.widget("bbConnect")->isEnabled());

        // Plugged in again: found by the next search, and the sensor answers again.
        chip = bus->plug(ft232r(kSerial), bench.sensor);
        bench.form().bbSearchComClick();
        QVERIFY(bench.logFrom(QStringLiteral("------ Suche Ports ------")).contains(QStringLiteral("1 Ports found:")));
        bench.form().clearLog();
        bench.form().bbConnectClick();
        QVERIFY(bench.log().contains(QStringLiteral("Connected with equipment!")));
        QVERIFY(bench.form().data().readSuccess);
    }
};

QTEST_MAIN(TestUsbWindow)
#include "test_usb_window.moc"
