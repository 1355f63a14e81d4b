// Several sensors at once: one session and one thread per adapter, on the real clock (the virtual
// clock is for one thread). Each run takes about 1.5 s of line sequences.
#include <QJsonArray>
#include <QTemporaryDir>
#include <QtTest>

#include "CliRun.h"
#include "core/device/Versions.h"
#include "core/clock/Clock.h"
#include "core/params/IniFile.h"
#include "sim/Sensor.h"
#include "sim/SimBackend.h"

namespace {
struct Bed {
    std::shared_ptr<sim::Sensor> sensor = std::make_shared<sim::Sensor>();
    std::shared_ptr<SimBackend> backend;
    explicit Bed(uint32_t portId) : backend(std::make_shared<SimBackend>(sensor, portId)) {}
    int readAlls() const
    {
        const std::vector<uint8_t> request{1, 254, 255};
        return int(std::count(sensor->frames().begin(), sensor->frames().end(), request));
    }
    int64_t firstOpen() const { return at(WireEvent::Open); }
    int64_t lastClose() const
    {
        int64_t t = -1;
        for (const WireEvent& e : backend->wire())
            if (e.kind == WireEvent::Close)
                t = e.atMs;
        return t;
    }
    int64_t at(WireEvent::Kind kind) const
    {
        for (const WireEvent& e : backend->wire())
            if (e.kind == kind)
                return e.atMs;
        return -1;
    }
};
} // namespace

class TestCliConcurrent : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

private slots:
    // No catalogue is set up: the command line's texts are its own.
    void initTestCase() { QVERIFY(dir.isValid()); }
    void cleanup() { setAdapterBackends({}); }

    void everyAdapterAtOnceReportedInListOrder()
    {
        // Two adapters share a port ID; one sensor does not answer.
        std::vector<Bed> beds;
        for (uint32_t id : {11u, 12u, 11u, 13u})
            beds.emplace_back(id);
        beds[1].sensor->setFault(sim::Fault::NoAnswer);
        beds[3].sensor->setIdentification(40, 9, 17);
        setAdapterBackends({beds[0].backend, beds[1].backend, beds[2].backend, beds[3].backend});

        const CliResult r = runCli({"--all", "--json", "read"});
        QCOMPARE(r.status, 1); // the highest of 0, 1, 0, 0
        const QJsonArray adapters = r.json().value("adapters").toArray();
        QCOMPARE(adapters.size(), 4);
        const std::vector<int> ids{11, 12, 11, 13};
        for (int i = 0; i < 4; ++i) {
            const QJsonObject a = adapters[i].toObject();
            QCOMPARE(a.value("port_id").toInt(), ids[size_t(i)]);
            QCOMPARE(a.value("ok").toBool(), i != 1);
        }
        QCOMPARE(adapters[3].toObject().value("identification").toObject().value("model").toString(), modelName(9));
        QCOMPARE(adapters[1].toObject().value("error").toString(), QString("no connection: no or a wrong answer to the handshake"));
        // Each sensor was read once: the two with the same port ID are two sensors.
        QCOMPARE(beds[0].readAlls(), 1);
        QCOMPARE(beds[1].readAlls(), 0);
        QCOMPARE(beds[2].readAlls(), 1);
        QCOMPARE(beds[3].readAlls(), 1);
        // All of them were open at once: every adapter opened before any was let go.
        int64_t lastOpen = 0, firstClose = INT64_MAX;
        for (const Bed& b : beds) {
            QCOMPARE(b.sensor->mode(), sim::Mode::Operating);
            lastOpen = std::max(lastOpen, b.firstOpen());
            firstClose = std::min(firstClose, b.lastClose());
        }
        QVERIFY2(lastOpen < firstClose, qPrintable(QString("%1 %2").arg(lastOpen).arg(firstClose)));
    }

    void severalSavesGoToAFileEach()
    {
        std::vector<Bed> beds;
        for (uint32_t id : {11u, 12u, 11u, 13u})
            beds.emplace_back(id);
        beds[2].sensor->setIdentification(23, 7, 17);
        setAdapterBackends({beds[0].backend, beds[1].backend, beds[2].backend, beds[3].backend});

        const QString base = dir.filePath("line4.ini");
        const CliResult r = runCli({"--port-id", "11", "--port-id", "13", "save", base});
        QCOMPARE(r.status, 0);
        QCOMPARE(beds[1].backend->wire().size(), size_t(0)); // not chosen, not touched
        const QStringList files = {"line4-11.ini", "line4-11-2.ini", "line4-13.ini"};
        const QStringList models = {modelName(2), modelName(7), modelName(2)};
        for (int i = 0; i < 3; ++i) {
            IniFile ini;
            QVERIFY(QFileInfo(dir.filePath(files[i])).isFile());
            QVERIFY(ini.load(dir.filePath(files[i])));
            QCOMPARE(ini.readString("settings", "HWID"), models[i]);
            QVERIFY(r.out.contains("Settings saved to " + dir.filePath(files[i])));
        }
        QVERIFY(!QFileInfo::exists(base));
    }
};

QTEST_GUILESS_MAIN(TestCliConcurrent)
#include "test_cli_concurrent.moc"
