// tarvo-cli on the real USB path: a station tells its adapters apart by their serial numbers, which
// come from the chips' own string descriptors, and where two cloned adapters share one, nothing is
// guessed.
#include <QJsonArray>
#include <QtTest>

#include "cli/CliRun.h"
#include "core/clock/Clock.h"
#include "core/link/Crc32.h"
#include "core/link/Ft.h"
#include "sim/Sensor.h"
#include "usb/FtdiBackend.h"
#include "usb/UsbTestbed.h"

using namespace usbemu;

namespace {
// Read requests the sensor received: what shows that a run worked on it.
int reads(const sim::Sensor& s)
{
    const std::vector<uint8_t> read{1, 254, 255};
    return int(std::count(s.frames().begin(), s.frames().end(), read));
}
} // namespace

class TestUsbCli : public QObject {
    Q_OBJECT

    std::unique_ptr<UsbTestbed> bus;
    VirtualClock clk;
    std::shared_ptr<sim::Sensor> first, second;

private slots:
    void initTestCase() { bus = std::make_unique<UsbTestbed>(); }
    void cleanupTestCase() { bus.reset(); }
    void init()
    {
        clk = VirtualClock();
        setClock(&clk);
        first = std::make_shared<sim::Sensor>();
        second = std::make_shared<sim::Sensor>();
        setAdapterBackends({std::make_shared<FtdiBackend>()});
    }
    void cleanup()
    {
        setAdapterBackends({});
        bus->pullAll();
        setClock(nullptr);
        interrupt::clear();
    }

    void listShowsSerialDescriptionAndBusPath()
    {
        bus->plug(ft232r("A50285BI"), first);
        bus->plug(keyboard());
        bus->plug(ftx("DN04T7QZ"), second);
        const CliResult text = runCli({"list"});
        QCOMPARE(text.status, 0);
        // In the order the bus lists them, which is not the order of the ports.
        QCOMPARE(text.out, QString("2 adapters found:\n"
                                   "1. port ID %1  FT-X  serial DN04T7QZ  USB 1-3  FT230X Basic UART\n"
                                   "2. port ID %2  FT232R  serial A50285BI  USB 1-1  FT232R USB UART\n")
                               .arg(crc32("DN04T7QZ"))
                               .arg(crc32("A50285BI")));
        const QJsonArray adapters = runCli({"list", "--json"}).json().value("adapters").toArray();
        QCOMPARE(adapters.size(), 2);
        const QJsonObject x = adapters[0].toObject();
        QCOMPARE(x.value("port_id").toInteger(), qint64(crc32("DN04T7QZ")));
        QCOMPARE(x.value("type").toString(), QString("FT-X"));
        QCOMPARE(x.value("serial").toString(), QString("DN04T7QZ"));
        QCOMPARE(x.value("description").toString(), QString("FT230X Basic UART"));
        QCOMPARE(x.value("bus_path").toString(), QString("1-3"));
        QCOMPARE(x.value("simulated").toBool(), false);
        QCOMPARE(reads(*first) + reads(*second), 0); // listing opens nothing
    }

    void serialChoosesTheAdapter_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("readsFirst");
        QTest::addColumn<int>("readsSecond");
        QTest::addColumn<QString>("message"); // on standard error
        QTest::newRow("the FT-X by its serial") << QStringList{"read", "--serial", "DN04T7QZ"} << 0 << 0 << 1 << "";
        QTest::newRow("the FT232R by its serial") << QStringList{"read", "--serial", "A50285BI"} << 0 << 1 << 0 << "";
        QTest::newRow("a serial nobody has")
            << QStringList{"read", "--serial", "A50285BJ"} << 1 << 0 << 0
            << "No adapter with serial A50285BJ is listed; the listed serials: DN04T7QZ, A50285BI";
        QTest::newRow("none chosen") << QStringList{"read"} << 2 << 0 << 0 << "";
    }
    void serialChoosesTheAdapter()
    {
        QFETCH(QStringList, args);
        QFETCH(int, status);
        QFETCH(int, readsFirst);
        QFETCH(int, readsSecond);
        QFETCH(QString, message);
        bus->plug(ft232r("A50285BI"), first);
        bus->plug(ftx("DN04T7QZ"), second);
        const CliResult r = runCli(args);
        QCOMPARE(r.status, status);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        QCOMPARE(reads(*first), readsFirst);
        QCOMPARE(reads(*second), readsSecond);
    }

    // Cloned adapters share a serial number (and so the port ID made from it): the serial names
    // both, and the command refuses before it opens either.
    void aSerialTwoAdaptersShareChoosesNone()
    {
        bus->plug(ft232r("CLONE001"), first);
        bus->plug(ftx("DN04T7QZ"));
        bus->plug(ft232r("CLONE001"), second);
        const CliResult r = runCli({"read", "--serial", "CLONE001", "--json"});
        QCOMPARE(r.status, 2);
        const QString id = QString::number(crc32("CLONE001"));
        QVERIFY2(r.err.contains(QString("Serial CLONE001 names 2 adapters, so none is chosen: %1 (FT232R, FT232R USB "
                                        "UART) at USB 1-3 and %1 (FT232R, FT232R USB UART) at USB 1-1")
                                    .arg(id)),
                 qPrintable(r.err));
        QCOMPARE(reads(*first) + reads(*second), 0);
        // The list shows both, told apart by where they sit.
        const QString list = runCli({"list"}).out;
        QVERIFY2(list.contains(QString("1. port ID %1  FT232R  serial CLONE001  USB 1-3  FT232R USB UART\n").arg(id)),
                 qPrintable(list));
        QVERIFY(list.contains(QString("3. port ID %1  FT232R  serial CLONE001  USB 1-1  FT232R USB UART\n").arg(id)));
    }
};

QTEST_GUILESS_MAIN(TestUsbCli)
#include "test_usb_cli.moc"
