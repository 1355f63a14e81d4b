// Request frames, the device data block's checksum, curve assembly and the temperature arithmetic.
#include <QTest>

#include "core/device/DeviceBlock.h"
#include "core/device/Frame.h"

#include <array>
#include <vector>

namespace {

using Block = std::array<uint8_t, kBlockSize>;

// A block whose every byte tells its own offset, with a pulse and pause setting and a valid sum.
Block sampleBlock(uint8_t pulse, uint8_t pause)
{
    Block b{};
    for (int i = 0; i < kBlockSize; ++i)
        b[i] = static_cast<uint8_t>(i);
    b[0] = pulse;
    b[1] = pause;
    // The sum is taken after bytes 0 and 1 are set, so it covers the caller's pulse and pause.
    b[kBlockChecksum] = blockChecksum(b.data());
    return b;
}

} // namespace

class TestBlock : public QObject {
    Q_OBJECT
private slots:
    // Each row gives the data byte, the command code and the expected third byte. In the rows
    // given as plain numbers the third byte is the low byte of data plus code: 255 + 5 = 260, kept
    // as 4, and 0x9C + 0x0F = 0xAB.
    void frames_data()
    {
        QTest::addColumn<int>("data");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("check");
        QTest::newRow("FrequencyOn 5") << 5 << 0 << 5;
        QTest::newRow("Reference1 255 wraps") << 255 << 5 << 4;
        QTest::newRow("NoLevelTime 255 wraps") << 255 << 3 << 2;
        QTest::newRow("read-all") << 1 << int(kCmdReadAll) << 255;
        QTest::newRow("read-all original") << 0 << int(kCmdReadAll) << 254;
        QTest::newRow("version") << int(kVersionData) << int(kCmdVersion) << 250;
        QTest::newRow("offset high FF") << 0xFF << 0x0E << 0x0D;
        QTest::newRow("offset low 9C") << 0x9C << 0x0F << 0xAB;
    }
    void frames()
    {
        QFETCH(int, data);
        QFETCH(int, code);
        QFETCH(int, check);
        const auto f = requestFrame(uint8_t(data), uint8_t(code));
        QCOMPARE(int(f[0]), data);
        QCOMPARE(int(f[1]), code);
        QCOMPARE(int(f[2]), check);
    }

    void readAllFrames()
    {
        QCOMPARE(readAllFrame(false), (std::array<uint8_t, 3>{1, 254, 255}));
        QCOMPARE(readAllFrame(true), (std::array<uint8_t, 3>{0, 254, 254}));
        // The checks leave out the one byte past each separator's characters, so kSeparator71
        // holds 71 characters and kSeparator35 holds 35.
        QCOMPARE(int(sizeof(kSeparator71)) - 1, 71);
        QCOMPARE(int(sizeof(kSeparator35)) - 1, 35);
    }

    void checksum_data()
    {
        QTest::addColumn<QByteArray>("body");  // bytes 0.. (rest zero)
        QTest::addColumn<int>("sumByte");
        QTest::addColumn<bool>("ok");
        // 0xFF + 0xFF + 0x01 = 0x1FF: only the low byte counts.
        QTest::newRow("0x1FF accepted") << QByteArray("\xFF\xFF\x01", 3) << 0xFF << true;
        QTest::newRow("0x1FF with 0x1F rejected") << QByteArray("\xFF\xFF\x01", 3) << 0x1F << false;
        // An empty body leaves the whole block zero, and a stored sum of 0 matches it.
        QTest::newRow("all zero") << QByteArray() << 0 << true;
        // 0x10 + 0x20 is 0x30, so a stored 0x31 is one off and rejected.
        QTest::newRow("off by one") << QByteArray("\x10\x20", 2) << 0x31 << false;
    }
    void checksum()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, sumByte);
        QFETCH(bool, ok);
        Block b{};
        // The body fills bytes from offset 0, the rest stay zero, and the sum byte is set
        // afterwards.
        std::copy(body.begin(), body.end(), b.begin());
        b[kBlockChecksum] = uint8_t(sumByte);
        QCOMPARE(blockChecksumOk(b.data()), ok);
    }

    // sampleBlock gives a block whose sum holds; one flipped bit inside the summed range must then
    // be caught.
    void checksumIgnoresItsOwnByteOnly()
    {
        Block b = sampleBlock(5, 5);
        QVERIFY(blockChecksumOk(b.data()));
        b[138] ^= 1; // the last summed byte
        QVERIFY(!blockChecksumOk(b.data()));
    }

    // Bytes 0 to 11 are the twelve parameters in field order. The pairs at 12-13 and 134-135 are
    // read high byte first, the offset as signed. Bytes 136 to 138 give the firmware version,
    // hardware ID and manager version.
    void decode()
    {
        Block b{};
        const uint8_t params[12] = {5, 6, 0xC1, 7, 20, 200, 90, 110, 3, 2, 4, 10};
        std::copy(params, params + 12, b.begin());
        b[12] = 0xFF; b[13] = 0x9C;   // -100
        b[134] = 0x02; b[135] = 0x58; // 600
        b[136] = 23; b[137] = 7; b[138] = 17;
        // The sum makes the block valid, and decodeBlock's checksum field must echo the stored
        // byte.
        b[kBlockChecksum] = blockChecksum(b.data());
        const DeviceBlock d = decodeBlock(b.data());
        QCOMPARE(int(d.FrequencyOn), 5);
        QCOMPARE(int(d.FrequencyOff), 6);
        QCOMPARE(int(d.Config), 0xC1);
        QCOMPARE(int(d.NoLevelTime), 7);
        QCOMPARE(int(d.Reference0), 20);
        QCOMPARE(int(d.Reference1), 200);
        QCOMPARE(int(d.LevelMin), 90);
        QCOMPARE(int(d.LevelMax), 110);
        QCOMPARE(int(d.Offset), 3);
        QCOMPARE(int(d.Cycle), 2);
        QCOMPARE(int(d.CompareCount), 4);
        QCOMPARE(int(d.ucQTmin), 10);
        QCOMPARE(int(d.temperatureOffset), -100);
        QCOMPARE(int(d.rawTemperature), 600);
        QCOMPARE(int(d.firmwareVersion), 23);
        QCOMPARE(int(d.hardwareId), 7);
        QCOMPARE(int(d.managerVersion), 17);
        QCOMPARE(int(d.checksum), int(b[kBlockChecksum]));
        // params keeps the twelve raw bytes alongside the named fields.
        QVERIFY(std::equal(params, params + 12, d.params.begin()));
    }

    // Curve bytes lie in six 20-byte segments, offsets 14 to 133. Even segments take pulse + 1
    // bytes and odd ones pause + 1, each from its segment's start. With 0/1 that gives 14, then
    // 34-35, 54, 74-75, 94, 114-115.
    void curve_data()
    {
        QTest::addColumn<int>("pulse");
        QTest::addColumn<int>("pause");
        QTest::addColumn<std::vector<int>>("offsets"); // block offsets in curve order
        QTest::newRow("0/1") << 0 << 1 << std::vector<int>{14, 34, 35, 54, 74, 75, 94, 114, 115};
        std::vector<int> five;
        for (int seg = 0; seg < 6; ++seg)
            for (int i = 0; i <= 5; ++i)
                five.push_back(14 + 20 * seg + i);
        QTest::newRow("5/5") << 5 << 5 << five;
        std::vector<int> full;
        for (int i = 14; i < 134; ++i)
            full.push_back(i);
        // 19 + 1 = 20 bytes fill every segment, giving all 120 offsets from 14 to 133.
        QTest::newRow("19/19 fills all six segments") << 19 << 19 << full;
        // A corrupt length byte with a matching sum: each segment stops at its 20th byte.
        QTest::newRow("oversize pulse cut") << 200 << 0 << [] {
            std::vector<int> v;
            for (int seg = 0; seg < 6; ++seg) {
                const int start = 14 + 20 * seg;
                // Even segments follow the pulse of 200, cut to 20 bytes; odd ones follow the
                // pause of 0 and take one byte.
                if (seg % 2 == 0)
                    for (int i = 0; i < 20; ++i) v.push_back(start + i);
                else
                    v.push_back(start);
            }
            return v;
        }();
        // Both lengths beyond 19 are cut to 20, giving the same offsets as 19/19.
        QTest::newRow("both 255 cut") << 255 << 255 << full;
    }
    void curve()
    {
        QFETCH(int, pulse);
        QFETCH(int, pause);
        QFETCH(std::vector<int>, offsets);
        // sampleBlock sets each curve byte to its own offset, so each sample equals the offset it
        // came from and the list checks both order and source.
        const Block b = sampleBlock(uint8_t(pulse), uint8_t(pause));
        // Eight spare slots past kCurveCapacity, all 0xEE, reveal any write past the last sample.
        std::array<uint8_t, kCurveCapacity + 8> out;
        out.fill(0xEE);
        // assembleCurve returns the index of the last sample, one less than the count: 8 for the
        // 0/1 row.
        const int last = assembleCurve(b.data(), out.data());
        QCOMPARE(last, int(offsets.size()) - 1);
        QVERIFY(last < kMaxBlockCurveSamples);
        for (size_t i = 0; i < offsets.size(); ++i)
            QCOMPARE(int(out[i]), offsets[i]);
        QCOMPARE(int(out[offsets.size()]), 0xEE); // nothing written past the last sample
    }

    // In these rows a raw value plus offset of 500 reads 22 °C: 500 + 0 and 480 + 20. Hardware IDs
    // 0 and 1 share a divisor, 2 uses another, and results truncate toward zero: 450 gives -20 and
    // 499 stays at 22 rather than 21.
    void temperature_data()
    {
        QTest::addColumn<int>("raw");
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("hwId");
        QTest::addColumn<int>("celsius");
        QTest::newRow("calibrated") << 500 << 0 << 0 << 22;
        QTest::newRow("calibrated by offset") << 480 << 20 << 5 << 22;
        QTest::newRow("hw 0 divisor 106") << 600 << -50 << 0 << 64;
        QTest::newRow("hw 1 divisor 106") << 600 << -50 << 1 << 64;
        QTest::newRow("hw 2 divisor 76") << 600 << -50 << 2 << 81;
        QTest::newRow("truncates toward zero") << 450 << 0 << 0 << -20;
        QTest::newRow("small negative stays 22") << 499 << 0 << 0 << 22;
    }
    void temperature()
    {
        QFETCH(int, raw);
        QFETCH(int, offset);
        QFETCH(int, hwId);
        QFETCH(int, celsius);
        QCOMPARE(temperatureC(raw, offset, hwId), celsius);
    }

    void temperatureTexts()
    {
        // The raw text joins the raw value and the signed offset with a slash.
        QCOMPARE(rawTemperatureText(500, 0), QStringLiteral("500/0"));
        QCOMPARE(rawTemperatureText(600, -50), QStringLiteral("600/-50"));
        QCOMPARE(temperatureText(-20), QString::fromUtf8("-20\u00B0C"));
    }

    // In each row newTemperatureOffset returns 500 minus the raw value. The offset is split as a
    // 16-bit two's-complement pair, high byte first: -100 is 0xFF9C and 500 is 0x01F4.
    void calibrationOffset_data()
    {
        QTest::addColumn<int>("raw");
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("high");
        QTest::addColumn<int>("low");
        QTest::newRow("raw 480") << 480 << 20 << 0x00 << 0x14;
        QTest::newRow("raw 600") << 600 << -100 << 0xFF << 0x9C;
        QTest::newRow("raw 500") << 500 << 0 << 0x00 << 0x00;
        QTest::newRow("raw 0") << 0 << 500 << 0x01 << 0xF4;
    }
    void calibrationOffset()
    {
        QFETCH(int, raw);
        QFETCH(int, offset);
        QFETCH(int, high);
        QFETCH(int, low);
        const int16_t o = newTemperatureOffset(raw);
        QCOMPARE(int(o), offset);
        QCOMPARE(int(offsetHighByte(o)), high);
        QCOMPARE(int(offsetLowByte(o)), low);
        // The written bytes read back as block bytes 12-13 give the same offset.
        Block b{};
        b[12] = offsetHighByte(o);
        b[13] = offsetLowByte(o);
        QCOMPARE(int(decodeBlock(b.data()).temperatureOffset), offset);
        // With that offset every row reads 22 °C on hardware 0, as in the first temperature row.
        QCOMPARE(temperatureC(raw, o, 0), 22);
    }
};

QTEST_APPLESS_MAIN(TestBlock)
#include "test_block.moc"
