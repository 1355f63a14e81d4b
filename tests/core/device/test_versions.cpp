// Version texts, the model-name table and the rule that compares sent and read-back parameters.
#include <QTest>

#include "core/device/DeviceBlock.h"
#include "core/device/Versions.h"

#include <QSet>

class TestVersions : public QObject {
    Q_OBJECT
private slots:
    // Each byte is shown as its value divided by ten, with the last digit after a point: 123 gives
    // V12.3 and 5 gives V0.5. The manager text adds an x.
    void texts_data()
    {
        QTest::addColumn<int>("byte");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("manager");
        QTest::newRow("23") << 23 << "V2.3" << "V2.3x";
        QTest::newRow("17") << 17 << "V1.7" << "V1.7x";
        QTest::newRow("5") << 5 << "V0.5" << "V0.5x";
        QTest::newRow("0") << 0 << "V0.0" << "V0.0x";
        QTest::newRow("123") << 123 << "V12.3" << "V12.3x";
        QTest::newRow("255") << 255 << "V25.5" << "V25.5x";
    }
    void texts()
    {
        QFETCH(int, byte);
        QFETCH(QString, version);
        QFETCH(QString, manager);
        QCOMPARE(versionText(uint8_t(byte)), version);
        QCOMPARE(managerVersionText(uint8_t(byte)), manager);
    }

    // modelHasLevels is false only for IDs 4 to 14; the rows check every ID up to 255, including
    // those past the table.
    void levelsColumn_data()
    {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("last");
        QTest::addColumn<bool>("levels");
        QTest::newRow("single models 0..3") << 0 << 3 << true;
        QTest::newRow("series 4..14") << 4 << 14 << false;
        QTest::newRow("series 15..25") << 15 << 25 << true;
        QTest::newRow("series 26..36") << 26 << 36 << true;
        QTest::newRow("single model 37") << 37 << 37 << true;
        QTest::newRow("beyond the table") << 38 << 255 << true;
    }
    void levelsColumn()
    {
        QFETCH(int, first);
        QFETCH(int, last);
        QFETCH(bool, levels);
        for (int id = first; id <= last; ++id)
            QVERIFY2(modelHasLevels(id) == levels, qPrintable(QString::number(id)));
    }

    // Every ID below kModelCount needs a non-empty name that is not just its number and is unlike
    // every other, checked by the set size; 38, 40 and 255 come back as their decimal number.
    void modelNames()
    {
        QSet<QString> seen;
        for (int id = 0; id < kModelCount; ++id) {
            const QString name = modelName(id);
            QVERIFY2(!name.isEmpty(), qPrintable(QString::number(id)));
            QVERIFY2(name != QString::number(id), qPrintable(name));
            seen.insert(name);
        }
        QCOMPARE(seen.size(), kModelCount);
        QCOMPARE(modelName(38), QStringLiteral("38"));
        QCOMPARE(modelName(40), QStringLiteral("40"));
        QCOMPARE(modelName(255), QStringLiteral("255"));
    }

    // The read-back copy differs in one parameter by XOR with the mask; expected is the index
    // firstDifference reports, or -1 for a match.
    void comparison_data()
    {
        QTest::addColumn<int>("hwId");
        QTest::addColumn<int>("index");   // parameter changed in the read-back
        QTest::addColumn<int>("xorMask"); // how it changed
        QTest::addColumn<int>("expected");
        QTest::newRow("equal") << 20 << -1 << 0 << -1;
        // For hardware 4, 7 and 14 a change in LevelMin, LevelMax or bit 0 of Config passes, while
        // bits 1 and 7 of Config and any change in Offset still count.
        QTest::newRow("hw 7 LevelMin differs") << 7 << int(kLevelMin) << 0x0F << -1;
        QTest::newRow("hw 7 LevelMax differs") << 7 << int(kLevelMax) << 0x80 << -1;
        QTest::newRow("hw 7 Config bit 0") << 7 << int(kConfig) << 0x01 << -1;
        QTest::newRow("hw 7 Config bit 7") << 7 << int(kConfig) << 0x80 << int(kConfig);
        QTest::newRow("hw 7 Config bit 1") << 7 << int(kConfig) << 0x02 << int(kConfig);
        QTest::newRow("hw 7 Offset") << 7 << int(kOffset) << 0x01 << int(kOffset);
        QTest::newRow("hw 4 LevelMin") << 4 << int(kLevelMin) << 0x01 << -1;
        QTest::newRow("hw 14 Config bit 0") << 14 << int(kConfig) << 0x01 << -1;
        // Hardware 3, 15 and 20 compare these same bytes in full.
        QTest::newRow("hw 3 LevelMin") << 3 << int(kLevelMin) << 0x01 << int(kLevelMin);
        QTest::newRow("hw 15 Config bit 0") << 15 << int(kConfig) << 0x01 << int(kConfig);
        QTest::newRow("hw 20 LevelMin") << 20 << int(kLevelMin) << 0x01 << int(kLevelMin);
        QTest::newRow("hw 20 Config bit 0") << 20 << int(kConfig) << 0x01 << int(kConfig);
        QTest::newRow("hw 20 ucQTmin") << 20 << int(kUcQTmin) << 0x40 << int(kUcQTmin);
        QTest::newRow("hw 20 FrequencyOn") << 20 << int(kFrequencyOn) << 0x01 << int(kFrequencyOn);
    }
    void comparison()
    {
        QFETCH(int, hwId);
        QFETCH(int, index);
        QFETCH(int, xorMask);
        QFETCH(int, expected);
        // Config is 0x41 here; the bit rows flip bit 0, 1 or 7 of it.
        const uint8_t sent[12] = {5, 5, 0x41, 0, 20, 200, 90, 110, 3, 2, 4, 10};
        uint8_t back[12];
        std::copy(sent, sent + 12, back);
        if (index >= 0)
            back[index] ^= uint8_t(xorMask);
        QCOMPARE(firstDifference(sent, back, hwId), expected);
        // parameterDiffers must agree byte by byte: true only at the expected index, and false at
        // every index when a row expects -1.
        for (int j = 0; j < 12; ++j)
            QCOMPARE(parameterDiffers(j, sent[j], back[j], hwId), j == expected);
    }

    // With bytes 3 and 9 both differing, the lower index is reported.
    void firstOfSeveral()
    {
        const uint8_t sent[12] = {};
        uint8_t back[12] = {};
        back[3] = 1;
        back[9] = 1;
        QCOMPARE(firstDifference(sent, back, 20), 3);
    }

    // The fourth byte is the low byte of the sum of the first three: 23 + 7 + 17 = 47, and 0xFF +
    // 0x02 + 0x11 = 0x112, kept as 0x12. The third byte, the manager version, decides
    // compatibility: 17 passes, 18 does not.
    void versionReply_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<bool>("compatible");
        QTest::newRow("23 7 17 47") << QByteArray("\x17\x07\x11\x2F", 4) << true << true;
        QTest::newRow("23 40 18 81") << QByteArray("\x17\x28\x12\x51", 4) << true << false;
        QTest::newRow("wrong check") << QByteArray("\x17\x07\x11\x30", 4) << false << true;
        QTest::newRow("check wraps") << QByteArray("\xFF\x02\x11\x12", 4) << true << true;
    }
    void versionReply()
    {
        QFETCH(QByteArray, reply);
        QFETCH(bool, ok);
        QFETCH(bool, compatible);
        const auto* r = reinterpret_cast<const uint8_t*>(reply.constData());
        QCOMPARE(versionReplyOk(r), ok);
        QCOMPARE(managerCompatible(r[2]), compatible);
    }
};

QTEST_APPLESS_MAIN(TestVersions)
#include "test_versions.moc"
