// The load step: a HEX file on disk to a firmware image, with its messages in the log.
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "support/HexRecords.h"
#include "core/text/Catalogue.h"
#include "core/update/HexLoad.h"

namespace {

// Builds count bytes that rise by one from start, so run(16, 0x40) gives 0x40 through 0x4F and
// run(94, 1) gives 0x01 through 0x5E.
QByteArray run(int count, int start)
{
    QByteArray data;
    for (int i = 0; i < count; ++i)
        data += char(start + i);
    return data;
}

} // namespace

class TestHexLoad : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void load_data();
    void load();
    void missingFile();

private:
    // One folder serves every row; each row writes its own file there, named after its data tag.
    QTemporaryDir dir;
};

void TestHexLoad::initTestCase()
{
    QVERIFY(dir.isValid());
    // Done once before any row, ahead of the log texts that load() compares word for word.
    setupTranslation();
}

void TestHexLoad::load_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("address");
    QTest::addColumn<QByteArray>("bytes");

    // Each valid row holds the same three bytes at 0x30 plus one other run; record(0, address,
    // data) is called with 0 as its first argument throughout.
    const QByteArray upper = record(0, 0x1A10, run(16, 0x40));
    const QByteArray app = record(0, 0x0030, QByteArray::fromHex("02337A"));
    QTest::newRow("LF") << QByteArray(app + "\n" + upper + "\n:00000001FF\n") << true << 0x1A10 << run(16, 0x40);
    QTest::newRow("CR LF") << QByteArray(app + "\r\n" + upper + "\r\n:00000001FF\r\n") << true << 0x1A10
                           << run(16, 0x40);
    // A record of 94 data bytes is 199 characters: colon, 2 length, 4 address, 2 type, 188 data
    // and 2 checksum digits; the same record is accepted as the last line and refused once a line
    // feed follows it.
    QTest::newRow("199 characters as the last line")
        << QByteArray(app + "\n" + record(0, 0x100, run(94, 1))) << true << 0x100 << run(94, 1);
    QTest::newRow("199 characters and a final line feed")
        << QByteArray(app + "\n" + record(0, 0x100, run(94, 1)) + "\n") << false << 0 << QByteArray();
    QTest::newRow("final line feed, no end record") << QByteArray(app + "\n") << false << 0 << QByteArray();
    QTest::newRow("empty file") << QByteArray() << false << 0 << QByteArray();
    // The checksum digits 1F are one more than the 1E that 03+00+30+00+02+33+7A (sum 0xE2) calls
    // for, so the record is refused.
    QTest::newRow("bad checksum") << QByteArray(":0300300002337A1F\n:00000001FF\n") << false << 0 << QByteArray();
}

void TestHexLoad::load()
{
    QFETCH(QByteArray, contents);
    QFETCH(bool, valid);
    QFETCH(int, address);
    QFETCH(QByteArray, bytes);

    // The path goes into the expected error text below, so each row's file name must be distinct
    // and known.
    const QString path = dir.filePath(QString("image %1.hex").arg(QTest::currentDataTag()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(contents);
    file.close();

    QStringList log;
    const std::optional<FirmwareImage> image = loadHexImage(path, [&](const QString& line) { log << line; });
    if (!valid) {
        QVERIFY(!image);
        QCOMPARE(log, QStringList{QString("Error:File %1 is no valid Hex file\n").arg(path)});
        return;
    }
    QVERIFY(image);
    QVERIFY(log.isEmpty());
    QByteArray all;
    // Regions are joined in order and compared against a whole image from 0 to kAddressEnd, so
    // together they must cover the full range, erased gaps included.
    for (const ImageRegion& region : image->regions)
        all += QByteArray(reinterpret_cast<const char*>(region.data.data()), qsizetype(region.data.size()));
    // Every file holds 02 33 7A at 0x30 and one more run; all else stays erased.
    QByteArray expected(FirmwareImage::kAddressEnd, char(0xFF));
    expected.replace(0x30, 3, QByteArray::fromHex("02337A"));
    expected.replace(address, bytes.size(), bytes);
    QCOMPARE(all.toHex(), expected.toHex());
    QCOMPARE(image->application().lowestLoaded, 0x30u);
}

void TestHexLoad::missingFile()
{
    QStringList log;
    const auto image = loadHexImage(dir.filePath("no such file.hex"), [&](const QString& line) { log << line; });
    QVERIFY(!image);
    QCOMPARE(log, QStringList{"Error: file cannot open"});
}

QTEST_MAIN(TestHexLoad)
#include "test_hex_load.moc"
