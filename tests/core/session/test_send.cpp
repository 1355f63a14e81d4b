// Sending the settings: twelve parameter frames, the sensor's storing time, the read-back and its
// comparison, up to three passes.
#include <QRegularExpression>
#include <QtTest>

#include "support/SensorRig.h"

namespace {
// The sensor's own parameters, as a first read would have shown them.
ParameterSet sensorParameters(const sim::Sensor& sensor)
{
    // The set is zero-initialised, then cells 0 to kParamCount − 1 are copied in.
    ParameterSet set{};
    for (int i = 0; i < kParamCount; ++i)
        set[size_t(i)] = sensor.eeprom(i);
    return set;
}

// A parameter frame is value, index, then their sum truncated to 8 bits. Index 5 with value 255
// gives 255 + 5 = 260, so FF 05 04.
QString frameOf(int index, uint8_t value) { return hexText({value, uint8_t(index), uint8_t(value + index)}); }

int parameterWrites(const SensorRig& rig)
{
    // Counts every write that is not the "01 FE FF" read-all request. Parameter indices stay below
    // 12, so no parameter frame can equal that request.
    return int(rig.writes().size() - rig.writes().count(QStringLiteral("01 FE FF")));
}
} // namespace

class TestSessionSend : public QObject {
    Q_OBJECT
private slots:
    void framesCarryTheirCheckBytes_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("frame");
        QTest::newRow("FrequencyOn 5") << 0 << 5 << QStringLiteral("05 00 05");
        QTest::newRow("Reference1 255") << 5 << 255 << QStringLiteral("FF 05 04");
        QTest::newRow("NoLevelTime 255") << 3 << 255 << QStringLiteral("FF 03 02");
        // 250 + 11 = 261, which wraps to 0x05.
        QTest::newRow("ucQTmin 250") << 11 << 250 << QStringLiteral("FA 0B 05");
    }
    void framesCarryTheirCheckBytes()
    {
        QFETCH(int, index);
        QFETCH(int, value);
        QFETCH(QString, frame);
        SensorRig rig;
        rig.open();
        ParameterSet set = sensorParameters(*rig.sensor);
        set[size_t(index)] = uint8_t(value);
        // Model 2 with compensated values. The lambda hands the same set to every pass.
        const SendResult result = rig.session.sendSettings([&] { return set; }, 2, false);
        QCOMPARE(result.status, Exchange::Done);
        // The rig was opened beforehand and the frames go out first, so write j is parameter j.
        // `value` returns an empty string if that write is missing.
        QCOMPARE(rig.writes().value(index), frame);
        QCOMPARE(int(rig.sensor->eeprom(index)), value);
    }

    void goodTransferWritesTwelveFramesWaitsAndVerifies_data()
    {
        QTest::addColumn<bool>("original");
        QTest::addColumn<QString>("verification");
        QTest::newRow("compensated") << false << QStringLiteral("01 FE FF");
        QTest::newRow("original values") << true << QStringLiteral("00 FE FE");
    }
    void goodTransferWritesTwelveFramesWaitsAndVerifies()
    {
        QFETCH(bool, original);
        QFETCH(QString, verification);
        // The rig is not opened, so the first event must be the on-demand "adapter opened".
        SensorRig rig;
        const ParameterSet set{6, 7, 0x41, 40, 22, 190, 80, 120, 12, 2, 3, 9};
        int asked = 0;
        const SendResult result = rig.session.sendSettings(
            [&] {
                ++asked;
                return set;
            },
            2, original);

        // Each frame's echo is read before the next frame goes out; no pause between frames; the
        // sensor gets 450 ms to store them before the block is read back.
        QStringList expected{"> adapter opened", "> pass 0"};
        for (int j = 0; j < kParamCount; ++j) {
            const QString frame = frameOf(j, set[size_t(j)]);
            expected << "write " + frame << "read 3/3 " + frame << QStringLiteral("> parameter %1").arg(j);
        }
        expected << "wait 450" << "> verifying" << "> read-all" << "write " + verification
                 << "read 3/3 " + verification << "purge 3" << "> compared equal";
        // "read 3/3" keeps only the echo reads. The 140-byte read-back is left out of this trace.
        QCOMPARE(rig.timeline({"write", "read 3/3", "wait", "purge", "> adapter", "> pass", "> parameter",
                               "> verifying", "> read-all", "> compared"}),
                 expected);
        QCOMPARE(rig.waits(), QList<int>{450});
        QCOMPARE(result.status, Exchange::Done);
        QCOMPARE(result.passes, 0);
        // The provider is asked once per pass, and a first pass that matches counts as pass 0.
        QCOMPARE(asked, 1);
        QCOMPARE(result.sent, set);
        QCOMPARE(result.readBack, set);
        QCOMPARE(sensorParameters(*rig.sensor), set);
    }

    void comparisonRuleDependsOnTheModel_data()
    {
        QTest::addColumn<int>("hwId");
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("readBack"); // value the sensor reports instead of what was sent
        QTest::addColumn<bool>("matches");
        // Models 4..14 set their levels themselves and keep only bits 1..7 of Config.
        QTest::newRow("model 7, LevelMin differs") << 7 << 6 << 33 << true;
        QTest::newRow("model 7, LevelMax differs") << 7 << 7 << 33 << true;
        QTest::newRow("model 7, Config bit 0") << 7 << 2 << (0x40 | 0x01) << true;
        QTest::newRow("model 7, Config bit 7") << 7 << 2 << (0x40 | 0x80) << false;
        QTest::newRow("model 7, Offset differs") << 7 << 8 << 3 << false;
        QTest::newRow("model 4, LevelMin differs") << 4 << 6 << 33 << true;
        QTest::newRow("model 14, Config bit 0") << 14 << 2 << (0x40 | 0x01) << true;
        // Models 3, 15 and 20 fall outside 4 to 14, so every byte is compared.
        QTest::newRow("model 3, LevelMin differs") << 3 << 6 << 33 << false;
        QTest::newRow("model 15, Config bit 0") << 15 << 2 << (0x40 | 0x01) << false;
        QTest::newRow("model 20, LevelMin differs") << 20 << 6 << 33 << false;
        QTest::newRow("model 20, Offset differs") << 20 << 8 << 3 << false;
        QTest::newRow("model 20, ucQTmin differs") << 20 << 11 << 1 << false;
    }
    void comparisonRuleDependsOnTheModel()
    {
        QFETCH(int, hwId);
        QFETCH(int, index);
        QFETCH(int, readBack);
        QFETCH(bool, matches);
        SensorRig rig;
        // Config is set to 0x40 so that each read-back value in the table differs from it in
        // exactly one bit.
        rig.sensor->setEeprom(2, 0x40);
        rig.open();
        // The sensor reports `readBack` at `index` instead of the value it stored.
        rig.sensor->setReadBackDiffers(index, uint8_t(readBack));
        const ParameterSet set = sensorParameters(*rig.sensor);
        const SendResult result = rig.session.sendSettings([&] { return set; }, hwId, false);
        const QString compared = matches ? QStringLiteral("compared equal")
                                         : QStringLiteral("compared differs at %1").arg(index);
        if (matches) {
            QCOMPARE(result.status, Exchange::Done);
            QCOMPARE(result.passes, 0);
            QCOMPARE(parameterWrites(rig), 12);
        } else {
            // Each pass sends all twelve again; three passes with a difference end the command.
            QCOMPARE(result.status, Exchange::Differs);
            QCOMPARE(result.passes, 3);
            // 3 passes × 12 frames is 36. Each pass's read-back is taken in a single request,
            // which gives three "01 FE FF".
            QCOMPARE(parameterWrites(rig), 36);
            QCOMPARE(rig.writes().count(QStringLiteral("01 FE FF")), 3);
            QCOMPARE(rig.waits(), (QList<int>{450, 450, 450}));
        }
        QCOMPARE(rig.observer.events.count(compared), matches ? 1 : 3);
        // The reported value comes back in `readBack` whether or not the rule let it pass.
        QCOMPARE(int(result.readBack[size_t(index)]), readBack);
    }

    void everyPassTakesTheParametersAfresh()
    {
        SensorRig rig;
        rig.open();
        // The third argument limits the difference to the first read-back, so pass 1 compares
        // equal.
        rig.sensor->setReadBackDiffers(8, 3, 1); // only the first read-back differs
        std::vector<ParameterSet> handedOut;
        const SendResult result = rig.session.sendSettings(
            [&] {
                ParameterSet set = sensorParameters(*rig.sensor);
                // Index 3 (NoLevelTime) gets 30 on the first call and 31 on the second, so each
                // pass's frames can be told apart.
                set[kNoLevelTime] = uint8_t(30 + handedOut.size());
                handedOut.push_back(set);
                return set;
            },
            2, false);
        QCOMPARE(result.status, Exchange::Done);
        QCOMPARE(result.passes, 1);
        QCOMPARE(handedOut.size(), size_t(2));
        QCOMPARE(parameterWrites(rig), 24);
        QCOMPARE(rig.writes().value(3), frameOf(3, 30));
        // Pass 0 writes 12 frames and one read-all request, so pass 1's frame 3 is write 13 + 3.
        QCOMPARE(rig.writes().value(13 + 3), frameOf(3, 31));
        QCOMPARE(result.sent, handedOut[1]);
        QCOMPARE(int(rig.sensor->eeprom(kNoLevelTime)), 31);
        // The pass is told before its parameters are taken.
        QCOMPARE(rig.observer.events.filter(QRegularExpression("^(pass|compared)")),
                 (QStringList{"pass 0", "compared differs at 8", "pass 1", "compared equal"}));
    }

    void failedReadBacksEndTheCommand()
    {
        SensorRig rig;
        rig.open();
        rig.sensor->setFault(sim::Fault::BadBlockChecksum);
        const ParameterSet set = sensorParameters(*rig.sensor);
        const SendResult result = rig.session.sendSettings([&] { return set; }, 2, false);
        QCOMPARE(result.status, Exchange::NoAnswer);
        QCOMPARE(result.passes, 3);
        // Three passes of three read attempts each.
        QCOMPARE(rig.writes().count(QStringLiteral("01 FE FF")), 9);
        QCOMPARE(parameterWrites(rig), 36);
        QCOMPARE(rig.waits(), (QList<int>{450, 450, 450}));
        QVERIFY(rig.observer.events.filter(QStringLiteral("compared")).isEmpty());
    }

    void aFailedLastReadBackOutranksEarlierDifferences()
    {
        SensorRig rig;
        rig.open();
        rig.sensor->setReadBackDiffers(8, 3);
        // The hook fires as each event is told. Breaking the checksum at "pass 2" lets passes 0
        // and 1 compare as different. The last read-back then fails, and its NoAnswer wins over
        // Differs.
        rig.observer.onEvent = [&](const QString& event) {
            if (event == QLatin1String("pass 2"))
                rig.sensor->setFault(sim::Fault::BadBlockChecksum);
        };
        const ParameterSet set = sensorParameters(*rig.sensor);
        const SendResult result = rig.session.sendSettings([&] { return set; }, 2, false);
        QCOMPARE(result.status, Exchange::NoAnswer);
        QCOMPARE(result.passes, 3);
        QCOMPARE(rig.observer.events.count(QStringLiteral("compared differs at 8")), 2);
    }

    void withoutAdapterThreePassesFailWithoutAByte()
    {
        // With no adapter the provider is still asked once per pass. Nothing is written and there
        // is no storing wait.
        SensorRig rig({.adapter = false});
        int asked = 0;
        const SendResult result = rig.session.sendSettings(
            [&] {
                ++asked;
                return ParameterSet{};
            },
            2, false);
        QCOMPARE(result.status, Exchange::NoAdapter);
        QCOMPARE(result.passes, 3);
        QCOMPARE(asked, 3);
        QVERIFY(rig.backend->wire().empty());
        QVERIFY(rig.waits().isEmpty());
        QCOMPARE(rig.observer.events, (QStringList{"adapter not opened", "pass 0", "pass 1", "pass 2"}));
    }
};

QTEST_GUILESS_MAIN(TestSessionSend)
#include "test_send.moc"
