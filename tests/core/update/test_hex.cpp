// The Intel HEX parser and the image it fills, checked against hand-made records and objcopy output.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include "support/HexRecords.h"
#include "core/update/BlockFrame.h"
#include "core/update/HexImage.h"

namespace {

// The two parsed regions laid end to end must fill exactly this many bytes, the length image()
// builds and contents() returns.
constexpr int kImageSize = int(FirmwareImage::kAddressEnd);

// Counts up from `start`, one per byte, wrapping at 256 through char.
QByteArray bytes(int count, int start = 0)
{
    QByteArray data;
    for (int i = 0; i < count; ++i)
        data += char(start + i);
    return data;
}

// The whole 8 KB as it should read: erased, with `data` at `address`.
QByteArray image(int address = 0, const QByteArray& data = {})
{
    // Erased flash reads 0xFF; replace keeps the length at kImageSize.
    QByteArray all(kImageSize, char(0xFF));
    all.replace(address, int(data.size()), data);
    return all;
}

// Lowest and highest loaded of the application and the upper region.
QList<uint> loaded(uint appLow, uint appHigh, uint upLow = 0x1FFF, uint upHigh = 0x1A00)
{
    // A region that took nothing keeps lowestLoaded at its last address and highestLoaded at its
    // first, so low > high. The upper-region defaults express exactly that.
    return {appLow, appHigh, upLow, upHigh};
}
// The application region 0..0x19FF with nothing loaded.
const QList<uint> kUntouched = loaded(0x19FF, 0x0000);

struct Parsed {
    int result;
    std::vector<std::string> errors;
    FirmwareImage image;
};

// Builds both regions as a firmware image does, with a full address mask and 0xFF fill, then
// parses `text` into them. Without an error list the parser gets nullptr.
Parsed parse(const QByteArray& text, bool withErrorList = true)
{
    Parsed p;
    p.image.regions[0].create(FirmwareImage::kApplicationFirst, FirmwareImage::kApplicationLast, 0xFFFFFFFFu, 0xFF);
    p.image.regions[1].create(FirmwareImage::kUpperFirst, FirmwareImage::kUpperLast, 0xFFFFFFFFu, 0xFF);
    MemoryTextSource source(text.toStdString());
    p.result = hex2bin(source, 2, p.image.regions, withErrorList ? &p.errors : nullptr);
    return p;
}

// Application bytes come first, then the upper region, in region order.
QByteArray contents(const FirmwareImage& image)
{
    QByteArray all;
    for (const ImageRegion& r : image.regions)
        all += QByteArray(reinterpret_cast<const char*>(r.data.data()), qsizetype(r.data.size()));
    return all;
}

QList<uint> ranges(const FirmwareImage& image)
{
    return {image.regions[0].lowestLoaded, image.regions[0].highestLoaded, image.regions[1].lowestLoaded,
        image.regions[1].highestLoaded};
}

// Three bytes 02 33 7A at 0x30. Checksum 0x1E brings 03 + 00 + 30 + 00 + 02 + 33 + 7A to 0x100,
// low byte 0.
const QByteArray kGood = ":0300300002337A1E";
const QByteArray kEnd = ":00000001FF";
const QString kBadFormat = "hex2bin error: bad record format";
const QString kTooShort = "hex2bin error: record length too short";
const QString kChecksum = "hex2bin error: crc checksum error";

} // namespace

class TestHex : public QObject {
    Q_OBJECT
private slots:
    void parse_data();
    void parse();
    void maskAndRegionOrder();
    void regionLifecycle();
    void blockCount_data();
    void blockCount();
    void blockFrames();
    void objcopyImages_data();
    void objcopyImages();
};

void TestHex::parse_data()
{
    auto row
        = [](const char* name, const QByteArray& text, int result, const QString& error, const QByteArray& expected,
              const QList<uint>& range) { QTest::newRow(name) << text << result << error << expected << range; };
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<QList<uint>>("range");

    const QByteArray good = image(0x30, QByteArray::fromHex("02337A"));
    const QList<uint> goodRange = loaded(0x30, 0x32);

    row("data record, end record", kGood + "\n" + kEnd + "\n", 0, "", good, goodRange);
    row("lower-case digits", ":0300300002337a1e\n:00000001ff\n", 0, "", good, goodRange);
    row("characters after the checksum", kGood + "xyz\n" + kEnd, 0, "", good, goodRange);
    // The checksum is one above 0x1E, so the record is rejected and nothing is stored.
    row("bad checksum", ":0300300002337A1F\n" + kEnd, -1, kChecksum, image(), kUntouched);
    // Once the end record is read, later lines, garbage included, are not parsed.
    row("lines after the end record", kEnd + "\n" + kGood + "\nnot a record\n", 0, "", image(), kUntouched);
    // A last line without a line feed needs no end record.
    row("last line without line feed", kGood, 0, "", good, goodRange);
    // A final line feed without an end record leads to an empty read, judged a bad format after
    // the data was already stored.
    row("final line feed, no end record", kGood + "\n", -1, kBadFormat, good, goodRange);
    row("empty file", QByteArray(), -1, kBadFormat, image(), kUntouched);
    row("blank line", kGood + "\n\n" + kEnd, -1, kBadFormat, good, goodRange);
    row("text line", "hello\n" + kEnd, -1, kBadFormat, image(), kUntouched);
    // Nine characters plus the line feed make 10, below the 11 a record needs.
    row("shorter than 11 with line feed", ":000001FF\n", -1, kTooShort, image(), kUntouched);
    // Ten characters plus the line feed make 11, so the length check passes and the checksum pair
    // fails instead.
    row("11 with line feed reaches the checksum", ":00000001F\n", -1, kChecksum, image(), kUntouched);
    // Count 0x10 asks for 16 data bytes the line does not hold.
    row("count beyond the line", ":10003000AA\n", -1, kTooShort, image(), kUntouched);

    // Pairs convert as far as they are hex digits; the checksum is the only guard.
    row("pair with trailing non-digit", ":010030003GCC\n" + kEnd, 0, "", image(0x30, "\x03"), loaded(0x30, 0x30));
    // "G3" converts as 0, and CF = 0x100 − (01 + 30) fits that, so 00 is stored.
    row("pair with leading non-digit", ":01003000G3CF\n" + kEnd, 0, "", image(0x30, QByteArray(1, 0)),
        loaded(0x30, 0x30));

    // Extended address 1 moves kGood to 0x10030, outside both regions under their full mask, so
    // nothing is stored.
    row("extended linear address 1", ":020000040001F9\n" + kGood + "\n" + kEnd, 0, "", image(), kUntouched);
    row("extended linear address back to 0", ":020000040001F9\n:020000040000FA\n" + kGood + "\n" + kEnd, 0, "", good,
        goodRange);
    // A type-4 record with no data bytes is too short.
    row("extended linear address without its bytes", ":00000004FC\n" + kGood + "\n" + kEnd, -1, kTooShort, image(),
        kUntouched);

    // 0x19F8 + 16 − 1 = 0x1A07 runs past the application region's end. The record is dropped
    // whole, and the upper region gets none of it.
    row("16 bytes at 0x19F8 cross into the upper region", record(0, 0x19F8, bytes(16)) + "\n" + kEnd, 0, "", image(),
        kUntouched);
    // 0x19F8 + 8 − 1 = 0x19FF ends exactly on the region's last byte.
    row("8 bytes at 0x19F8 end the application region", record(0, 0x19F8, bytes(8, 1)) + "\n" + kEnd, 0, "",
        image(0x19F8, bytes(8, 1)), loaded(0x19F8, 0x19FF));
    row("16 bytes at 0x1A00 go to the upper region", record(0, 0x1A00, bytes(16, 1)) + "\n" + kEnd, 0, "",
        image(0x1A00, bytes(16, 1)), loaded(0x19FF, 0, 0x1A00, 0x1A0F));
    row("16 bytes at 0x1FF8 cross the end", record(0, 0x1FF8, bytes(16)) + "\n" + kEnd, 0, "", image(), kUntouched);
    row("record at 0x2000 belongs nowhere", record(0, 0x2000, bytes(4)) + "\n" + kEnd, 0, "", image(), kUntouched);
    // A zero-length record leaves the loaded range untouched.
    row("empty data record stores nothing", record(0, 0x0000, {}) + "\n" + kEnd, 0, "", image(), kUntouched);

    // Type 2 is refused with its own message even with a right checksum.
    row("type 2 with right checksum", ":020000021000EC\n" + kEnd, -1,
        "hex2bin error: extended segment address record not supported", image(), kUntouched);
    row("types 3 and 5 ignored",
        record(3, 0, QByteArray::fromHex("00003800")) + "\n" + record(5, 0, QByteArray::fromHex("000000CD")) + "\n"
            + kGood + "\n" + kEnd,
        0, "", good, goodRange);
    row("type 6", record(6, 0, {}) + "\n" + kEnd, -1, "hex2bin error: unknown record type 6", image(), kUntouched);
    row("type 255", record(255, 0, bytes(2)) + "\n" + kEnd, -1, "hex2bin error: unknown record type 255", image(),
        kUntouched);
    row("error keeps earlier records", kGood + "\n" + record(6, 0, {}), -1, "hex2bin error: unknown record type 6",
        good, goodRange);

    // One read takes at most 199 characters.
    row("93 data bytes", record(0, 0x100, bytes(93)) + "\n" + kEnd + "\n", 0, "", image(0x100, bytes(93)),
        loaded(0x100, 0x100 + 92));
    // 94 bytes make 199 characters and fill a read. The line feed then comes alone and counts as a
    // blank line, after the data was stored.
    row("94 data bytes, line feed read alone", record(0, 0x100, bytes(94)) + "\n" + kEnd + "\n", -1, kBadFormat,
        image(0x100, bytes(94)), loaded(0x100, 0x100 + 93));
    // As the last line there is nothing more to read, so 94 bytes are accepted.
    row("94 data bytes as the last line", kGood + "\n" + record(0, 0x100, bytes(94)), 0, "",
        image(0x30, QByteArray::fromHex("02337A")).replace(0x100, 94, bytes(94)), loaded(0x30, 0x100 + 93));
    // 95 bytes make 201 characters, and the read stops at 199, short of the checksum.
    row("95 data bytes", record(0, 0x100, bytes(95)) + "\n" + kEnd, -1, kTooShort, image(), kUntouched);
    row("95 data bytes as the last line", record(0, 0x100, bytes(95)), -1, kTooShort, image(), kUntouched);
}

// Every case must come out the same with CR LF line ends, with and without an error list.
void TestHex::parse()
{
    QFETCH(QByteArray, text);
    QFETCH(int, result);
    QFETCH(QString, error);
    QFETCH(QByteArray, expected);
    QFETCH(QList<uint>, range);

    QByteArray crlf = text;
    crlf.replace("\n", "\r\n");
    for (const QByteArray& input : {text, crlf}) {
        const Parsed p = ::parse(input);
        QCOMPARE(p.result, result);
        QStringList errors;
        for (const std::string& e : p.errors)
            errors << QString::fromStdString(e);
        QCOMPARE(errors, error.isEmpty() ? QStringList() : QStringList{error});
        QCOMPARE(ranges(p.image), range);
        QCOMPARE(contents(p.image).toHex(), expected.toHex());

        // Without an error list, the parser must still return the same result and store the same
        // bytes.
        const Parsed quiet = ::parse(input, false);
        QCOMPARE(quiet.result, result);
        QCOMPARE(contents(quiet.image), contents(p.image));
    }
}

void TestHex::maskAndRegionOrder()
{
    // A mask folds the extended address away; the first matching region takes the record.
    ImageRegion regions[2];
    // Region 0 keeps only the low 16 address bits, so records above 64 KB fold onto it; region 1
    // uses the full address.
    QCOMPARE(regions[0].create(0x0000, 0x00FF, 0x0000FFFF, 0x00), 0);
    QCOMPARE(regions[1].create(0x0000, 0x1FFF, 0xFFFFFFFF, 0x00), 0);
    // kGood under extended address 1 sits at 0x10030, which region 0's mask turns into 0x30. The
    // two bytes at 0x40 come after the address is set back to 0.
    const QByteArray text
        = ":020000040001F9\n" + kGood + "\n:020000040000FA\n" + record(0, 0x0040, bytes(2, 7)) + "\n" + kEnd;
    MemoryTextSource source(text.toStdString());
    QCOMPARE(hex2bin(source, 2, regions, nullptr), 0);
    QCOMPARE(regions[0].data[0x30], uint8_t(0x02));
    QCOMPARE(regions[0].data[0x40], uint8_t(7));
    QCOMPARE(regions[0].lowestLoaded, 0x30u);
    // Both records land in region 0 because it is tried first; region 1 could hold 0x40 but never
    // gets it.
    QCOMPARE(regions[0].highestLoaded, 0x41u);
    QCOMPARE(regions[1].lowestLoaded, 0x1FFFu);
    QCOMPARE(regions[1].data[0x40], uint8_t(0));

    // A record that starts inside the first region but runs past it is dropped, not handed on.
    ImageRegion small[2];
    // Region 0 ends at 0x0F, so 16 bytes at 0x08 run past it. Region 1 would hold them but
    // receives nothing.
    small[0].create(0x0000, 0x000F, 0xFFFFFFFF, 0xFF);
    small[1].create(0x0000, 0x00FF, 0xFFFFFFFF, 0xFF);
    MemoryTextSource crossing((record(0, 0x0008, bytes(16)) + "\n" + kEnd).toStdString());
    QCOMPARE(hex2bin(crossing, 2, small, nullptr), 0);
    QCOMPARE(small[1].data[0x08], uint8_t(0xFF));
    QCOMPARE(small[1].lowestLoaded, 0xFFu);
}

void TestHex::regionLifecycle()
{
    ImageRegion region;
    // 0x1FFF − 0x1A00 + 1 = 0x600 bytes, all set to the fill value.
    QCOMPARE(region.create(0x1A00, 0x1FFF, 0xFFFFFFFF, 0xA5), 0);
    QCOMPARE(region.data.size(), std::size_t(0x600));
    QVERIFY(std::all_of(region.data.begin(), region.data.end(), [](uint8_t b) { return b == 0xA5; }));
    QCOMPARE(region.lowestLoaded, 0x1FFFu);
    QCOMPARE(region.highestLoaded, 0x1A00u);
    QVERIFY(!hasApplicationData(region));

    // release frees the buffer and zeroes every field.
    region.release();
    QVERIFY(region.data.empty());
    QCOMPARE(region.data.capacity(), std::size_t(0));
    QCOMPARE(region.first + region.last + region.lowestLoaded + region.highestLoaded + region.mask, 0u);

    // first above last is refused with −1 and leaves no buffer.
    QCOMPARE(region.create(0x10, 0x0F, 0xFFFFFFFF, 0xFF), -1);
    QVERIFY(region.data.empty());

    // A region without a buffer takes no record.
    ImageRegion none;
    MemoryTextSource source((kGood + "\n" + kEnd).toStdString());
    // The parse still returns 0.
    QCOMPARE(hex2bin(source, 1, &none, nullptr), 0);
    QVERIFY(none.data.empty());
}

void TestHex::blockCount_data()
{
    // Same counts as the session's programming test: highest / 64 + 1.
    QTest::addColumn<uint>("highest");
    QTest::addColumn<int>("blocks");
    QTest::newRow("0x003F") << 0x003Fu << 1;
    QTest::newRow("0x0040") << 0x0040u << 2;
    QTest::newRow("0x19FF") << 0x19FFu << 104;
}

void TestHex::blockCount()
{
    QFETCH(uint, highest);
    QFETCH(int, blocks);
    ImageRegion app;
    app.create(FirmwareImage::kApplicationFirst, FirmwareImage::kApplicationLast, 0xFFFFFFFF, 0xFF);
    // Every byte is still 0xFF, so hasApplicationData being true here follows from the hand-set
    // loaded range.
    app.lowestLoaded = 0;
    app.highestLoaded = highest;
    QCOMPARE(::blockCount(app), blocks);
    QVERIFY(hasApplicationData(app));
}

void TestHex::blockFrames()
{
    // Data at 0x30 and at 0x19C0, the start of block 103 (0x19C0 / 64 = 103), so blocks run
    // 0..103.
    Parsed p = ::parse(kGood + "\n" + record(0, 0x19C0, bytes(64, 0x80)) + "\n" + kEnd);
    QCOMPARE(p.result, 0);
    const ImageRegion& app = p.image.application();
    QVERIFY(hasApplicationData(app));
    QCOMPARE(::blockCount(app), 104);

    // Block 1 holds nothing loaded and goes out erased: check 1 + 64 × 0xFF = 16321, low byte
    // 0xC1.
    const auto erased = blockFrame(app, 1);
    QCOMPARE(erased[0], uint8_t(1));
    QCOMPARE(erased[1], uint8_t(0));
    QVERIFY(std::all_of(erased.begin() + 2, erased.end() - 1, [](uint8_t b) { return b == 0xFF; }));
    QCOMPARE(erased[66], uint8_t(0xC1));

    const auto first = blockFrame(app, 0);
    QCOMPARE(first[0], uint8_t(0));
    // Data sits at offset 2 + address within the frame, after the two number bytes.
    QCOMPARE(first[2 + 0x30], uint8_t(0x02));
    QCOMPARE(first[2 + 0x31], uint8_t(0x33));
    QCOMPARE(first[2 + 0x32], uint8_t(0x7A));
    // 61 bytes of 0xFF plus 02 33 7A.
    QCOMPARE(first[66], uint8_t((61 * 0xFF + 0x02 + 0x33 + 0x7A) & 0xFF));

    const auto last = blockFrame(app, 103);
    QCOMPARE(last[0], uint8_t(103));
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(last.data() + 2), 64), bytes(64, 0x80));
    // The check sums the block number byte too, then the 64 bytes 0x80..0xBF.
    int sum = 103;
    for (int i = 0; i < 64; ++i)
        sum += 0x80 + i;
    QCOMPARE(last[66], uint8_t(sum & 0xFF));

    // Past the region the frame carries erased bytes instead of reading beyond the buffer.
    const auto beyond = blockFrame(app, 300);
    QCOMPARE(beyond[0], uint8_t(300 & 0xFF));
    QCOMPARE(beyond[1], uint8_t(1));
    QVERIFY(std::all_of(beyond.begin() + 2, beyond.end() - 1, [](uint8_t b) { return b == 0xFF; }));
}

void TestHex::objcopyImages_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<quint32>("seed");
    // Sizes sit around 16-byte steps, the 0x1A00 region boundary and the full 0x2000. Each seed
    // follows from its size, so the random content is the same on every run.
    for (int size : {1, 15, 16, 17, 64, 255, 1000, 4096, 0x19FF, 0x1A00, 0x2000})
        QTest::newRow(qPrintable(QString("%1 bytes").arg(size))) << size << quint32(0x7A12 + size);
}

// The image must match, byte for byte, the binary that objcopy turned into HEX records.
void TestHex::objcopyImages()
{
    QFETCH(int, size);
    QFETCH(quint32, seed);
    // The rows are skipped where objcopy cannot be found.
    const QString objcopy = QStandardPaths::findExecutable("objcopy");
    if (objcopy.isEmpty())
        QSKIP("objcopy is not installed");

    QByteArray binary(size, 0);
    QRandomGenerator random(seed);
    for (char& c : binary)
        c = char(random.bounded(256));

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile bin(dir.filePath("in.bin"));
    QVERIFY(bin.open(QIODevice::WriteOnly));
    bin.write(binary);
    bin.close();

    QProcess process;
    // Binary input is placed from address 0, so byte i of the file belongs at address i.
    process.start(objcopy, {"-I", "binary", "-O", "ihex", dir.filePath("in.bin"), dir.filePath("out.hex")});
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitCode(), 0);
    QFile hex(dir.filePath("out.hex"));
    QVERIFY(hex.open(QIODevice::ReadOnly));
    const Parsed p = ::parse(hex.readAll());
    QCOMPARE(p.result, 0);
    QVERIFY(p.errors.empty());

    // Only the first 0x1A00 bytes fall in the application region. Size 0x2000 gives inApp 0x1A00,
    // highestLoaded 0x19FF and 0x19FF / 64 + 1 = 104 blocks.
    const int inApp = qMin(size, 0x1A00);
    // image(0, binary) lays the file over erased flash, so addresses the file does not reach must
    // read 0xFF.
    QCOMPARE(contents(p.image).toHex(), image(0, binary).toHex());
    QCOMPARE(p.image.regions[0].lowestLoaded, 0u);
    QCOMPARE(p.image.regions[0].highestLoaded, uint(inApp - 1));
    QCOMPARE(::blockCount(p.image.regions[0]), (inApp - 1) / 64 + 1);
    // Only files longer than 0x1A00 load the upper region; otherwise its highestLoaded keeps the
    // untouched value 0x1A00.
    if (size > 0x1A00)
        QCOMPARE(p.image.regions[1].highestLoaded, uint(size - 1));
    else
        QCOMPARE(p.image.regions[1].highestLoaded, 0x1A00u);
}

QTEST_GUILESS_MAIN(TestHex)
#include "test_hex.moc"
