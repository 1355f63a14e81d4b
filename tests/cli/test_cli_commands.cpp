// Every tarvo-cli command against the simulated sensor through the real adapter layer, on the
// virtual clock: the frames the sensor receives, the state it is left in, the exit status and
// what a script reads from the JSON document.
#include <QDate>
#include <QJsonArray>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QtTest>

#include "CliRun.h"
#include "core/device/CalibrationDate.h"
#include "core/device/DeviceBlock.h"
#include "core/device/Versions.h"
#include "core/clock/Clock.h"
#include "core/params/IniFile.h"
#include "sim/Sensor.h"
#include "sim/SimBackend.h"
#include "support/HexRecords.h"

using Bytes = std::vector<uint8_t>;
// Registers the byte vector with Qt's meta-type system so it can be a QTest data column and be
// read back with QFETCH.
Q_DECLARE_METATYPE(Bytes)
using Frames = std::vector<Bytes>;
// A whole exchange as data: the rows below list the frames the sensor must receive, and QFETCH
// needs this type registered to hand them over.
Q_DECLARE_METATYPE(Frames)

namespace {
// The port ID of the single simulated adapter that init installs. Every JSON report and every
// error line names the adapter by it, and the listed serial is "SIM" followed by its eight hex
// digits: this one gives SIM7A5F0001, and port 77 (0x4D) gives SIM0000004D.
constexpr uint32_t kPort = 0x7A5F0001;
// The twelve parameter names in index order. Index j is the EEPROM address the sensor writes a
// parameter to, as the code byte of request(value, j), and it is also the parameter's position at
// the start of the 140-byte block. So kFields.indexOf(name) doubles as an EEPROM address.
const QStringList kFields = {"FrequencyOn", "FrequencyOff", "Config", "NoLevelTime", "Reference0", "Reference1",
                             "LevelMin", "LevelMax", "Offset", "Cycle", "CompareCount", "ucQTmin"};

// A three-byte frame: the data byte, the command code, and their sum truncated to eight bits. For
// example, request(253, 253) is {253, 253, 250} because 506 mod 256 is 250, and request(1, 254) is
// {1, 254, 255}.
Bytes request(uint8_t data, uint8_t code) { return {data, code, uint8_t(data + code)}; }

// The settings the simulated sensor leaves production with, as a settings file.
const char* const kFactorySettings =
    "[settings]\nHWID=GL-120\nVersion=170\nFrequencyOn=5\nFrequencyOff=5\nConfig=64\nNoLevelTime=10\n"
    "Reference0=20\nReference1=200\nLevelMin=90\nLevelMax=110\nOffset=10\nCycle=1\nCompareCount=2\n"
    "ucQTmin=0\nLegend=line 4\n";

// Whether `wanted` appears in `frames` in this order (other frames may come between).
bool inOrder(const Frames& frames, const Frames& wanted)
{
    // w counts how many of the wanted frames have been matched so far. The match is greedy and in
    // order: for frames A X B C, the wanted list A B passes and B A fails. An empty wanted list
    // always passes.
    size_t w = 0;
    for (const Bytes& f : frames)
        if (w < wanted.size() && f == wanted[w])
            ++w;
    return w == wanted.size();
}

// An Intel HEX text of 16-byte data records (record type 0) covering `bytes` rounded up to a whole
// record, followed by the end-of-file record (type 1). For 3 * 64 bytes this gives twelve data
// records, which the update counts as three 64-byte blocks.
QByteArray hexImage(int bytes)
{
    QByteArray text;
    for (int a = 0; a < bytes; a += 16) {
        QByteArray data;
        for (int i = 0; i < 16; ++i)
            data += char((a + i) * 3);
        text += record(0, a, data) + "\n";
    }
    return text + record(1, 0, {}) + "\n";
}
} // namespace

// Drives the command line in-process against one simulated sensor on the virtual clock. Each test
// function, and each data row, gets a fresh sensor, backend and clock from init. The temporary
// folder persists for the whole run, so files written in a _data function are still there when its
// rows execute.
class TestCliCommands : public QObject {
    Q_OBJECT

    VirtualClock clk;
    // The simulated sensor behind the adapter. Tests arm its faults and calibration results and
    // then inspect the frames it got, its EEPROM, its flash and its mode.
    std::shared_ptr<sim::Sensor> sensor;
    // The adapter the command line finds. Its wire() record shows whether anything was opened or
    // exchanged at all, and isOpen() shows whether the run closed it.
    std::shared_ptr<SimBackend> backend;
    // Holds every settings and HEX file the tests write, and the state folder the service record
    // goes into.
    QTemporaryDir dir;

    // Writes content to a file in the temporary folder and returns its full path, or an empty
    // string if the file cannot be opened. QFile closes when it leaves scope, so the content is on
    // disk before the caller hands the path to the command line.
    QString write(const QString& name, const QByteArray& content)
    {
        QFile f(dir.filePath(name));
        if (!f.open(QIODevice::WriteOnly))
            return {};
        f.write(content);
        return f.fileName();
    }
    // Only builds the path. Nothing is created, which the "no such file" and "no such folder" rows
    // rely on.
    QString path(const QString& name) const { return dir.filePath(name); }

private slots:
    // No catalogue is set up: the command line's texts are its own.
    void initTestCase() { QVERIFY(dir.isValid()); }
    // Runs before every test function and every data row, so faults, frames and EEPROM changes
    // never carry over from one row to the next.
    void init()
    {
        // Replaces the whole clock, so virtual time restarts for this row. It is installed by
        // address, which is why it stays a member that outlives each run.
        clk = VirtualClock();
        setClock(&clk);
        sensor = std::make_shared<sim::Sensor>();
        backend = std::make_shared<SimBackend>(sensor, kPort);
        // Only this adapter is visible to runCli. The adapter tests install a second one
        // themselves.
        setAdapterBackends({backend});
    }
    // Uninstalls the backends and the clock, whose members are replaced by the next init. It also
    // drops any Ctrl-C request a test left pending.
    void cleanup()
    {
        setAdapterBackends({});
        setClock(nullptr);
        interrupt::clear();
    }

    // Each row names a command and the frames that must appear after the handshake, in order.
    // Other frames may come between them.
    void everyCommandConnectsWorksAndLeavesOperatingMode_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<Frames>("frames"); // what the sensor must receive after the handshake
        // This rewrites the same file each time a data function runs, so rows in different test
        // functions can share its path.
        const QString settings = write("factory.ini", kFactorySettings);
        const QString hex = write("three-blocks.hex", hexImage(3 * 64));
        // The temperature calibration writes the day, month and year of the run, so the expected
        // frames depend on today's date.
        const CalibrationDate today = dateBytes(QDate::currentDate());
        // The identification first, then the twelve writes and the read-back.
        Frames send{request(253, 253)};
        // The parameter values of kFactorySettings in field order (Config=64 is 0x40). A send
        // writes each one as request(value, index) and then reads the block back.
        const uint8_t factory[12] = {5, 5, 0x40, 10, 20, 200, 90, 110, 10, 1, 2, 0};
        for (int j = 0; j < 12; ++j)
            send.push_back(request(factory[j], uint8_t(j)));
        send.push_back(request(1, 254));

        // Code 254 with data 1 is the block read: readReportsWhatTheSensorSent finds a 140-byte
        // answer to it on the wire. Most commands end with this read so that their report shows
        // the sensor's state afterwards.
        QTest::newRow("read") << QStringList{"read"} << Frames{request(1, 254)};
        QTest::newRow("save") << QStringList{"save", path("saved.ini")} << Frames{request(1, 254)};
        QTest::newRow("diff") << QStringList{"diff", settings} << Frames{request(1, 254)};
        QTest::newRow("send") << QStringList{"send", settings} << send;
        QTest::newRow("version") << QStringList{"version"} << Frames{request(253, 253)};
        // Nine single-byte EEPROM reads, all with code 251 and the address as the data byte: the
        // date at 0xF0 to 0xF2 and six counters. The "6 of 6 counters" fault row counts those six.
        QTest::newRow("info") << QStringList{"info"}
                              << Frames{request(0xF0, 251), request(0xF1, 251), request(0xF2, 251), request(0xFE, 251),
                                        request(0xFF, 251), request(0xFC, 251), request(0xFD, 251),
                                        request(0xFB, 251), request(0xFA, 251)};
        // Teach and calibrate send code 252 with a selector as data: open 3, covered 2, min 0, max
        // 1. Each one is followed by a refresh read. store-reference uses selector 4 and is not
        // followed by one.
        QTest::newRow("teach open") << QStringList{"teach", "open"} << Frames{request(3, 252), request(1, 254)};
        QTest::newRow("teach covered") << QStringList{"teach", "covered"} << Frames{request(2, 252), request(1, 254)};
        QTest::newRow("calibrate min") << QStringList{"calibrate", "min"} << Frames{request(0, 252), request(1, 254)};
        QTest::newRow("calibrate max") << QStringList{"calibrate", "max"} << Frames{request(1, 252), request(1, 254)};
        QTest::newRow("calibrate both") << QStringList{"calibrate", "both"}
                                        << Frames{request(0, 252), request(1, 254), request(1, 252), request(1, 254)};
        // The block is read first. Then 0 is written to addresses 14 and 15, the block is read
        // again, address 0xF0 is read, and finally today's day, month and year are written to
        // 0xF0, 0xF1 and 0xF2.
        QTest::newRow("calibrate temperature")
            << QStringList{"calibrate", "temperature"}
            << Frames{request(1, 254), request(0, 14), request(0, 15), request(1, 254), request(0xF0, 251),
                      request(today.day, 0xF0), request(today.month, 0xF1), request(today.year, 0xF2)};
        QTest::newRow("store-reference") << QStringList{"store-reference"} << Frames{request(4, 252)};
        // The address argument is accepted in hex: 0x0b becomes the data byte 11 of a code-251
        // read.
        QTest::newRow("eeprom read") << QStringList{"eeprom", "read", "0x0b"} << Frames{request(11, 251)};
        QTest::newRow("eeprom dump") << QStringList{"eeprom", "dump"} << Frames{request(255, 255)};
        // A byte write has the same shape as a parameter write: value as data, address as code. It
        // is then read back with code 251 at the same address.
        QTest::newRow("eeprom write") << QStringList{"eeprom", "write", "200", "0x5A"}
                                      << Frames{request(0x5A, 200), request(200, 251)};
        // An update starts with a 250/250 request. It then sends frames that do not have the
        // three-byte request shape; two of them are listed here.
        QTest::newRow("update") << QStringList{"update", hex} << Frames{request(250, 250), Bytes{0xA3}, Bytes{0xEE, 0xEE}};
    }
    void everyCommandConnectsWorksAndLeavesOperatingMode()
    {
        QFETCH(QStringList, args);
        QFETCH(Frames, frames);
        // Selectors 0 to 3 report the values 60, 100, 140 and 180 (for example s = 2 gives 60 +
        // 80) with status 0, so every teach and calibration row succeeds.
        for (int s = 0; s < 4; ++s)
            sensor->setCalibrationResult(s, uint8_t(60 + 40 * s), 0);

        // --yes lets the changing commands go ahead, and --json makes standard output a single
        // document the checks can parse.
        const CliResult r = runCli(args + QStringList{"--json", "--yes"});
        QVERIFY2(r.status == 0, qPrintable(r.err));
        // A successful run may put progress on standard error, but no line with the program's
        // error prefix.
        QVERIFY2(!r.err.contains("tarvo-cli:"), qPrintable(r.err)); // only an update's progress goes there
        const QJsonObject a = r.adapter();
        QCOMPARE(r.json().value("adapters").toArray().size(), 1);
        // JSON numbers arrive as doubles, so the port ID is compared as one.
        QCOMPARE(a.value("port_id").toDouble(), double(kPort));
        QCOMPARE(a.value("type").toString(), QString("Simulated sensor"));
        QCOMPARE(a.value("ok").toBool(), true);
        QVERIFY(a.value("error").isNull());
        // Only the update row reports that the sensor must be switched off and on.
        QCOMPARE(a.value("power_cycle_needed").toBool(), args[0] == "update");

        const Frames& got = sensor->frames();
        QVERIFY(!got.empty());
        // Every session opens with this handshake frame. Its last byte follows the same sum rule
        // as request: 0xEE + 0xF9 = 0x1E7, whose low byte is 0xE7.
        QCOMPARE(got.front(), (Bytes{0xEE, 0xF9, 0xE7}));
        QVERIFY(inOrder(got, frames));
        // This assertion holds for every row, update included.
        QCOMPARE(sensor->mode(), sim::Mode::Operating);
        // The run closes the adapter whatever the command was.
        QVERIFY(!backend->isOpen());
    }

    // Every command that changes the sensor must refuse to run without --yes.
    void changingCommandsWithoutYesSendNothing_data()
    {
        QTest::addColumn<QStringList>("args");
        const QString settings = write("factory.ini", kFactorySettings);
        const QString hex = write("one-block.hex", hexImage(64));
        QTest::newRow("send") << QStringList{"send", settings};
        QTest::newRow("teach open") << QStringList{"teach", "open"};
        QTest::newRow("teach covered") << QStringList{"teach", "covered"};
        QTest::newRow("calibrate min") << QStringList{"calibrate", "min"};
        QTest::newRow("calibrate max") << QStringList{"calibrate", "max"};
        QTest::newRow("calibrate both") << QStringList{"calibrate", "both"};
        QTest::newRow("calibrate temperature") << QStringList{"calibrate", "temperature"};
        QTest::newRow("store-reference") << QStringList{"store-reference"};
        QTest::newRow("eeprom write") << QStringList{"eeprom", "write", "3", "4"};
        QTest::newRow("update") << QStringList{"update", hex};
    }
    // Each row runs twice, once as text and once as JSON. Both runs must end with status 2 and an
    // error naming --yes.
    void changingCommandsWithoutYesSendNothing()
    {
        QFETCH(QStringList, args);
        for (bool json : {false, true}) {
            const CliResult r = runCli(json ? args + QStringList{"--json"} : args);
            QCOMPARE(r.status, 2);
            QVERIFY2(r.err.contains("--yes"), qPrintable(r.err));
            // The backend is not reset between the two runs, so an empty wire after the second run
            // covers both.
            QVERIFY(backend->wire().empty()); // not even the adapter was opened
            if (json) {
                // In JSON mode the document still appears, with no adapter entries and a top-level
                // error.
                QCOMPARE(r.json().value("adapters").toArray().size(), 0);
                QVERIFY(r.json().value("error").toString().contains("--yes"));
            } else {
                // In text mode the refusal goes only to standard error.
                QCOMPARE(r.out, QString());
            }
        }
    }

    void readReportsWhatTheSensorSent()
    {
        // Firmware 31, hardware ID 7, required tool 17, as the identification checks below expect.
        sensor->setIdentification(31, 7, 17);
        sensor->setRawTemperature(560);
        // Changes one parameter away from the factory value so the report has to come from the
        // sensor rather than from defaults.
        sensor->setEeprom(kOffset, 17);
        const CliResult r = runCli({"--json", "read"});
        QCOMPARE(r.status, 0);
        const QJsonObject a = r.adapter();

        // The block as it came over the line.
        Bytes block;
        // Keeps the last 140-byte read seen on the wire, which is the block the report is built
        // from.
        for (const WireEvent& e : backend->wire())
            if (e.kind == WireEvent::Read && e.bytes.size() == 140)
                block = e.bytes;
        QCOMPARE(block.size(), size_t(140));
        const QJsonObject p = a.value("parameters").toObject();
        QCOMPARE(p.keys().size(), 12);
        // The first twelve bytes of the block are the parameters in kFields order. toInt(-1) makes
        // a missing key fail the comparison.
        for (int j = 0; j < 12; ++j)
            QCOMPARE(p.value(kFields[j]).toInt(-1), int(block[size_t(j)]));
        QCOMPARE(p.value("Offset").toInt(), 17);

        uint8_t curve[255] = {};
        // assembleCurve unpacks the curve from the block and returns its last index, so the report
        // must carry exactly last + 1 samples.
        const int last = assembleCurve(block.data(), curve);
        const QJsonArray samples = a.value("curve").toArray();
        QCOMPARE(samples.size(), last + 1);
        for (int i = 0; i <= last; ++i)
            QCOMPARE(samples[i].toInt(-1), int(curve[i]));

        const DeviceBlock d = decodeBlock(block.data());
        // The temperature is recomputed from the decoded block with the hardware ID 7 set above.
        QCOMPARE(a.value("temperature_c").toInt(), temperatureC(d.rawTemperature, d.temperatureOffset, 7));
        // This pins the concrete figure with integer arithmetic: 5400 / 76 = 71, and 71 + 22 = 93
        // °C.
        QCOMPARE(a.value("temperature_c").toInt(), (60 * 90) / 76 + 22);
        const QJsonObject id = a.value("identification").toObject();
        QCOMPARE(id.value("firmware").toInt(), 31);
        QCOMPARE(id.value("hardware_id").toInt(), 7);
        QCOMPARE(id.value("required").toInt(), 17);
        QCOMPARE(id.value("model").toString(), modelName(7));
        // Firmware 31 is shown as V3.1 and the required tool 17 as V1.7x. This tool is V1.70, so
        // the firmware is compatible.
        QCOMPARE(id.value("firmware_text").toString(), QString("V3.1"));
        QCOMPARE(id.value("required_text").toString(), QString("V1.7x"));
        QCOMPARE(a.value("compatible").toBool(), true);
    }

    void textIsForPeopleAndErrorsGoToStandardError()
    {
        const CliResult good = runCli({"read"});
        QCOMPARE(good.status, 0);
        // The text report starts with the adapter's header. The lines below it are indented by two
        // blanks.
        QVERIFY(good.out.startsWith(QString("Adapter %1 (Simulated sensor)\n").arg(kPort)));
        QVERIFY(good.out.contains("  Connected: the sensor is in configuration mode.\n"));
        QVERIFY(good.out.contains("  The sensor was read.\n"));
        QVERIFY(good.out.contains("  The firmware fits this tool (V1.70).\n"));
        QVERIFY(good.out.contains("  Offset        10\n"));
        QVERIFY(good.out.endsWith("  The sensor is back in operating mode.\n"));
        QCOMPARE(good.err, QString());

        // Every block read now fails its checksum. The read is tried three times and then given
        // up.
        sensor->setFault(sim::Fault::BadBlockChecksum);
        const CliResult bad = runCli({"read"});
        // Status 1 means a command failed at the sensor. Status 2 is a usage error and status 3 a
        // file error.
        QCOMPARE(bad.status, 1);
        QVERIFY(!bad.out.contains("No or wrong answer"));
        // The failure reaches only standard error, as one line with the program name and the port
        // ID.
        QCOMPARE(bad.err, QString("tarvo-cli: %1: no valid answer to the read (3 attempts)\n").arg(kPort));
    }

    void faultsEndWithStatusOne_data()
    {
        QTest::addColumn<QStringList>("args");
        // The fault travels as an int because no meta-type is declared for sim::Fault.
        QTest::addColumn<int>("fault"); // sim::Fault, or -1
        QTest::addColumn<QString>("error");
        const QString settings = write("factory.ini", kFactorySettings);
        const QString hex = write("one-block.hex", hexImage(64));
        QTest::newRow("silent sensor") << QStringList{"read"} << int(sim::Fault::NoAnswer) << "no connection";
        QTest::newRow("wrong handshake") << QStringList{"version"} << int(sim::Fault::WrongHandshake) << "no connection";
        QTest::newRow("short block") << QStringList{"read"} << int(sim::Fault::ShortBlock) << "no valid answer to the read";
        QTest::newRow("bad version check") << QStringList{"version"} << int(sim::Fault::BadVersionCheck)
                                           << "wrong check byte in the version reply";
        // A send whose identification reply fails must stop before any parameter is written, and
        // the error must say so.
        QTest::newRow("send: bad version check") << QStringList{"send", settings} << int(sim::Fault::BadVersionCheck)
                                                 << "wrong check byte in the version reply: nothing was sent";
        QTest::newRow("short calibration reply") << QStringList{"teach", "open"} << int(sim::Fault::ShortCalibration)
                                                 << "no or a wrong reply to the calibration";
        QTest::newRow("bad calibration check") << QStringList{"calibrate", "max"} << int(sim::Fault::BadCalibrationCheck)
                                               << "no or a wrong reply to the calibration";
        QTest::newRow("unequal EEPROM answer") << QStringList{"eeprom", "read", "7"} << int(sim::Fault::UnequalEepromAnswer)
                                               << "no valid answer to the read of the byte";
        // The same EEPROM fault breaks every counter read of info.
        QTest::newRow("info without counters") << QStringList{"info"} << int(sim::Fault::UnequalEepromAnswer)
                                               << "6 of 6 counters did not answer";
        QTest::newRow("short dump") << QStringList{"eeprom", "dump"} << int(sim::Fault::ShortDump)
                                    << "no valid answer to the EEPROM dump";
        QTest::newRow("dump a byte too long") << QStringList{"eeprom", "dump"} << int(sim::Fault::LongDump)
                                              << "no valid answer to the EEPROM dump";
        QTest::newRow("bootloader does not connect") << QStringList{"update", hex} << int(sim::Fault::BootConnectWrong)
                                                     << "no answer from the bootloader";
        QTest::newRow("temperature: no first read") << QStringList{"calibrate", "temperature"}
                                                    << int(sim::Fault::BadBlockChecksum)
                                                    << "no valid answer to the read (3 attempts) before the change: nothing was sent";
    }
    // Each fault must end with status 1 and the same error text in the JSON entry and on standard
    // error.
    void faultsEndWithStatusOne()
    {
        QFETCH(QStringList, args);
        QFETCH(int, fault);
        QFETCH(QString, error);
        // The fault is armed before the run, so it acts on the first exchange it applies to.
        sensor->setFault(sim::Fault(fault));
        const CliResult r = runCli(args + QStringList{"--json", "--yes"});
        QCOMPARE(r.status, 1);
        const QJsonObject a = r.adapter();
        QCOMPARE(a.value("ok").toBool(), false);
        QVERIFY2(a.value("error").toString().contains(error), qPrintable(a.value("error").toString()));
        QVERIFY2(r.err.contains(error), qPrintable(r.err));
        // Whatever went wrong, the sensor is put back into operating mode (the bootloader stays
        // until the power goes off).
        if (args[0] != "update")
            QCOMPARE(sensor->mode(), sim::Mode::Operating);
        // Even after a fault, the adapter is closed.
        QVERIFY(!backend->isOpen());
    }

    // The status column is the status byte the sensor returns with its calibration result. Status
    // 1 is named "difference too small"; 9 is a status the tool does not name. The selector column
    // is the data byte of that command's code-252 frame.
    void sensorRefusals_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("selector");
        QTest::newRow("teach open: difference too small") << QStringList{"teach", "open"} << 1
                                                          << "refused by the sensor: difference too small (77)" << 3;
        QTest::newRow("calibrate min: difference too small") << QStringList{"calibrate", "min"} << 1
                                                             << "refused by the sensor: difference too small (77)" << 0;
        QTest::newRow("status unknown") << QStringList{"calibrate", "max"} << 9 << "status this tool does not know" << 1;
    }
    void sensorRefusals()
    {
        QFETCH(QStringList, args);
        QFETCH(int, status);
        QFETCH(QString, error);
        QFETCH(int, selector);
        // All four selectors answer with the value 77 and the row's status, so whichever
        // calibration runs is refused.
        for (int s = 0; s < 4; ++s)
            sensor->setCalibrationResult(s, 77, uint8_t(status));
        const CliResult r = runCli(args + QStringList{"--json", "--yes"});
        QCOMPARE(r.status, 1);
        QVERIFY2(r.adapter().value("error").toString().contains(error), qPrintable(r.err));
        const QJsonArray runs = r.adapter().value("calibrations").toArray();
        // The refused run is still reported, with the value the sensor sent.
        QCOMPARE(runs.size(), 1);
        QCOMPARE(runs[0].toObject().value("value").toInt(), 77);
        // No refresh read after a refused calibration.
        QVERIFY(inOrder(sensor->frames(), {request(uint8_t(selector), 252)}));
        // inOrder allows frames between the two, so this fails if any block read comes after the
        // calibration frame at all.
        QVERIFY(!inOrder(sensor->frames(), {request(uint8_t(selector), 252), request(1, 254)}));
    }

    // The min calibration is refused (status 1, value 30) and the max calibration is accepted
    // (value 210). The command goes on to the second calibration anyway, and it still ends with
    // status 1.
    void calibrateBothRunsTheSecondAfterARefusedFirst()
    {
        sensor->setCalibrationResult(0, 30, 1);
        sensor->setCalibrationResult(1, 210, 0);
        const CliResult r = runCli({"calibrate", "both", "--yes", "--json"});
        QCOMPARE(r.status, 1);
        const QJsonArray runs = r.adapter().value("calibrations").toArray();
        QCOMPARE(runs.size(), 2);
        QCOMPARE(runs[0].toObject().value("outcome").toString(), QString("difference_too_small"));
        QCOMPARE(runs[1].toObject().value("outcome").toString(), QString("calibrated"));
        // The reported parameters come from the refresh read after the accepted max calibration,
        // which stored 210 as Reference1.
        QCOMPARE(r.adapter().value("parameters").toObject().value("Reference1").toInt(), 210);
        QCOMPARE(sensor->eeprom(kReference1), uint8_t(210));
    }

    void sendVerifiesAndReportsTheDifference()
    {
        const QString settings = write("factory.ini", kFactorySettings);
        // The sensor now differs from the file, so the send has something to change.
        sensor->setEeprom(kOffset, 44); // the file brings 10 back
        QCOMPARE(runCli({"send", settings, "--yes"}).status, 0);
        QCOMPARE(sensor->eeprom(kOffset), uint8_t(10));

        // From now on the sensor's read-back shows 99 for Offset whatever was written. The send
        // repeats its pass and then gives up.
        sensor->setReadBackDiffers(kOffset, 99);
        // Forgets the frames of the first send so only the failing run's writes are counted.
        sensor->clearFrames();
        const CliResult r = runCli({"send", settings, "--yes", "--json"});
        QCOMPARE(r.status, 1);
        QVERIFY2(r.adapter().value("error").toString().contains("the settings read back differ from those sent (Offset: sent 10, read back 99)"),
                 qPrintable(r.err));
        // Three passes are made before the mismatch is reported. read_back shows what the last
        // read returned.
        QCOMPARE(r.adapter().value("passes").toInt(), 3);
        QCOMPARE(r.adapter().value("read_back").toObject().value("Offset").toInt(), 99);
        // Three passes of twelve writes each.
        int writes = 0;
        for (const Bytes& f : sensor->frames())
            writes += f.size() == 3 && f[1] < 12 ? 1 : 0;
        QCOMPARE(writes, 36);
    }

    // The service record's lines of a run, with XDG_STATE_HOME pointing into the test's folder.
    QList<QJsonObject> recorded(const QString& state)
    {
        QFile f(state + QStringLiteral("/tarvo/service-record.jsonl"));
        QList<QJsonObject> out;
        if (!f.open(QIODevice::ReadOnly))
            return out;
        for (const QByteArray& line : f.readAll().split('\n'))
            if (!line.isEmpty())
                out << QJsonDocument::fromJson(line).object();
        return out;
    }

    // A read and a send each append one line to the service record. The send's line holds the
    // values before and after the change.
    void commandsLeaveTheirLineInTheServiceRecord()
    {
        const QString state = path(QStringLiteral("state"));
        // The in-process run reads this variable, so the record goes into the test's own folder.
        qputenv("XDG_STATE_HOME", QFile::encodeName(state));
        const QString settings = write("factory.ini", kFactorySettings);
        // Values that differ from the factory file, so "before" and "after" can be told apart:
        // FrequencyOn goes from 7 to 5.
        const uint8_t before[12] = {7, 9, 0x40, 10, 30, 210, 80, 120, 15, 2, 3, 20};
        for (int i = 0; i < 12; ++i)
            sensor->setEeprom(i, before[i]);
        QCOMPARE(runCli({"read"}).status, 0);
        sensor->clearFrames();
        QCOMPARE(runCli({"send", settings, "--yes"}).status, 0);
        // A changing command reads the sensor first, so its line shows the values before it.
        QVERIFY(sensor->frames().size() > 1);
        // Frame 0 is the handshake, and the read comes right after it.
        QVERIFY(sensor->frames()[1] == request(1, 254));
        // Unset right after the runs so the following tests do not write into this folder.
        qunsetenv("XDG_STATE_HOME");

        const QList<QJsonObject> lines = recorded(state);
        // One line per command, in the order the commands ran.
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines[0].value("action").toString(), QString("read"));
        QCOMPARE(lines[0].value("source").toString(), QString("cli"));
        QCOMPARE(lines[0].value("port_id").toDouble(), double(kPort));
        QVERIFY(!lines[0].value("time").toString().isEmpty());
        QCOMPARE(lines[1].value("action").toString(), QString("send"));
        QCOMPARE(lines[1].value("outcome").toString(), QString("ok"));
        QCOMPARE(lines[1].value("before").toObject().value("frequency_on").toInt(), 7);
        QCOMPARE(lines[1].value("after").toObject().value("frequency_on").toInt(), 5);
    }

    // With --no-record, no record file is written, but the command's exchanges with the sensor
    // stay the same.
    void noRecordLeavesTheRecordAndTheWireAlone()
    {
        const QString state = path(QStringLiteral("quiet-state"));
        qputenv("XDG_STATE_HOME", QFile::encodeName(state));
        const QString settings = write("factory.ini", kFactorySettings);
        QCOMPARE(runCli({"send", settings, "--yes", "--no-record"}).status, 0);
        qunsetenv("XDG_STATE_HOME");
        QVERIFY(!QFile::exists(state + QStringLiteral("/tarvo/service-record.jsonl")));
        // The sensor is read before the change all the same: one that does not answer is not written.
        QVERIFY(sensor->frames().size() > 2);
        QVERIFY(sensor->frames()[1] == request(1, 254));
        // After the read comes the identification request, and only then the writes.
        QVERIFY(sensor->frames()[2] == request(253, 253));
    }

    void recordThatCannotBeWrittenIsOneLineOnStandardError()
    {
        // A file where the record's folder belongs.
        const QString state = write("not-a-folder", "x");
        qputenv("XDG_STATE_HOME", QFile::encodeName(state));
        const CliResult r = runCli({"read"});
        qunsetenv("XDG_STATE_HOME");
        // An unwritable record does not fail the command. It produces exactly one line on standard
        // error, prefixed like any other error.
        QCOMPARE(r.status, 0);
        QCOMPARE(r.err.count(QStringLiteral("service record not written")), 1);
        QVERIFY2(r.err.startsWith(QStringLiteral("tarvo-cli: %1: service record not written: ").arg(kPort)),
                 qPrintable(r.err));
    }

    void sendGoesAheadWhenFirmwareNeedsAnotherTool()
    {
        // As the window's Transfer: the verification, not the version byte, tells whether the
        // sensor took the settings; the version command is the one that judges compatibility.
        const QString settings = write("factory.ini", kFactorySettings);
        // The sensor asks for tool V1.8x (18), but this tool is V1.70.
        sensor->setIdentification(23, 2, 18);
        const CliResult r = runCli({"send", settings, "--yes"});
        QCOMPARE(r.status, 0);
        QVERIFY2(r.out.contains("The firmware needs tool V1.8x; this is V1.70."), qPrintable(r.out));
        int writes = 0;
        for (const Bytes& f : sensor->frames())
            writes += f.size() == 3 && f[1] < 12 ? 1 : 0;
        // All twelve parameters are written, once each. A pass that verifies is not repeated.
        QCOMPARE(writes, 12);
        // The JSON report still states that the firmware is incompatible.
        QCOMPARE(runCli({"send", settings, "--yes", "--json"}).adapter().value("compatible").toBool(), false);
        // The version command judges the mismatch as a failure.
        QCOMPARE(runCli({"version"}).status, 1);
    }

    // Each row changes one line of the factory file and names the difference diff must report, if
    // any, for that hardware ID.
    void diffUsesTheVerificationRule_data()
    {
        QTest::addColumn<int>("hardwareId");
        QTest::addColumn<QString>("line"); // changed in the file
        QTest::addColumn<QString>("field"); // expected difference, empty: none
        QTest::newRow("levels model, LevelMin") << 2 << "LevelMin=91" << "LevelMin";
        // 65 is 0x41, which differs from 0x40 only in bit 0. 192 is 0xC0, which differs only in
        // bit 7.
        QTest::newRow("levels model, Config bit 0") << 2 << "Config=65" << "Config";
        // For model 7, LevelMin, LevelMax and Config bit 0 are left out of the comparison, so
        // these rows expect no difference.
        QTest::newRow("model 7, LevelMin") << 7 << "LevelMin=91" << "";
        QTest::newRow("model 7, LevelMax") << 7 << "LevelMax=1" << "";
        QTest::newRow("model 7, Config bit 0") << 7 << "Config=65" << "";
        QTest::newRow("model 7, Config bit 7") << 7 << "Config=192" << "Config";
        QTest::newRow("model 14, Offset") << 14 << "Offset=11" << "Offset";
    }
    void diffUsesTheVerificationRule()
    {
        QFETCH(int, hardwareId);
        QFETCH(QString, line);
        QFETCH(QString, field);
        sensor->setIdentification(23, uint8_t(hardwareId), 17);
        QByteArray text = kFactorySettings;
        const QByteArray key = line.section('=', 0, 0).toUtf8();
        // Searching for the key with a newline in front and "=" behind matches only a whole line.
        // The + 1 skips the newline. For "LevelMin=91", the range covers "LevelMin=90" up to its
        // line end.
        const int at = text.indexOf("\n" + key + "=") + 1;
        text.replace(at, text.indexOf('\n', at) - at, line.toUtf8());
        const QString file = write("changed.ini", text);

        const CliResult r = runCli({"diff", file, "--json"});
        // diff ends with 1 when something differs and 0 when nothing does.
        QCOMPARE(r.status, field.isEmpty() ? 0 : 1);
        const QJsonArray differences = r.adapter().value("differences").toArray();
        QCOMPARE(differences.size(), field.isEmpty() ? 0 : 1);
        if (!field.isEmpty()) {
            const QJsonObject d = differences[0].toObject();
            QCOMPARE(d.value("field").toString(), field);
            // The sensor's value is read at the field's index, which is also its EEPROM address.
            QCOMPARE(d.value("sensor").toInt(), int(sensor->eeprom(int(kFields.indexOf(field)))));
            QCOMPARE(d.value("file").toInt(), line.section('=', 1).toInt());
        }
    }

    void saveWritesTheWindowsSettingsFile()
    {
        sensor->setIdentification(23, 7, 17);
        // An existing file with another section and an extra key. The save must replace only what
        // it writes.
        const QString file = write("kept.ini", "[other]\nkey=value\n[settings]\nHWID=old\nExtra=1\n");
        const CliResult r = runCli({"save", file});
        QCOMPARE(r.status, 0);
        IniFile ini;
        QVERIFY(ini.load(file));
        // HWID is written as the model name of hardware ID 7, and Version as the tool's 170.
        QCOMPARE(ini.readString("settings", "HWID"), modelName(7));
        QCOMPARE(ini.readInteger("settings", "Version", 0), 170);
        QCOMPARE(ini.readInteger("settings", "Config", -1), 0x40);
        QCOMPARE(ini.readInteger("settings", "Reference1", -1), 200);
        QCOMPARE(ini.readString("settings", "Legend"), QString("Read out values No.1"));
        // What the file held besides stays.
        QCOMPARE(ini.readString("other", "key"), QString("value"));
        QCOMPARE(ini.readInteger("settings", "Extra", 0), 1);
        // A saved file compares equal and sends back as it was.
        QCOMPARE(runCli({"diff", file}).status, 0);
    }

    void invalidFilesEndWithStatusThreeAndSendNothing_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("error");
        QByteArray noOffset = kFactorySettings;
        noOffset.replace("Offset=10\n", "");
        QByteArray word = kFactorySettings;
        word.replace("Cycle=1", "Cycle=one");
        QByteArray large = kFactorySettings;
        large.replace("NoLevelTime=10", "NoLevelTime=300");
        QTest::newRow("send: no such file") << QStringList{"send", path("missing.ini")} << "no such file";
        // A folder, a device file and a missing file get distinct messages.
        QTest::newRow("send: a folder") << QStringList{"send", dir.path()} << "a folder, not a file";
        QTest::newRow("send: a device") << QStringList{"send", "/dev/null"} << "/dev/null: not a regular file";
        QTest::newRow("send: a key missing") << QStringList{"send", write("no-offset.ini", noOffset)} << "[settings] has no Offset";
        QTest::newRow("send: not a number") << QStringList{"send", write("word.ini", word)}
                                            << "word.ini:13: Cycle=one is not a number 0..255";
        QTest::newRow("send: out of range") << QStringList{"send", write("large.ini", large)}
                                            << "large.ini:7: NoLevelTime=300 is not a number 0..255";
        // The window's Load reads what it can; a script's file says exactly what is sent.
        for (const char* text : {"1e1", "7.9", "7xyz", "+7", "-1", "0x", "256", "0x100"}) {
            QByteArray odd = kFactorySettings;
            odd.replace("FrequencyOn=5", QByteArray("FrequencyOn=") + text);
            // The '.' in "7.9" becomes '_' in the file name, giving odd-7_9.ini.
            QTest::addRow("send: FrequencyOn=%s", text)
                << QStringList{"send", write(QStringLiteral("odd-%1.ini").arg(QString::fromLatin1(text).replace('.', '_')), odd)}
                << QStringLiteral(":4: FrequencyOn=%1 is not a number 0..255").arg(QLatin1String(text));
        }
        // A file without a [settings] section is reported by the first key looked for.
        QTest::newRow("send: another kind of file") << QStringList{"send", write("other.ini", "[Referenz]\nA=1\n")}
                                                    << "[settings] has no FrequencyOn";
        // This row reuses no-offset.ini, which the "send: a key missing" row above wrote earlier
        // in this same function.
        QTest::newRow("diff: a key missing") << QStringList{"diff", path("no-offset.ini")} << "[settings] has no Offset";
        QTest::newRow("save: no such folder") << QStringList{"save", path("nowhere/s.ini")} << "folder does not exist";
        QTest::newRow("save: a folder") << QStringList{"save", dir.path()} << "Cannot write";
        QTest::newRow("update: no such file") << QStringList{"update", path("missing.hex")}
                                              << "Cannot read the HEX file " + path("missing.hex") + ": no such file";
        QTest::newRow("update: a folder") << QStringList{"update", dir.path()} << "a folder, not a file";
        QTest::newRow("update: a device") << QStringList{"update", "/dev/null"} << "/dev/null: not a regular file";
        QTest::newRow("update: not HEX") << QStringList{"update", write("bad.hex", ":10000000ZZ\n")}
                                         << "bad.hex is not a valid Intel HEX file";
        // The record is cut before its two checksum digits, which are replaced by 00. Its true
        // checksum is 0x7B: the bytes sum to 0x02 + 0x41 + 0x42 = 0x85, and 0x100 - 0x85 = 0x7B.
        QTest::newRow("update: bad checksum") << QStringList{"update", write("sum.hex", record(0, 0, "AB").chopped(2) + "00\n")}
                                              << "sum.hex is not a valid Intel HEX file";
        // The only data lies at 0x1A00, so no block of the image is left to program.
        QTest::newRow("update: nothing for the application")
            << QStringList{"update", write("upper.hex", record(0, 0x1A00, QByteArray(16, 1)) + "\n" + record(1, 0, {}) + "\n")}
            << "upper.hex holds nothing for the firmware's region";
    }
    // A bad file must be rejected before any adapter is touched: status 3, an error in the
    // document, no adapter entry and an empty wire.
    void invalidFilesEndWithStatusThreeAndSendNothing()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, error);
        const CliResult r = runCli(args + QStringList{"--yes", "--json"});
        QCOMPARE(r.status, 3);
        QVERIFY2(r.json().value("error").toString().contains(error), qPrintable(r.err));
        QCOMPARE(r.json().value("adapters").toArray().size(), 0);
        QVERIFY(backend->wire().empty());
        QCOMPARE(sensor->mode(), sim::Mode::Operating);
    }

    void settingsMayBeHexadecimalAndStandBetweenBlanks()
    {
        QByteArray text = kFactorySettings;
        // The value is hexadecimal, with blanks around the "=" and after the value.
        text.replace("FrequencyOn=5", "FrequencyOn = 0x0A ");
        // A tab before the value and a leading zero: 012 is read as decimal 12.
        text.replace("Offset=10", "Offset=\t012 ");
        const CliResult r = runCli({"send", write("padded.ini", text), "--yes", "--json"});
        QCOMPARE(r.status, 0);
        // FrequencyOn (index 0) is written as 10, and Offset (index 8) as 12.
        QVERIFY(inOrder(sensor->frames(), {request(10, 0), request(12, 8)}));
        QCOMPARE(r.adapter().value("passes").toInt(), 1);
    }

    void updateLandsTheImageByteForByte()
    {
        // Records as other tools write them: 32-byte records, lower case, CR LF, an extended
        // linear address, a start address.
        QByteArray text = record(4, 0, QByteArray(2, 0)).toLower() + "\r\n";
        QByteArray image;
        // Seven 32-byte records at 0, 32, up to 192, so the image covers 224 bytes.
        for (int a = 0; a < 200; a += 32) {
            QByteArray data;
            for (int i = 0; i < 32; ++i)
                data += char(0x5A ^ (a + i));
            image += data;
            text += record(0, a, data).toLower() + "\r\n";
        }
        // A start-address record (type 5) before the end-of-file record.
        text += record(5, 0, QByteArray("\x00\x00\x01\x00", 4)) + "\r\n" + record(1, 0, {}) + "\r\n";
        const QString hex = write("other-tool.hex", text);

        const CliResult r = runCli({"update", hex, "--yes", "--json"});
        QVERIFY2(r.status == 0, qPrintable(r.err));
        // 224 bytes fill four 64-byte blocks: three whole blocks and one with 32 bytes.
        QCOMPARE(r.adapter().value("blocks").toInt(), 4);
        QCOMPARE(r.adapter().value("blocks_programmed").toInt(), 4);
        QCOMPARE(sensor->programmedBlocks(), (std::vector<int>{0, 1, 2, 3}));
        QVERIFY(sensor->updateFinished());
        for (int i = 0; i < 4 * 64; ++i)
            QCOMPARE(sensor->flash()[size_t(i)], i < image.size() ? uint8_t(image[i]) : uint8_t(0xFF));
    }

    void updateFailuresTellTheSensorNeedsSwitchingOff_data()
    {
        // -1 in either column means that kind of fault is not armed.
        QTest::addColumn<int>("silentBlock");
        QTest::addColumn<int>("refusedBlock");
        QTest::addColumn<QString>("error");
        QTest::newRow("block refused once") << -1 << 1 << "blocks were refused and repeated";
        QTest::newRow("no block answer") << 2 << -1 << "unknown answer to block 2";
    }
    void updateFailuresTellTheSensorNeedsSwitchingOff()
    {
        QFETCH(int, silentBlock);
        QFETCH(int, refusedBlock);
        QFETCH(QString, error);
        if (silentBlock >= 0)
            sensor->setBlockSilent(silentBlock);
        if (refusedBlock >= 0)
            sensor->setBlockFaulty(refusedBlock);
        CapturedConsole console;
        const CliResult r = runCli({"update", write("three.hex", hexImage(3 * 64)), "--yes"}, &console);
        QCOMPARE(r.status, 1);
        QVERIFY2(r.err.contains(error), qPrintable(r.err));
        // After a failed update the text report says the sensor must be switched off and on.
        QVERIFY(r.out.contains("  The sensor is still in update mode: switch it off and on to leave it.\n"));
        // It must not claim that the sensor is back in operating mode.
        QVERIFY(!r.out.contains("operating mode"));
    }

    void updateProgress_data()
    {
        QTest::addColumn<bool>("terminal");
        QTest::addColumn<bool>("json");
        QTest::newRow("lines") << false << false;
        QTest::newRow("bar on a terminal") << true << false;
        QTest::newRow("JSON: progress on standard error") << false << true;
    }
    void updateProgress()
    {
        QFETCH(bool, terminal);
        QFETCH(bool, json);
        CapturedConsole console;
        // Makes the console report a terminal, which switches the progress to a redrawn bar.
        console.terminal = terminal;
        const QString hex = write("three.hex", hexImage(3 * 64));
        const CliResult r = runCli(json ? QStringList{"update", hex, "--yes", "--json"} : QStringList{"update", hex, "--yes"},
                                   &console);
        QCOMPARE(r.status, 0);
        // With --json the progress moves to standard error so that standard output holds only the
        // document.
        const QString progress = json ? r.err : r.out;
        if (terminal) {
            // The bar is 30 characters wide. After 1 of 3 blocks it shows 10 '#'. Each redraw
            // starts with a carriage return and ends with an escape sequence that clears the rest
            // of the line.
            QVERIFY(progress.startsWith("\r[..............................] 0/3\x1b[K\r[##########....................] 1/3"));
            QVERIFY(progress.contains("\r[##############################] 3/3\x1b[K\n"));
        } else {
            // Without a terminal, each block prints its own line, counted from 1.
            QVERIFY(progress.startsWith("Block 1 of 3\nBlock 2 of 3\nBlock 3 of 3\n"));
        }
        if (json)
            QCOMPARE(r.json().value("adapters").toArray().size(), 1); // standard output holds the document only
        else
            QVERIFY(r.out.contains("  Switch the sensor off and on: it then starts the new firmware.\n"));
    }

    void eepromWriteChecksTheByteReadBack()
    {
        // Cell 100 keeps reading 0 whatever is written to it.
        sensor->setEepromCellStuck(100);
        const CliResult r = runCli({"eeprom", "write", "100", "7", "--yes", "--json"});
        QCOMPARE(r.status, 1);
        QCOMPARE(r.adapter().value("read_back").toInt(), 0);
        // The error gives both the byte read back and the byte meant, in hex.
        QVERIFY(r.adapter().value("error").toString().contains("reads back as 0x00, not 0x07"));

        // The dump must return all 256 bytes of the sensor's EEPROM, in address order.
        const CliResult dump = runCli({"eeprom", "dump", "--json"});
        const QJsonArray bytes = dump.adapter().value("eeprom").toArray();
        QCOMPARE(bytes.size(), 256);
        for (int i = 0; i < 256; ++i)
            QCOMPARE(bytes[i].toInt(-1), int(sensor->eeprom(i)));
    }

    // Addresses run from 0 to 255 for a read, but only up to 248 for a write. Values go up to 255,
    // and hex is accepted in either case. Anything outside these ranges is a usage error.
    void eepromNumbers_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("status");
        QTest::newRow("read the last address") << QStringList{"read", "255"} << 0;
        QTest::newRow("read it in hex") << QStringList{"read", "0xFF"} << 0;
        QTest::newRow("read past the end") << QStringList{"read", "256"} << 2;
        QTest::newRow("read past the end in hex") << QStringList{"read", "0x100"} << 2;
        QTest::newRow("read a negative address") << QStringList{"read", "-1"} << 2;
        QTest::newRow("read an exponent") << QStringList{"read", "1e2"} << 2;
        QTest::newRow("read without digits") << QStringList{"read", "0x"} << 2;
        QTest::newRow("write the last writable address") << QStringList{"write", "248", "255"} << 0;
        QTest::newRow("write it in hex") << QStringList{"write", "0xf8", "0XFF"} << 0;
        QTest::newRow("write over a command code") << QStringList{"write", "249", "0"} << 2;
        QTest::newRow("write a value too large") << QStringList{"write", "5", "256"} << 2;
        QTest::newRow("write without a value") << QStringList{"write", "5"} << 2;
        QTest::newRow("dump with an address") << QStringList{"dump", "5"} << 2;
    }
    void eepromNumbers()
    {
        QFETCH(QStringList, args);
        QFETCH(int, status);
        // The "eeprom" word is prefixed here so each row lists only the subcommand and its
        // arguments.
        const CliResult r = runCli(QStringList{"eeprom"} + args + QStringList{"--yes"});
        QCOMPARE(r.status, status);
        // A usage error must leave the wire empty, and any accepted command must use it.
        QCOMPARE(backend->wire().empty(), status == 2);
    }

    void infoShowsTheDateAndCounters()
    {
        // The date cells hold the day, month and year, read back as "6.12.26".
        sensor->setEeprom(0xF0, 6);
        sensor->setEeprom(0xF1, 12);
        sensor->setEeprom(0xF2, 26);
        const CliResult r = runCli({"info", "--json"});
        QCOMPARE(r.status, 0);
        QCOMPARE(r.adapter().value("calibration_date").toString(), QString("6.12.26"));
        const QJsonObject c = r.adapter().value("counters").toObject();
        // The counters are compared with whatever the simulated sensor holds at 0xFE, 0xFF and
        // 0xFA.
        QCOMPARE(c.value("temperature_calibrations").toInt(), int(sensor->eeprom(0xFE)));
        QCOMPARE(c.value("updates").toInt(), int(sensor->eeprom(0xFF)));
        QCOMPARE(c.value("teach_min").toInt(), int(sensor->eeprom(0xFA)));
        const CliResult text = runCli({"info"});
        QVERIFY(text.out.contains("  First temperature calibration: 6.12.26\n"));
        QVERIFY(text.out.contains(QString("  Temperature calibrations: %1\n").arg(sensor->eeprom(0xFE))));
        QVERIFY(text.out.contains(QString("  Teaches of the lower switching value: %1\n").arg(sensor->eeprom(0xFA))));
    }

    // A second adapter with port 77 is installed. Each row names how many block reads each sensor
    // gets, which shows which adapter ran.
    void adapterChoice_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("readsFirst");
        QTest::addColumn<int>("readsSecond");
        QTest::newRow("two listed, none chosen") << QStringList{"read"} << 2 << 0 << 0;
        QTest::newRow("the second by port ID") << QStringList{"read", "--port-id", "77"} << 0 << 0 << 1;
        QTest::newRow("a port ID not listed") << QStringList{"read", "--port-id", "78"} << 1 << 0 << 0;
        // 0x4D equals 77, but a port ID given in hex is refused as a usage error.
        QTest::newRow("a bad port ID") << QStringList{"read", "--port-id", "0x4D"} << 2 << 0 << 0;
        QTest::newRow("the second by serial") << QStringList{"read", "--serial", "SIM0000004D"} << 0 << 0 << 1;
        // One thread only on the virtual clock: serial and port ID name the same adapter, which runs once.
        QTest::newRow("the same by serial and port ID")
            << QStringList{"read", "--serial", "SIM0000004D", "--port-id", "77"} << 0 << 0 << 1;
        QTest::newRow("a serial not listed") << QStringList{"read", "--serial", "SIM0000004E"} << 1 << 0 << 0;
        // One serial that is not listed stops the whole run. Not even the listed serial is read.
        QTest::newRow("a known and an unknown serial")
            << QStringList{"read", "--serial", "SIM0000004D", "--serial", "A50285BI"} << 1 << 0 << 0;
        // --all cannot be combined with a chosen serial.
        QTest::newRow("serial beside --all") << QStringList{"read", "--all", "--serial", "SIM0000004D"} << 2 << 0 << 0;
    }
    void adapterChoice()
    {
        QFETCH(QStringList, args);
        QFETCH(int, status);
        QFETCH(int, readsFirst);
        QFETCH(int, readsSecond);
        auto secondSensor = std::make_shared<sim::Sensor>();
        // The second adapter pretends to be another chip type. Its port is 77, so its serial is
        // SIM0000004D.
        auto second = std::make_shared<SimBackend>(secondSensor, 77, kFtTypeFTX);
        setAdapterBackends({backend, second});
        const CliResult r = runCli(args);
        QCOMPARE(r.status, status);
        const auto reads = [](const sim::Sensor& s) {
            // Counts the block reads (data 1, code 254) a sensor received.
            return int(std::count(s.frames().begin(), s.frames().end(), request(1, 254)));
        };
        QCOMPARE(reads(*sensor), readsFirst);
        QCOMPARE(reads(*secondSensor), readsSecond);
        if (QTest::currentDataTag() == QLatin1String("two listed, none chosen")) {
            // With several adapters and none chosen, the run lists them on standard error and
            // opens none.
            QVERIFY(r.err.contains(QString("  %1 (Simulated sensor)\n  77 (Simulated sensor)\n").arg(kPort)));
            QVERIFY(backend->wire().empty() && second->wire().empty());
        }
        if (QTest::currentDataTag() == QLatin1String("a known and an unknown serial"))
            QVERIFY2(r.err.contains("No adapter with serial A50285BI is listed; the listed serials: SIM7A5F0001, "
                                    "SIM0000004D"),
                     qPrintable(r.err));
        if (QTest::currentDataTag() == QLatin1String("a port ID not listed")) {
            // Runs again with --json to see the entry for the unlisted port: the port ID as given,
            // no type, and the error.
            const QJsonObject a = runCli(args + QStringList{"--json"}).adapter();
            QCOMPARE(a.value("port_id").toInt(), 78);
            QVERIFY(a.value("type").isNull());
            QVERIFY(a.value("error").toString().contains("No adapter with this port ID is listed"));
        }
    }

    // A station's program reads one JSON object a line on standard error, in the order things happen;
    // the document on standard output and the human progress stay as they were.
    void progressLinesForPrograms_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QStringList>("events"); // event names in order, repeats folded
        QTest::addColumn<int>("lines");
        const QString settings = write("progress.ini", kFactorySettings);
        const QString hex = write("progress.hex", hexImage(3 * 64));
        QTest::newRow("read") << QStringList{"read"} << QStringList{"connect", "read", "put_back", "done"} << 4;
        // The read before the change, then twelve parameters in the first pass.
        QTest::newRow("send") << QStringList{"send", settings, "--yes"}
                              << QStringList{"connect", "read", "send", "read", "put_back", "done"} << 17;
        QTest::newRow("dump") << QStringList{"eeprom", "dump"} << QStringList{"connect", "dump", "put_back", "done"} << 5;
        QTest::newRow("update") << QStringList{"update", hex, "--yes"}
                                << QStringList{"connect", "read", "block", "put_back", "done"} << 7;
    }
    void progressLinesForPrograms()
    {
        QFETCH(QStringList, args);
        QFETCH(QStringList, events);
        QFETCH(int, lines);
        // --no-record keeps the service record out of this test. --json keeps the document on
        // standard output.
        const CliResult r = runCli(args + QStringList{"--progress", "json", "--json", "--no-record"});
        QCOMPARE(r.status, 0);
        QCOMPARE(r.adapter().value("ok").toBool(), true);
        QStringList seen;
        qint64 lastTime = 0;
        const QStringList errLines = r.err.split('\n', Qt::SkipEmptyParts);
        QCOMPARE(errLines.size(), lines);
        for (const QString& line : errLines) {
            QJsonParseError error;
            const QJsonObject o = QJsonDocument::fromJson(line.toUtf8(), &error).object();
            QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(line));
            QCOMPARE(o.value("schema").toInt(), 1);
            QCOMPARE(o.value("port_id").toInteger(), qint64(kPort));
            // The times never go backwards.
            QVERIFY(o.value("time_ms").toInteger() >= lastTime);
            lastTime = o.value("time_ms").toInteger();
            const QString event = o.value("event").toString();
            // Consecutive repeats are folded, so twelve "send" lines count as one step in the
            // sequence.
            if (seen.isEmpty() || seen.last() != event)
                seen << event;
            if (event == "block") {
                QCOMPARE(o.value("blocks").toInt(), 3);
                QCOMPARE(o.value("retry").toInt(), 0);
            }
            if (event == "done")
                QCOMPARE(o.value("ok").toBool(), true);
        }
        QCOMPARE(seen, events);
        if (QTest::currentDataTag() == QLatin1String("send")) {
            // In a send, the last three lines are read, put_back and done. The line before them is
            // the last "send" line, for parameter 12 of pass 1.
            const QJsonObject last = QJsonDocument::fromJson(errLines[errLines.size() - 4].toUtf8()).object();
            QCOMPARE(last.value("parameter").toInt(), 12);
            QCOMPARE(last.value("pass").toInt(), 1);
        }
        // Without the option nothing but the human progress reaches standard error.
        sensor = std::make_shared<sim::Sensor>();
        setAdapterBackends({std::make_shared<SimBackend>(sensor, kPort)});
        // Without --progress json, no JSON object appears on standard error.
        QVERIFY(!runCli(args + QStringList{"--no-record"}).err.contains("{\""));
    }

    void listShowsEveryAdapter()
    {
        auto second = std::make_shared<SimBackend>(std::make_shared<sim::Sensor>(), 77, kFtTypeFTX);
        setAdapterBackends({backend, second});
        const CliResult r = runCli({"list"});
        QCOMPARE(r.status, 0);
        // A simulated sensor calls itself so, whatever chip its adapter pretends to be.
        QCOMPARE(r.out, QString("2 adapters found:\n1. port ID %1  Simulated sensor  serial SIM7A5F0001  Simulated sensor\n"
                                "2. port ID 77  Simulated sensor  serial SIM0000004D  Simulated sensor\n").arg(kPort));
        const QJsonArray adapters = runCli({"list", "--json"}).json().value("adapters").toArray();
        QCOMPARE(adapters.size(), 2);
        const QJsonObject listed = adapters[1].toObject();
        QCOMPARE(listed.value("port_id").toInt(), 77);
        QCOMPARE(listed.value("type").toString(), QString("Simulated sensor"));
        QCOMPARE(listed.value("serial").toString(), QString("SIM0000004D"));
        QCOMPARE(listed.value("simulated").toBool(), true);
        // A simulated adapter has no bus path.
        QVERIFY(listed.value("bus_path").isNull());
        QVERIFY(backend->wire().empty()); // listing opens nothing
        setAdapterBackends({});
        // With no adapters the list says so and succeeds, while a command that needs an adapter
        // ends with status 2.
        QCOMPARE(runCli({"list"}).out, QString("No adapter found.\n"));
        QCOMPARE(runCli({"read"}).status, 2);
    }

    void adapterPulledOut_data()
    {
        QTest::addColumn<QStringList>("args");
        // The adapter is unplugged at the given virtual wait, counted from 0. With -1 it is
        // unplugged before the run even starts.
        QTest::addColumn<int>("afterWaits"); // fixed waits before the adapter goes; -1: before the run
        QTest::addColumn<int>("status");
        QTest::newRow("before the run") << QStringList{"read"} << -1 << 2;
        QTest::newRow("during the connect") << QStringList{"read"} << 0 << 1;
        QTest::newRow("during a teach") << QStringList{"teach", "open", "--yes"} << 3 << 1;
    }
    void adapterPulledOut()
    {
        QFETCH(QStringList, args);
        QFETCH(int, afterWaits);
        QFETCH(int, status);
        if (afterWaits < 0)
            backend->setUnplugged(true);
        int waits = 0;
        // Each virtual sleep counts as one wait. The adapter disappears at the row's wait, in the
        // middle of the exchanges.
        clk.onSleep = [&](int) {
            if (waits++ == afterWaits)
                backend->setUnplugged(true);
        };
        const CliResult r = runCli(args + QStringList{"--json"});
        // The hook captures locals of this function by reference, so it is removed before they go
        // out of scope.
        clk.onSleep = nullptr;
        QCOMPARE(r.status, status);
        // Only a run that had already reached the adapter reports a failed entry. Unplugging
        // before the run is a usage error with no entry.
        if (status == 1)
            QCOMPARE(r.adapter().value("ok").toBool(), false);
        // Whenever it was pulled, the adapter ends up closed.
        QVERIFY(!backend->isOpen());
    }

    void ctrlCStopsBeforeTheNextExchange_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("atWait");      // the fixed wait during which Ctrl-C comes
        QTest::addColumn<QString>("error");
        QTest::addColumn<Frames>("neverSent"); // frames that never follow each other in this order
        const QString settings = write("factory.ini", kFactorySettings);
        // The request comes during the first wait of the connect, so the sensor is never read.
        QTest::newRow("read, during the connect") << QStringList{"read"} << 0 << "stopped by Ctrl-C before reading the sensor"
                                                  << Frames{request(1, 254)};
        // The first calibration is done: its refresh read and the second calibration are not.
        QTest::newRow("calibrate both, during the first")
            << QStringList{"calibrate", "both", "--yes"} << 3
            << "calibrated (30), then stopped before the sensor was read; stopped by Ctrl-C before the max calibration"
            << Frames{request(1, 252)};
        // The twelve settings went out; they are not read back.
        QTest::newRow("send, while the settings settle") << QStringList{"send", settings, "--yes"} << 3
                                                         << "stopped while sending: the sensor may hold a mix"
                                                         << Frames{request(0, 11), request(1, 254)};
        QTest::newRow("info, after the first byte") << QStringList{"info"} << 3
                                                    << "stopped by Ctrl-C before the device information was read whole"
                                                    << Frames{request(0xF1, 251)};
        // A single exchange is finished, then the command ends as stopped.
        QTest::newRow("eeprom dump") << QStringList{"eeprom", "dump"} << 3 << "stopped by Ctrl-C"
                                     << Frames{request(1, 254)};
    }
    void ctrlCStopsBeforeTheNextExchange()
    {
        QFETCH(QStringList, args);
        QFETCH(int, atWait);
        QFETCH(QString, error);
        QFETCH(Frames, neverSent);
        // The min calibration succeeds with the value 30, which the "calibrate both" message
        // quotes.
        sensor->setCalibrationResult(0, 30, 0);
        int waits = 0;
        // Requests the stop at the row's wait, counted from 0, as Ctrl-C would.
        clk.onSleep = [&](int) {
            if (waits++ == atWait)
                interrupt::request();
        };
        CapturedConsole console;
        const CliResult r = runCli(args + QStringList{"--json"}, &console);
        clk.onSleep = nullptr;
        QCOMPARE(r.status, 1);
        QVERIFY2(r.adapter().value("error").toString().contains(error), qPrintable(r.err));
        // The listed frames never appear in that order. This shows the run stopped before the next
        // exchange.
        QVERIFY(!inOrder(sensor->frames(), neverSent));
        // A stopped run still puts the sensor back into operating mode.
        QCOMPARE(sensor->mode(), sim::Mode::Operating);
    }

    void ctrlCDuringAnUpdateAsksTwice_data()
    {
        // One press during an update is refused and the update runs to the end. A second press
        // stops it before the next block.
        QTest::addColumn<int>("presses");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("programmed");
        QTest::newRow("once: refused") << 1 << 0 << 6;
        QTest::newRow("twice: stops before the next block") << 2 << 1 << 2;
    }
    void ctrlCDuringAnUpdateAsksTwice()
    {
        QFETCH(int, presses);
        QFETCH(int, status);
        QFETCH(int, programmed);
        CapturedConsole console;
        // Fires when the progress line of the second block is written. presses stop requests are
        // made at once, while that block is still in flight.
        console.onOut = [presses](const QString& text) {
            if (text.startsWith("Block 2 of"))
                for (int i = 0; i < presses; ++i)
                    interrupt::request();
        };
        const CliResult r = runCli({"update", write("six.hex", hexImage(6 * 64)), "--yes"}, &console);
        QCOMPARE(r.status, status);
        QCOMPARE(int(sensor->programmedBlocks().size()), programmed);
        // Only the update that was not stopped finishes. After two presses the sensor is left
        // without complete firmware.
        QCOMPARE(sensor->updateFinished(), presses == 1);
        if (presses == 2)
            QVERIFY2(r.err.contains("stopped before block 2 of 6: the sensor has no complete firmware"), qPrintable(r.err));
    }
};

// A test main that creates no GUI application, since the command line needs none.
QTEST_GUILESS_MAIN(TestCliCommands)
#include "test_cli_commands.moc"
