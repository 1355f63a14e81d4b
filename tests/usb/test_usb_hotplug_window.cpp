// The main window follows adapters being plugged in and pulled out on the emulated bus, without a
// click on the search button: libftdi1 and libusb see the emulated chips, libusb's hot-plug
// notices come from umockdev's uevents.
//
// The notices travel from the uevent through libusb's monitor thread into the event loop, so the
// tests wait for them in real time (a few milliseconds; the limit only guards against a hang).
// Everything else runs on the virtual clock.
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include "core/link/Crc32.h"
#include "support/Bench.h"
#include "support/HexRecords.h"
#include "usb/FtdiBackend.h"
#include "usb/UsbTestbed.h"

using namespace usbemu;

namespace {
constexpr int kDeliveryLimitMs = 5000;
const char* const kSerialA = "A50285BI";
const char* const kSerialB = "DN04T7QZ";
const QString kSearchHeader = QStringLiteral("------ Suche Ports ------");
const QString kSeparator = QString(35, QLatin1Char('-'));
const QString kNoAnswer = QStringLiteral("No or wrong answer of the device!!!");

QString id(const char* serial) { return QString::number(crc32(serial)); }
QString pluggedIn(const char* serial) { return QStringLiteral("Adapter %1 was plugged in.").arg(id(serial)); }
QString unplugged(const char* serial) { return QStringLiteral("Adapter %1 was unplugged.").arg(id(serial)); }

QStringList items(const QComboBox* box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

// Three blocks of firmware, none of them all 0xFF.
QByteArray threeBlocksOfFirmware()
{
    QByteArray text;
    for (int address = 0; address < 3 * 64; address += 16) {
        QByteArray data;
        for (int i = 0; i < 16; ++i)
            data += char(((address + i) * 7 + 3) & 0xFF);
        text += record(0, address, data) + "\n";
    }
    return text + ":00000001FF\n";
}
} // namespace

class TestUsbHotplugWindow : public QObject {
    Q_OBJECT

    std::unique_ptr<UsbTestbed> bus;
    QTemporaryDir dir;

    // The window over the real adapters, following the bus, after a search.
    static void start(Bench& bench)
    {
        setAdapterBackends({std::make_shared<FtdiBackend>()});
        bench.start();
        bench.form().modes().warning = false;
        bench.form().followAdapters();
        bench.form().bbSearchComClick();
        bench.form().clearLog();
    }
    // Runs the firmware update with three blocks of firmware (no question: Warning mode is off).
    void runUpdate(Bench& bench)
    {
        const QString path = dir.filePath(QStringLiteral("firmware.hex"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(threeBlocksOfFirmware());
        file.close();
        bench.services.fileNext(path);
        bench.form().bbUpdateClick();
    }
    // The user picks the adapter from the box.
    static void choose(Bench& bench, const char* serial)
    {
        auto* box = bench.w<QComboBox>("cbCom");
        const int index = box->findText(id(serial));
        box->setCurrentIndex(index);
        emit box->activated(index);
    }
    static bool waitForLine(Bench& bench, const QString& line)
    {
        return QTest::qWaitFor([&] { return bench.log().contains(line); }, kDeliveryLimitMs);
    }
    // Inside a handler: until the window has heard of the change, whether it holds it back or
    // (wrongly) shows it at once.
    static bool waitForNotice(Bench& bench)
    {
        const qsizetype lines = bench.log().size();
        return QTest::qWaitFor([&] { return bench.form().adapterChangeWaiting() || bench.log().size() != lines; },
                               kDeliveryLimitMs);
    }
    // What the window offers once the adapter it worked with has gone: input, and a search.
    static void checkUsable(Bench& bench)
    {
        QVERIFY(bench.form().isEnabled());
        QVERIFY(bench.widget("bbSearchCom")->isEnabled());
        QVERIFY(!bench.form().session().isOpen());
        bench.form().clearLog();
        bench.w<QPushButton>("bbSearchCom")->click();
        QVERIFY(bench.log().contains(QStringLiteral("0 Ports found:")));
    }

private slots:
    void initTestCase() { bus = std::make_unique<UsbTestbed>(); }
    void cleanupTestCase() { bus.reset(); }
    void cleanup() { bus->pullAll(); }

    void plugInWithNoneOpenSearches()
    {
        Bench bench({.withAdapter = false, .configurationMode = false, .show = false});
        start(bench);
        QVERIFY(!bench.widget("bbConnect")->isEnabled());

        auto chip = bus->plug(ft232r(kSerialA), bench.sensor);
        QVERIFY(waitForLine(bench, kSeparator));
        QCOMPARE(bench.log(), (QStringList{kSearchHeader, QStringLiteral("1 Ports found:"),
                                           QStringLiteral("1. port-ID: ") + id(kSerialA), kSeparator}));
        QCOMPARE(bench.w<QComboBox>("cbCom")->currentText(), id(kSerialA));
        QVERIFY(bench.widget("bbConnect")->isEnabled());
        // Found, not opened: the chip told its strings and nothing else.
        QVERIFY(chip->texts({ChipEvent::Vendor, ChipEvent::BulkOut, ChipEvent::Claim}).empty());

        bench.form().bbConnectClick();
        QVERIFY(bench.log().contains(QStringLiteral("Connected with equipment!")));
        QCOMPARE(bench.sensor->mode(), sim::Mode::Configuration);
    }

    void plugInWhileOneIsOpenOnlyJoinsTheBox()
    {
        Bench bench({.withAdapter = false, .configurationMode = false, .show = false});
        auto open = bus->plug(ft232r(kSerialA), bench.sensor);
        start(bench);
        bench.form().bbConnectClick();
        QVERIFY(bench.form().data().readSuccess);
        bench.form().clearLog();
        open->clearEvents();

        bus->plug(ftx(kSerialB));
        QVERIFY(waitForLine(bench, pluggedIn(kSerialB)));
        QCOMPARE(bench.log(), QStringList{pluggedIn(kSerialB)});
        auto* box = bench.w<QComboBox>("cbCom");
        QCOMPARE(items(box), (QStringList{id(kSerialA), id(kSerialB)}));
        QCOMPARE(box->currentText(), id(kSerialA));
        // The open adapter heard nothing, and the sensor stays connected behind it.
        QVERIFY(open->events().empty());
        QVERIFY(bench.form().session().isOpen());
        QCOMPARE(bench.form().session().portId(), crc32(kSerialA));
        QCOMPARE(bench.sensor->mode(), sim::Mode::Configuration);
        QVERIFY(bench.form().bbReadClick());
    }

    // The window starts watching the bus only after its first frame: what was plugged in or
    // pulled out since the search of its first show is taken in when it catches up.
    void catchingUpTakesInWhatChangedUnwatched()
    {
        Bench bench({.withAdapter = false, .configurationMode = false, .show = false});
        setAdapterBackends({std::make_shared<FtdiBackend>()});
        auto early = bus->plug(ft232r(kSerialA));
        bench.start();
        bench.form().bbSearchComClick();
        bench.form().clearLog();
        bus->pull(*early);
        bus->plug(ftx(kSerialB), bench.sensor);

        bench.form().followAdapters();
        bench.form().catchUpWithAdapters();
        QCOMPARE(bench.log(), (QStringList{unplugged(kSerialA), kSearchHeader, QStringLiteral("1 Ports found:"),
                                           QStringLiteral("1. port-ID: ") + id(kSerialB), kSeparator}));
        auto* box = bench.w<QComboBox>("cbCom");
        QCOMPARE(items(box), QStringList{id(kSerialB)});
        QCOMPARE(box->currentText(), id(kSerialB));

        // Nothing came or went since: catching up once more changes nothing.
        bench.form().clearLog();
        bench.form().catchUpWithAdapters();
        QVERIFY(bench.log().isEmpty());
        // From now on the watcher follows the bus.
        bus->plug(ft232r(kSerialA));
        QVERIFY(waitForLine(bench, kSeparator));
        QStringList listed = items(box);
        listed.sort();
        QStringList both{id(kSerialA), id(kSerialB)};
        both.sort();
        QCOMPARE(listed, both);
    }

    void pullOut_data()
    {
        QTest::addColumn<bool>("pullSelected");
        QTest::addColumn<bool>("withSecond");
        QTest::addColumn<QStringList>("left");   // the box afterwards
        QTest::addColumn<QString>("selection"); // the box's current text afterwards
        QTest::addColumn<bool>("stillOpen");
        QTest::addColumn<bool>("deviceButtons"); // bbConnect and the other device buttons
        QTest::newRow("the selected one, another left") << true << true << QStringList{id(kSerialB)} << QString()
                                                        << false << true;
        QTest::newRow("the selected one, the only one") << true << false << QStringList{} << QString() << false
                                                        << false;
        QTest::newRow("another one") << false << true << QStringList{id(kSerialA)} << id(kSerialA) << true << true;
    }
    void pullOut()
    {
        QFETCH(bool, pullSelected);
        QFETCH(bool, withSecond);
        QFETCH(QStringList, left);
        QFETCH(QString, selection);
        QFETCH(bool, stillOpen);
        QFETCH(bool, deviceButtons);

        Bench bench({.withAdapter = false, .configurationMode = false, .show = false});
        auto selected = bus->plug(ft232r(kSerialA), bench.sensor);
        auto other = withSecond ? bus->plug(ftx(kSerialB)) : nullptr;
        start(bench);
        choose(bench, kSerialA);
        bench.form().bbConnectClick();
        QVERIFY(bench.form().session().isOpen());
        bench.form().clearLog();
        selected->clearEvents();

        bus->pull(pullSelected ? *selected : *other);
        const QString line = unplugged(pullSelected ? kSerialA : kSerialB);
        QVERIFY(waitForLine(bench, line));
        QCOMPARE(bench.log(), QStringList{line});
        auto* box = bench.w<QComboBox>("cbCom");
        QCOMPARE(items(box), left);
        QCOMPARE(box->currentText(), selection);
        QCOMPARE(bench.form().session().isOpen(), stillOpen);
        if (stillOpen)
            QVERIFY(selected->events().empty());
        for (const char* name : {"bbConnect", "bbRead", "bbReadVersion", "bbUpdate", "sbAbfrage"})
            QCOMPARE(bench.widget(name)->isEnabled(), deviceButtons);
        QVERIFY(bench.form().isEnabled());
        QVERIFY(bench.widget("bbSearchCom")->isEnabled());
    }

    void aReturningAdapterIsSelectedAgain()
    {
        Bench bench({.withAdapter = false, .configurationMode = false, .show = false});
        auto chosen = bus->plug(ftx(kSerialB), bench.sensor);
        bus->plug(ft232r(kSerialA));
        start(bench);
        // The user picks the adapter the search did not select.
        auto* box = bench.w<QComboBox>("cbCom");
        QCOMPARE(box->currentText(), id(kSerialA));
        choose(bench, kSerialB);
        QCOMPARE(bench.form().session().portId(), crc32(kSerialB));

        bus->pull(*chosen);
        QVERIFY(waitForLine(bench, unplugged(kSerialB)));
        QCOMPARE(box->currentIndex(), -1);
        bench.form().clearLog();

        chosen = bus->plug(ftx(kSerialB), bench.sensor);
        QVERIFY(waitForLine(bench, kSeparator));
        QCOMPARE(bench.log(), (QStringList{kSearchHeader, QStringLiteral("2 Ports found:"),
                                           QStringLiteral("1. port-ID: ") + id(kSerialA),
                                           QStringLiteral("2. port-ID: ") + id(kSerialB), kSeparator}));
        QCOMPARE(box->currentText(), id(kSerialB));
        QCOMPARE(bench.form().session().portId(), crc32(kSerialB));
        // And the sensor behind it answers.
        bench.form().bbConnectClick();
        QVERIFY(bench.log().contains(QStringLiteral("Connected with equipment!")));
        QVERIFY(!chosen->texts({ChipEvent::BulkOut}).empty());
    }

    void theStoredAdapterIsSelectedWhenItArrives()
    {
        // The program started without adapters; the port ID it keeps is the one it had stored.
        Bench bench({.withAdapter = false, .configurationMode = false, .show = false});
        Bench::storeValue(QStringLiteral("ComPort"), static_cast<int>(crc32(kSerialB)));
        start(bench);
        bus->plug(ftx(kSerialB), bench.sensor);
        bus->plug(ft232r(kSerialA));
        QVERIFY(waitForLine(bench, kSeparator));
        QCOMPARE(bench.log(), (QStringList{kSearchHeader, QStringLiteral("2 Ports found:"),
                                           QStringLiteral("1. port-ID: ") + id(kSerialA),
                                           QStringLiteral("2. port-ID: ") + id(kSerialB), kSeparator}));
        QCOMPARE(bench.w<QComboBox>("cbCom")->currentText(), id(kSerialB));
        QCOMPARE(bench.form().session().portId(), crc32(kSerialB));
    }

    void plugInDuringAnExchange_data()
    {
        QTest::addColumn<bool>("update"); // the firmware update, else a read-all
        QTest::addColumn<int>("atPump");
        QTest::addColumn<QString>("success"); // the handler's last line
        QTest::newRow("read-all") << false << 1 << QStringLiteral("Device data are read correctly!");
        QTest::newRow("update, between blocks") << true << 2 << QStringLiteral("Connect please again!");
    }
    void plugInDuringAnExchange()
    {
        QFETCH(bool, update);
        QFETCH(int, atPump);
        QFETCH(QString, success);

        Bench bench({.withAdapter = false, .configurationMode = true, .show = false});
        auto chip = bus->plug(ft232r(kSerialA), bench.sensor);
        start(bench);
        bool noticed = false;
        int pumps = 0;
        bench.services.onProcessEvents = [&] {
            if (++pumps != atPump)
                return;
            bus->plug(ftx(kSerialB));
            noticed = waitForNotice(bench);
        };
        if (update)
            runUpdate(bench);
        else
            QVERIFY(bench.form().bbReadClick());
        bench.services.onProcessEvents = nullptr;
        QVERIFY(noticed);
        QCOMPARE(bench.log().value(bench.log().size() - 1), success);

        // At the pump neither holds the adapter open (the read-all opens it just after, the update
        // has let it go while it programs): a search then would cut into them. Once they have
        // returned the adapter is open, and the newcomer only joins the box.
        QVERIFY(!bench.log().contains(kSearchHeader));
        QVERIFY(waitForLine(bench, pluggedIn(kSerialB)));
        QCOMPARE(bench.log().value(bench.log().size() - 1), pluggedIn(kSerialB));
        QCOMPARE(items(bench.w<QComboBox>("cbCom")), (QStringList{id(kSerialA), id(kSerialB)}));
        QCOMPARE(bench.w<QComboBox>("cbCom")->currentText(), id(kSerialA));
        QVERIFY(bench.form().session().isOpen());
        QCOMPARE(bench.form().session().portId(), crc32(kSerialA));
    }

    void pulledOutDuringAnExchange_data()
    {
        QTest::addColumn<bool>("update");     // the firmware update, else a read-all
        QTest::addColumn<int>("atPump");      // the handler's pump at which it happens
        QTest::addColumn<int>("cutAfterBytes"); // -1: pulled out there; else gone mid-transfer, pulled after
        QTest::addColumn<QString>("failure"); // the handler's failure line
        const QString blockFailure = QStringLiteral("Error: Unbekannte Blockantwort");
        QTest::newRow("read-all, pulled as it starts") << false << 1 << -1 << kNoAnswer;
        QTest::newRow("read-all, gone inside the block") << false << 1 << 3 + 40 << kNoAnswer;
        QTest::newRow("update, pulled between blocks") << true << 2 << -1 << blockFailure;
        QTest::newRow("update, gone inside a block's echo") << true << 2 << 30 << blockFailure;
    }
    void pulledOutDuringAnExchange()
    {
        QFETCH(bool, update);
        QFETCH(int, atPump);
        QFETCH(int, cutAfterBytes);
        QFETCH(QString, failure);

        Bench bench({.withAdapter = false, .configurationMode = true, .show = false});
        auto chip = bus->plug(ft232r(kSerialA), bench.sensor);
        start(bench);
        QVERIFY(bench.form().bbReadClick());
        bench.form().clearLog();

        int pumps = 0;
        int64_t cutAt = -1;
        bool noticed = false;
        bench.services.onProcessEvents = [&] {
            if (++pumps != atPump)
                return;
            cutAt = bench.clock.nowMs();
            if (cutAfterBytes >= 0) {
                chip->vanishAfterBytesIn(cutAfterBytes);
                return;
            }
            bus->pull(*chip);
            // The notice arrives while the handler is in the middle of its exchange.
            noticed = waitForNotice(bench);
        };
        if (update) {
            runUpdate(bench);
        } else {
            QVERIFY(!bench.form().bbReadClick());
        }
        bench.services.onProcessEvents = nullptr;
        QVERIFY(pumps >= atPump);
        // No transfer waited for its time-out once the chip had gone.
        QVERIFY(bench.clock.nowMs() - cutAt < kReadTimeoutMs);
        QVERIFY2(bench.log().contains(failure), qPrintable(bench.log().join(QLatin1Char('\n'))));
        if (cutAfterBytes < 0)
            QVERIFY(noticed);
        else
            bus->pull(*chip);
        // The handler had the last word; the adapter is let go once it has returned.
        QVERIFY(waitForLine(bench, unplugged(kSerialA)));
        QCOMPARE(bench.log().indexOf(unplugged(kSerialA)), bench.log().size() - 1);
        if (update) {
            QVERIFY(!bench.widget("bbUpdate")->isHidden());
            QVERIFY(bench.widget("lblUpdate")->isHidden());
        }
        checkUsable(bench);
    }
};

QTEST_MAIN(TestUsbHotplugWindow)
#include "test_usb_hotplug_window.moc"
