// The simulated sensor as the tool meets it: through SimBackend and the adapter layer, on the
// virtual clock.
#include <QtTest>

#include "core/clock/Clock.h"

#include <numeric>

#include "core/link/Ft.h"
#include "sim/ExchangeFaults.h"
#include "sim/Sensor.h"
#include "sim/SimBackend.h"

using Bytes = std::vector<uint8_t>;
// Lets Bytes serve as a QTest data column and be read with QFETCH.
Q_DECLARE_METATYPE(Bytes)

namespace {
// Low byte of the sum of the first n bytes, as the answers' check bytes carry it; it is summed in
// unsigned and masked, so 139 bytes of 3 give 417, which is 0xA1.
uint8_t sum(const Bytes& b, size_t n)
{
    return static_cast<uint8_t>(std::accumulate(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(n), 0u) & 0xFF);
}
} // namespace

// Each test starts from a new virtual clock, a new sensor behind a new SimBackend, and one port
// opened on it by init; cleanup closes the port and unsets the backends and the clock.
class TestSim : public QObject {
    Q_OBJECT

    VirtualClock clk;
    // Shared with the backend, so a test can change the sensor's mode, faults and EEPROM directly
    // while it speaks to it through the Ft calls.
    std::shared_ptr<sim::Sensor> sensor;
    std::shared_ptr<SimBackend> backend;
    // Null outside a test; bootloaderProgramsFlash closes and reopens it, so cleanup closes
    // whatever handle is held at the end.
    FtHandle h = nullptr;

    // Every line change has to succeed, or the test fails at once.
    void lines(uint8_t select) { QCOMPARE(FtSetCbusLines(h, 0x0F, select), 0); }
    void connectSequence()
    {
        lines(0x80);
        lines(0x40);
        theClock().sleepMs(500);
        lines(0x88);
        lines(0x44);
        theClock().sleepMs(250);
        lines(0x80);
        FtPurge(h, 3);
        theClock().sleepMs(50);
    }
    // Run after connectSequence, this returns the sensor to Operating mode, and the handshake then
    // goes unanswered.
    void disconnectSequence()
    {
        lines(0x80);
        lines(0x40);
        theClock().sleepMs(500);
        lines(0x44);
    }
    // Writes a frame, reads its echo, then reads up to n answer bytes.
    Bytes exchange(const Bytes& frame, int n)
    {
        // A failed write yields an empty answer, the same as a silent sensor.
        if (FtWrite(h, frame.data(), static_cast<int>(frame.size())) != 0)
            return {};
        Bytes echo(frame.size());
        if (FtRead(h, echo.data(), static_cast<int>(echo.size())) != static_cast<int>(frame.size()) || echo != frame)
            return {0xEC, 0x40};  // marks a broken echo
        Bytes answer(static_cast<size_t>(n));
        // FtRead may return fewer than n bytes or a negative value; the answer is cut to what
        // arrived, so silence gives an empty answer and a failed read does too.
        const int got = FtRead(h, answer.data(), n);
        answer.resize(static_cast<size_t>(std::max(got, 0)));
        return answer;
    }
    // The third byte is data plus code modulo 256. For example, request(1, 254) sends {1, 254,
    // 255}, and request(0xEE, 0xF9) sends {0xEE, 0xF9, 0xE7}, the handshake frame of
    // exchangesAreToldFromTheirFrames.
    Bytes request(uint8_t data, uint8_t code, int n)
    {
        return exchange({data, code, static_cast<uint8_t>(data + code)}, n);
    }

private slots:
    // tarvo-sim's faults: named on its command line, met at the n-th exchange of their kind.
    void exchangeFaultsAreNamedAndCounted_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("error"); // empty: the text is a fault
        // An empty error column means the text parses into a fault. QString::contains with an
        // empty string is always true, so for those rows the reason text is not checked.
        QTest::newRow("every read-all silent") << "read-all:silent" << "";
        QTest::newRow("the sixth line change cut") << "lines:cut@6" << "";
        QTest::newRow("no kind") << "read-all" << "expected EXCHANGE:KIND[@N]";
        QTest::newRow("unknown exchange") << "reads:silent" << "unknown exchange 'reads'";
        QTest::newRow("unknown kind") << "block:slow" << "unknown fault 'slow'";
        QTest::newRow("occurrence 0") << "block:wrong@0" << "a number from 1";
        QTest::newRow("occurrence not a number") << "block:wrong@x" << "a number from 1";
    }
    void exchangeFaultsAreNamedAndCounted()
    {
        QFETCH(QString, text);
        QFETCH(QString, error);
        std::string why;
        const auto fault = sim::parseExchangeFault(text.toStdString(), why);
        QCOMPARE(bool(fault), error.isEmpty());
        QVERIFY2(QString::fromStdString(why).contains(error), why.c_str());
        if (!fault)
            return;
        // Met at its occurrence only (or at every one), counted per kind of exchange.
        sim::FaultPlan plan;
        plan.add(*fault);
        // Seven exchanges of the fault's kind, each after one of the Version kind. A "@N" fault
        // fires only at the N-th exchange, and occurrence 0 fires at every one. The Version
        // exchanges never draw it and do not advance its count.
        for (int n = 1; n <= 7; ++n) {
            QCOMPARE(plan.next(sim::Exchange::Version), std::optional<sim::FaultKind>());
            const bool met = fault->occurrence == 0 || fault->occurrence == n;
            QCOMPARE(bool(plan.next(fault->exchange)), met);
        }
    }

    void exchangesAreToldFromTheirFrames_data()
    {
        QTest::addColumn<Bytes>("frame");
        QTest::addColumn<int>("exchange");
        // The request frames here follow the request() pattern of data, code and their sum; the
        // bootloader frames are a single byte, two bytes, or 67 bytes.
        QTest::newRow("handshake") << Bytes{0xEE, 0xF9, 0xE7} << int(sim::Exchange::Handshake);
        QTest::newRow("read-all") << Bytes{0x01, 0xFE, 0xFF} << int(sim::Exchange::ReadAll);
        QTest::newRow("parameter") << Bytes{0x05, 0x00, 0x05} << int(sim::Exchange::Write);
        QTest::newRow("calibration") << Bytes{0x03, 0xFC, 0xFF} << int(sim::Exchange::Calibration);
        QTest::newRow("reference curve") << Bytes{0x04, 0xFC, 0x00} << int(sim::Exchange::StoreReference);
        QTest::newRow("bootloader connect") << Bytes{0xA3} << int(sim::Exchange::BootConnect);
        QTest::newRow("end") << Bytes{0xEE, 0xEE} << int(sim::Exchange::End);
        // The same length as the update blocks built in bootloaderProgramsFlash.
        QTest::newRow("block") << Bytes(67, 0x11) << int(sim::Exchange::Block);
    }
    void exchangesAreToldFromTheirFrames()
    {
        QFETCH(Bytes, frame);
        QFETCH(int, exchange);
        QCOMPARE(int(sim::exchangeOf(frame)), exchange);
    }

    void faultsChangeTheAnswer()
    {
        // Silent empties the answer, Short drops its last byte, Long repeats it, Wrong lowers it
        // by one (0x7F to 0x7E), and Late keeps the bytes unchanged.
        const Bytes answer{0x7F, 0x00, 0x7F};
        QCOMPARE(sim::applyFault(sim::FaultKind::Silent, answer), Bytes{});
        QCOMPARE(sim::applyFault(sim::FaultKind::Short, answer), (Bytes{0x7F, 0x00}));
        QCOMPARE(sim::applyFault(sim::FaultKind::Long, answer), (Bytes{0x7F, 0x00, 0x7F, 0x7F}));
        QCOMPARE(sim::applyFault(sim::FaultKind::Wrong, answer), (Bytes{0x7F, 0x00, 0x7E}));
        QCOMPARE(sim::applyFault(sim::FaultKind::Late, answer), answer);
    }

    void init()
    {
        // setClock makes theClock() return this clock, so every sleep and time-out below is
        // virtual and measured from a fresh start.
        clk = VirtualClock();
        setClock(&clk);
        sensor = std::make_shared<sim::Sensor>(7);
        backend = std::make_shared<SimBackend>(sensor);
        setAdapterBackends({backend});
        // This is the only adapter the backend offers, at 2400 baud; secondOpenOfSameAdapterFails
        // relies on this handle already being open.
        h = FtOpenPort(0x7A5F0001, 2400);
        QVERIFY(h);
    }
    void cleanup()
    {
        if (h)
            FtClosePort(h);
        h = nullptr;
        // This leaves no backend and no clock installed for whatever runs after this test.
        setAdapterBackends({});
        setClock(nullptr);
    }

    void handshakeNeedsConfigurationMode_data()
    {
        QTest::addColumn<int>("sequence");
        QTest::addColumn<Bytes>("answer");
        QTest::addColumn<int>("mode");
        // sequence 0 drives no lines, 1 runs connect, 2 runs connect then disconnect, and 3 runs
        // connect's line changes without its waits.
        QTest::newRow("no line sequence") << 0 << Bytes{} << int(sim::Mode::Operating);
        QTest::newRow("connect") << 1 << Bytes{0xE7} << int(sim::Mode::Configuration);
        QTest::newRow("disconnect after connect") << 2 << Bytes{} << int(sim::Mode::Operating);
        QTest::newRow("line 2 pulse too short") << 3 << Bytes{} << int(sim::Mode::Operating);
    }
    void handshakeNeedsConfigurationMode()
    {
        QFETCH(int, sequence);
        QFETCH(Bytes, answer);
        QFETCH(int, mode);
        if (sequence == 1 || sequence == 2)
            connectSequence();
        if (sequence == 2)
            disconnectSequence();
        if (sequence == 3) {
            lines(0x80);
            lines(0x40);
            lines(0x88);
            lines(0x44);
        }
        QCOMPARE(int(sensor->mode()), mode);
        // Taken after the mode check, so only the exchange itself is timed. Without line timing,
        // transfers cost no virtual time, so an answered handshake takes 0 ms.
        const int64_t before = theClock().nowMs();
        QCOMPARE(request(0xEE, 0xF9, 1), answer);
        // A silent sensor costs the full read time-out.
        QCOMPARE(theClock().nowMs() - before, answer.empty() ? 1500 : 0);
    }

    void connectDrivesLevelsTheSensorSees()
    {
        connectSequence();
        // Line 3 low again after the sequence, lines 0..2 high.
        QCOMPARE(backend->pins(), uint8_t(0x07));
        // Each lines() call adds one SetBitMode event. connectSequence makes five such calls, so
        // there are five entries, and the last repeats the first because the sequence ends on the
        // select it began with.
        const std::vector<WireEvent>& w = backend->wire();
        QStringList bitmodes;
        for (const WireEvent& e : w)
            if (e.kind == WireEvent::SetBitMode)
                bitmodes << QString::fromStdString(e.text());
        QCOMPARE(bitmodes, QStringList({"bitmode F7 20", "bitmode F3 20", "bitmode FB 20", "bitmode FF 20",
                                        "bitmode F7 20"}));
    }

    void lineEchoesEvenWithoutSensorAnswer()
    {
        // init does not set Configuration mode, yet the adapter still returns the echo, and the
        // backend logs the frame as the only write.
        const Bytes frame{1, 2, 3};
        QCOMPARE(FtWrite(h, frame.data(), 3), 0);
        Bytes echo(3);
        QCOMPARE(FtRead(h, echo.data(), 3), 3);
        QCOMPARE(echo, frame);
        QCOMPARE(backend->writes(), std::vector<Bytes>{frame});
    }

    void deviceBlock_data()
    {
        QTest::addColumn<uint8_t>("data");
        QTest::addColumn<bool>("compensated");
        // The data byte of the read-all request picks compensated values (1) or original ones (0).
        QTest::newRow("read-all") << uint8_t(1) << true;
        QTest::newRow("original values") << uint8_t(0) << false;
    }
    void deviceBlock()
    {
        QFETCH(uint8_t, data);
        QFETCH(bool, compensated);
        sensor->setMode(sim::Mode::Configuration);
        sensor->setRawTemperature(600);
        sensor->setEeprom(14, 0xFF);
        sensor->setEeprom(15, 0xCE);  // -50
        // Block layout as checked below: EEPROM bytes 0 to 11, then EEPROM 14 and 15, then the
        // curve from byte 14 on. Bytes 134 and 135 hold the raw temperature, high byte first;
        // bytes 136 to 138 hold the identification; byte 139 is the sum of the first 139.
        const Bytes b = request(data, 254, 140);
        QCOMPARE(b.size(), size_t(140));
        QCOMPARE(b[139], sum(b, 139));
        for (int i = 0; i < 12; ++i)
            QCOMPARE(b[size_t(i)], sensor->eeprom(i));
        QCOMPARE(b[12], uint8_t(0xFF));
        QCOMPARE(b[13], uint8_t(0xCE));
        QCOMPARE((b[134] << 8) | b[135], 600);
        QCOMPARE(b[136], uint8_t(23));
        QCOMPARE(b[137], uint8_t(2));
        QCOMPARE(b[138], uint8_t(17));
        // Pulse plateau (segment 1, sample 5) and pause baseline (segment 2, sample 5).
        const int drift = compensated ? 0 : (600 - 50 - 500) / 10;
        QVERIFY(qAbs(b[14 + 5] - (200 + drift)) <= 3);
        QVERIFY(b[34 + 5] < 20);
    }

    void curveFollowsFork()
    {
        sensor->setMode(sim::Mode::Configuration);
        const Bytes open = request(1, 254, 140);
        sensor->setForkCovered(true);
        const Bytes covered = request(1, 254, 140);
        QCOMPARE(open.size(), size_t(140));
        QCOMPARE(covered.size(), size_t(140));
        QVERIFY(open[54 + 4] > 180);
        QVERIFY(covered[54 + 4] < 60);
    }

    void blockFaults_data()
    {
        QTest::addColumn<int>("fault");
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("sumOk");
        // The short block's sum is not checked, since only a 140-byte answer is; a silent sensor
        // gives 0 bytes.
        QTest::newRow("short block") << int(sim::Fault::ShortBlock) << 139 << true;
        QTest::newRow("wrong checksum") << int(sim::Fault::BadBlockChecksum) << 140 << false;
        QTest::newRow("first read fails") << int(sim::Fault::FirstReadAllFails) << 140 << false;
        QTest::newRow("no answer") << int(sim::Fault::NoAnswer) << 0 << true;
    }
    void blockFaults()
    {
        QFETCH(int, fault);
        QFETCH(int, size);
        QFETCH(bool, sumOk);
        sensor->setMode(sim::Mode::Configuration);
        sensor->setFault(sim::Fault(fault));
        Bytes b = request(1, 254, 140);
        QCOMPARE(int(b.size()), size);
        if (size == 140)
            QCOMPARE(b[139] == sum(b, 139), sumOk);
        // This drops anything left from the first answer before the second request.
        FtPurge(h, 3);
        b = request(1, 254, 140);
        // Only the first-read fault heals by itself.
        if (sim::Fault(fault) == sim::Fault::FirstReadAllFails) {
            QCOMPARE(b.size(), size_t(140));
            QCOMPARE(b[139], sum(b, 139));
        } else {
            QCOMPARE(int(b.size()), size);
        }
    }

    void readAllAnswerTakesThePlaceOfTheBlock()
    {
        sensor->setMode(sim::Mode::Configuration);
        Bytes fixed(140, 0x03);
        // 139 bytes of 3 sum to 0xA1, not 0xFF, so the override is returned even though its check
        // byte does not match.
        fixed[139] = 0xFF;
        sensor->setReadAllAnswer(fixed);
        // Every read-all, compensated or not, until the faults are cleared.
        QCOMPARE(request(1, 254, 140), fixed);
        QCOMPARE(request(0, 254, 140), fixed);
        // The version answer's check byte is 23 + 2 + 17 = 42.
        QCOMPARE(request(253, 253, 4), (Bytes{23, 2, 17, 42})); // other commands as before
        sensor->clearFaults();
        const Bytes b = request(1, 254, 140);
        QCOMPARE(b.size(), size_t(140));
        QCOMPARE(b[139], sum(b, 139));
        QCOMPARE(b[0], sensor->eeprom(0));
    }

    void parameterWriteAndReadBack()
    {
        sensor->setMode(sim::Mode::Configuration);
        // A parameter write is request(value, address). Its answer is empty because the sensor
        // sends nothing beyond the echo.
        QVERIFY(request(7, 0, 0).empty());   // FrequencyOn := 7, no answer
        QCOMPARE(sensor->eeprom(0), uint8_t(7));
        // The check byte should be 9 + 1 = 10; with 0, the write is dropped and address 1 keeps
        // its value of 5.
        QVERIFY(exchange({9, 1, 0}, 1).empty());  // wrong check: ignored
        QCOMPARE(sensor->eeprom(1), uint8_t(5));
        Bytes b = request(1, 254, 140);
        QCOMPARE(b[0], uint8_t(7));

        // After this, the next read-all shows 99 at byte 3 with a valid sum, while the EEPROM
        // holds the 12 written. A second write of 12 then reads back as 12.
        sensor->setReadBackDiffers(3, 99, 1);
        request(12, 3, 0);
        b = request(1, 254, 140);
        QCOMPARE(b[3], uint8_t(99));
        QCOMPARE(b[139], sum(b, 139));
        QCOMPARE(sensor->eeprom(3), uint8_t(12));
        request(12, 3, 0);
        QCOMPARE(request(1, 254, 140)[3], uint8_t(12));
    }

    void eepromReads_data()
    {
        QTest::addColumn<int>("fault");
        QTest::addColumn<Bytes>("answer");
        // -1 sets no fault. 200 is 0xC8, and the unequal answer's second byte 0x37 is its bitwise
        // complement.
        QTest::newRow("equal bytes") << -1 << Bytes{0xC8, 0xC8};
        QTest::newRow("unequal bytes") << int(sim::Fault::UnequalEepromAnswer) << Bytes{0xC8, 0x37};
        QTest::newRow("silent") << int(sim::Fault::NoAnswer) << Bytes{};
    }
    void eepromReads()
    {
        QFETCH(int, fault);
        QFETCH(Bytes, answer);
        sensor->setMode(sim::Mode::Configuration);
        // Writes 200 to address 12; the read then asks for address 12 with code 0xFB.
        request(200, 12, 0);
        QCOMPARE(sensor->eeprom(12), uint8_t(200));
        if (fault >= 0)
            sensor->setFault(sim::Fault(fault));
        QCOMPARE(request(12, 0xFB, 2), answer);
    }

    void eepromReadOverrideAndDump()
    {
        sensor->setMode(sim::Mode::Configuration);
        sensor->setEepromReadAnswer(0xFC, {5, 6});
        QCOMPARE(request(0xFC, 0xFB, 2), (Bytes{5, 6}));
        // An address never calibrated reads as 0xFF twice.
        QCOMPARE(request(0xF0, 0xFB, 2), (Bytes{0xFF, 0xFF}));  // never calibrated
        // The frame {0xFF, 0xFF, 0xFE} is answered with all 256 EEPROM bytes; ShortDump answers
        // with one fewer.
        const Bytes dump = request(0xFF, 0xFF, 256);
        QCOMPARE(dump, Bytes(sensor->eepromBytes().begin(), sensor->eepromBytes().end()));
        sensor->setFault(sim::Fault::ShortDump);
        QCOMPARE(request(0xFF, 0xFF, 256).size(), size_t(255));
    }

    void version()
    {
        sensor->setMode(sim::Mode::Configuration);
        sensor->setIdentification(23, 7, 17);
        // The check byte is the sum of the three, 23 + 7 + 17 = 47; BadVersionCheck sends 48. That
        // fault is switched off before ShortVersionReply, which sends the three bytes without a
        // check byte.
        QCOMPARE(request(253, 253, 4), (Bytes{23, 7, 17, 47}));
        sensor->setFault(sim::Fault::BadVersionCheck);
        QCOMPARE(request(253, 253, 4), (Bytes{23, 7, 17, 48}));
        sensor->setFault(sim::Fault::BadVersionCheck, false);
        sensor->setFault(sim::Fault::ShortVersionReply);
        QCOMPARE(request(253, 253, 4), (Bytes{23, 7, 17}));
    }

    void calibration_data()
    {
        QTest::addColumn<int>("selector");
        QTest::addColumn<int>("presetValue");  // -1: the sensor works it out
        QTest::addColumn<int>("presetStatus");
        QTest::addColumn<int>("fault");
        QTest::addColumn<Bytes>("reply");
        QTest::addColumn<int>("address");
        QTest::addColumn<int>("stored");
        // In these rows, selector s stores at address s + 4. The reply is value, status and their
        // sum modulo 256, so 0xFF + 1 gives 0. A zero status stores the value; a nonzero one
        // stores 90 at address 6 and 110 at address 7, not the value reported.
        QTest::newRow("teach max ok") << 3 << 0x7F << 0 << -1 << Bytes{0x7F, 0, 0x7F} << 7 << 0x7F;
        QTest::newRow("teach min too small") << 2 << 5 << 1 << -1 << Bytes{5, 1, 6} << 6 << 90;
        QTest::newRow("sum above 255") << 3 << 0xFF << 1 << -1 << Bytes{0xFF, 1, 0} << 7 << 110;
        QTest::newRow("other status") << 2 << 0x10 << 2 << -1 << Bytes{0x10, 2, 0x12} << 6 << 90;
        QTest::newRow("reference 0") << 0 << 33 << 0 << -1 << Bytes{33, 0, 33} << 4 << 33;
        QTest::newRow("reference 1") << 1 << 222 << 0 << -1 << Bytes{222, 0, 222} << 5 << 222;
        QTest::newRow("short reply") << 3 << 0x7F << 0 << int(sim::Fault::ShortCalibration) << Bytes{0x7F, 0} << 7 << 0x7F;
        QTest::newRow("bad check") << 3 << 0x7F << 0 << int(sim::Fault::BadCalibrationCheck) << Bytes{0x7F, 0, 0x80} << 7 << 0x7F;
        QTest::newRow("open fork, taught max") << 3 << -1 << -1 << -1 << Bytes{110, 0, 110} << 7 << 110;
    }
    void calibration()
    {
        QFETCH(int, selector);
        QFETCH(int, presetValue);
        QFETCH(int, presetStatus);
        QFETCH(int, fault);
        QFETCH(Bytes, reply);
        QFETCH(int, address);
        QFETCH(int, stored);
        sensor->setMode(sim::Mode::Configuration);
        if (presetValue >= 0)
            sensor->setCalibrationResult(selector, uint8_t(presetValue), uint8_t(presetStatus));
        if (fault >= 0)
            sensor->setFault(sim::Fault(fault));
        // The frame is built here rather than through request(), because the answer has to be read
        // only after the tool's wait.
        const Bytes frame{uint8_t(selector), 0xFC, uint8_t(selector + 0xFC)};
        QCOMPARE(FtWrite(h, frame.data(), 3), 0);
        Bytes buf(3);
        QCOMPARE(FtRead(h, buf.data(), 3), 3);
        // The tool waits 400 ms before it reads; the answer is there by then.
        theClock().sleepMs(400);
        // Taken after the wait, so a full reply must cost no further virtual time. A short reply
        // is not timed.
        const int64_t t = theClock().nowMs();
        buf.assign(3, 0);
        const int got = FtRead(h, buf.data(), 3);
        buf.resize(size_t(got));
        // With no preset, the sensor works the value out from the open fork's curve: about 110,
        // with status 0 and a check byte equal to the value.
        if (presetValue < 0) {
            // Worked out from the curve: allow the noise.
            QCOMPARE(buf.size(), size_t(3));
            QVERIFY(qAbs(buf[0] - reply[0]) <= 2);
            QCOMPARE(buf[1], uint8_t(0));
            QCOMPARE(buf[2], buf[0]);
            QCOMPARE(int(sensor->eeprom(address)), int(buf[0]));
            return;
        }
        QCOMPARE(buf, reply);
        QCOMPARE(int(sensor->eeprom(address)), stored);
        if (reply.size() == 3)
            QCOMPARE(theClock().nowMs(), t);
    }

    void teachCounters()
    {
        sensor->setMode(sim::Mode::Configuration);
        // The counters are compared as uint8_t, so a count of 255 is expected to wrap to 0. The
        // first teach runs with the fork open and succeeds; the second, with the fork covered,
        // fails.
        const uint8_t ok = sensor->eeprom(0xFC), failed = sensor->eeprom(0xFD);
        request(3, 0xFC, 3);
        sensor->setForkCovered(true);
        request(3, 0xFC, 3);  // fork covered: the upper value cannot be taught
        QCOMPARE(sensor->eeprom(0xFC), uint8_t(ok + 1));
        QCOMPARE(sensor->eeprom(0xFD), uint8_t(failed + 1));
    }

    void storeReferenceCurveHasNoAnswer()
    {
        sensor->setMode(sim::Mode::Configuration);
        // The frame is {4, 0xFC, 0x00}, with the sum wrapping to 0. The sensor then holds a curve
        // of 120 samples.
        QVERIFY(request(4, 0xFC, 1).empty());
        QCOMPARE(sensor->referenceCurve().size(), size_t(120));
    }

    void bootloaderProgramsFlash()
    {
        sensor->setMode(sim::Mode::Configuration);
        // The frame {0xFA, 0xFA, 0xF4} gets a single byte back and puts the sensor into Update
        // mode.
        QCOMPARE(request(0xFA, 0xFA, 1).size(), size_t(1));
        QCOMPARE(sensor->mode(), sim::Mode::Update);
        FtClosePort(h);
        h = FtOpenPort(0x7A5F0001, 2400);
        QVERIFY(h);
        QCOMPARE(exchange({0xA3}, 2), (Bytes{0xD4})); // the A3 came back as the echo
        // Block 1 is refused once; its retry is taken, and a copy with the low bit of its sum
        // flipped is refused, so each block is programmed once.
        sensor->setBlockFaulty(1, 1);
        for (int block = 0; block < 2; ++block) {
            // Block layout: the block number, a zero byte, 64 data bytes, then the sum of the
            // first 66. Block b carries the values b*64 to b*64+63, so blocks 0 and 1 fill flash
            // bytes 0 to 127.
            Bytes f(67);
            f[0] = uint8_t(block);
            for (int i = 0; i < 64; ++i)
                f[size_t(2 + i)] = uint8_t(block * 64 + i);
            f[66] = sum(f, 66);
            QCOMPARE(exchange(f, 1), block == 1 ? Bytes{0xFF} : Bytes{0x00});
            if (block == 1) {
                QCOMPARE(exchange(f, 1), Bytes{0x00});  // the second try of block 1 is taken
                f[66] ^= 1;
                QCOMPARE(exchange(f, 1), Bytes{0xFF});  // a wrong sum is refused
            }
        }
        QCOMPARE(exchange({0xEE, 0xEE}, 1), Bytes{});
        QCOMPARE(sensor->programmedBlocks(), (std::vector<int>{0, 1}));
        for (int i = 0; i < 128; ++i)
            QCOMPARE(sensor->flash()[size_t(i)], uint8_t(i));
        // The first byte past the two blocks stays erased.
        QCOMPARE(sensor->flash()[128], uint8_t(0xFF));
        QVERIFY(sensor->updateFinished());
        QCOMPARE(sensor->eeprom(0xFF), uint8_t(2));
        QCOMPARE(sensor->mode(), sim::Mode::Operating);
    }

    void bootloaderFaults_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<Bytes>("answer");
        QTest::addColumn<int>("elapsed");
        // Silence and an answer 1600 ms late both cost the 1500 ms read time-out and return
        // nothing; an answer 1200 ms late arrives within it.
        QTest::newRow("faulty block") << 0 << Bytes{0xFF} << 0;
        QTest::newRow("unknown answer") << 1 << Bytes{0x55} << 0;
        QTest::newRow("silence") << 2 << Bytes{} << 1500;
        QTest::newRow("late answer") << 3 << Bytes{} << 1500;
        QTest::newRow("slow but in time") << 4 << Bytes{0x00} << 1200;
    }
    void bootloaderFaults()
    {
        QFETCH(int, kind);
        QFETCH(Bytes, answer);
        QFETCH(int, elapsed);
        sensor->setMode(sim::Mode::Bootloader);
        switch (kind) {
        case 0: sensor->setBlockFaulty(0, 3); break;
        case 1: sensor->setBlockAnswer(0, 0x55); break;
        case 2: sensor->setBlockSilent(0); break;
        case 3: sensor->setBlockAnswerDelayMs(1600); break;
        case 4: sensor->setBlockAnswerDelayMs(1200); break;
        }
        // The content is 0xFF throughout, apart from the block number and the second byte, with
        // the sum recomputed over them.
        Bytes f(67, 0xFF);
        f[0] = 0;
        f[1] = 0;
        f[66] = sum(f, 66);
        QCOMPARE(FtWrite(h, f.data(), 67), 0);
        Bytes echo(67);
        QCOMPARE(FtRead(h, echo.data(), 67), 67);
        // Taken after the echo, so only the wait for the answer byte is timed.
        const int64_t t = theClock().nowMs();
        Bytes a(1);
        a.resize(size_t(FtRead(h, a.data(), 1)));
        QCOMPARE(a, answer);
        QCOMPARE(theClock().nowMs() - t, int64_t(elapsed));
    }

    void bootloaderWrongConnectAnswer()
    {
        sensor->setMode(sim::Mode::Update);
        sensor->setFault(sim::Fault::BootConnectWrong);
        // The wrong connect answer is 0x00, where a correct connect gives 0xD4.
        QCOMPARE(exchange({0xA3}, 2), (Bytes{0x00}));
    }

    void updateModeSurvivesLineSequence()
    {
        sensor->setMode(sim::Mode::Update);
        // The line sequence that enters Configuration from Operating does not leave Update mode;
        // only a power cycle does.
        connectSequence();
        QCOMPARE(sensor->mode(), sim::Mode::Update);
        sensor->powerCycle();
        QCOMPARE(sensor->mode(), sim::Mode::Operating);
    }

    void lineTimingRequestAndBlock()
    {
        backend->setLineTiming(true);
        sensor->setMode(sim::Mode::Configuration);
        const int64_t t0 = theClock().nowMs();
        const Bytes frame{1, 254, 255};
        QCOMPARE(FtWrite(h, frame.data(), 3), 0);
        Bytes buf(140);
        QCOMPARE(FtRead(h, buf.data(), 3), 3);
        // 3 bytes of 10 bits at 2400 baud: 12.5 ms, the read returns on the next whole ms.
        QCOMPARE(theClock().nowMs() - t0, int64_t(13));
        // Timed from the start of the write, so the 3 echo bytes and the 140 block bytes are
        // counted together.
        QCOMPARE(FtRead(h, buf.data(), 140), 140);
        // 143 bytes: 595.83 ms.
        QCOMPARE(theClock().nowMs() - t0, int64_t(596));
    }

    void lineTimingFullImage()
    {
        backend->setLineTiming(true);
        sensor->setMode(sim::Mode::Bootloader);
        const int64_t t0 = theClock().nowMs();
        // 104 blocks, each of 67 bytes filled with 0xAB, numbered in byte 0.
        for (int block = 0; block < 104; ++block) {
            Bytes f(67, 0xAB);
            f[0] = uint8_t(block);
            f[1] = 0;
            f[66] = sum(f, 66);
            QCOMPARE(exchange(f, 1), Bytes{0x00});
        }
        // Each block: 67 bytes echo + 1 answer byte = 283.33 ms, read back on the next whole ms.
        QCOMPARE(theClock().nowMs() - t0, int64_t(104 * 284));
        QCOMPARE(sensor->programmedBlocks().size(), size_t(104));
    }

    void unpluggedAdapterFails()
    {
        // While unplugged, the write returns -2, while the read and the line change return -1; no
        // port is listed and none opens. After replugging, the handle opened in init writes again.
        backend->setUnplugged(true);
        const Bytes frame{1, 254, 255};
        QCOMPARE(FtWrite(h, frame.data(), 3), -2);
        Bytes buf(3);
        QCOMPARE(FtRead(h, buf.data(), 3), -1);
        QCOMPARE(FtSetCbusLines(h, 0x0F, 0x80), -1);
        uint32_t ids[50];
        QCOMPARE(FtListPorts(50, ids), 0);
        QVERIFY(!FtOpenPort(0x7A5F0001, 2400));
        backend->setUnplugged(false);
        QCOMPARE(FtWrite(h, frame.data(), 3), 0);
    }

    void purgeDropsArrivedBytesOnly()
    {
        sensor->setMode(sim::Mode::Configuration);
        // With line timing off, the echo is already there when the purge runs and is dropped. The
        // answer comes 100 ms later and is read whole. The check byte is 253 + 253 = 506, which is
        // 250.
        sensor->setExtraDelayMs(100);
        const Bytes frame{253, 253, 250};
        QCOMPARE(FtWrite(h, frame.data(), 3), 0);
        QCOMPARE(FtPurge(h, 1), 0);
        Bytes buf(4);
        QCOMPARE(FtRead(h, buf.data(), 4), 4);  // the echo is gone, the answer still came
        QCOMPARE(buf, (Bytes{23, 2, 17, 42}));
    }

    void secondOpenOfSameAdapterFails()
    {
        // init already holds the port, so a second open fails and the baud rate set by the first
        // open stays.
        QVERIFY(!FtOpenPort(0x7A5F0001, 2400));
        QCOMPARE(backend->baudRate(), 2400);
    }
};

// There are no widgets here; the tests need only the event loop that QTest provides.
QTEST_GUILESS_MAIN(TestSim)
#include "test_sim.moc"
