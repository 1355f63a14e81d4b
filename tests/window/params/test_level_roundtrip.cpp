// The switching levels a load puts into the window are the levels a Transfer writes back, whatever
// the window showed before: reads, live-query reads, settings files and the start-up set.
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>
#include <random>

#include "window/chart/SignalChart.h"
#include "support/Bench.h"

namespace {

using Params = std::array<uint8_t, 12>;

// A parameter set whose levels the level window can produce: an even hysteresis of 10..250 and
// both levels within the references.
struct Levels {
    int ref0, ref1, levelMin, levelMax;
};

Params paramsWith(const Levels& l, uint8_t pulse = 5, uint8_t pause = 5)
{
    return {pulse, pause, 0x40, 10, uint8_t(l.ref0), uint8_t(l.ref1), uint8_t(l.levelMin),
            uint8_t(l.levelMax), 10, 1, 1, 20};
}

Levels randomLevels(std::mt19937& rng)
{
    auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const int ref0 = pick(0, 245);
    const int ref1 = pick(ref0 + 10, 255);
    const int hysteresis = 2 * pick(5, std::min(250, ref1 - ref0) / 2);
    const int h = hysteresis / 2;
    const int level = pick(ref0 + h, ref1 - h);
    return {ref0, ref1, level - h, level + h};
}

// Hand-picked sets: the extremes, and windows that lie wholly beside each other.
const Levels kEdgeSets[] = {
    {0, 255, 20, 40},    {0, 255, 100, 200},  {100, 250, 150, 170}, {0, 60, 20, 40},
    {151, 206, 179, 189}, {72, 202, 129, 175}, {0, 255, 0, 250},     {0, 255, 5, 255},
    {0, 255, 0, 10},     {0, 255, 245, 255},  {245, 255, 245, 255}, {0, 10, 0, 10},
    {200, 255, 230, 250}, {0, 50, 10, 30},     {0, 255, 125, 135},   {30, 40, 30, 40},
};

void putIntoSensor(Bench& bench, const Params& p)
{
    for (int i = 0; i < 12; ++i)
        bench.sensor->setEeprom(i, p[size_t(i)]);
}

Params sensorParams(Bench& bench)
{
    Params p{};
    for (int i = 0; i < 12; ++i)
        p[size_t(i)] = bench.sensor->eeprom(i);
    return p;
}

void click(Bench& bench, const char* name)
{
    auto* b = bench.w<QAbstractButton>(name);
    QVERIFY2(b->isEnabled(), name);
    b->click();
}

// The window shows the levels as labels and draws them as the two level lines.
void checkShown(Bench& bench, const Levels& l, const QString& where)
{
    const QString what = where + QStringLiteral(" %1/%2 %3/%4").arg(l.ref0).arg(l.ref1).arg(l.levelMin).arg(l.levelMax);
    QVERIFY2(bench.w<QLabel>("lblMin")->text() == QString::number(l.levelMin), qPrintable(what));
    QVERIFY2(bench.w<QLabel>("lblMax")->text() == QString::number(l.levelMax), qPrintable(what));
    auto* chart = bench.w<SignalChart>("Chart1");
    QVERIFY2(chart->pointCount(2) == 2 && chart->point(2, 0).y() == l.levelMin, qPrintable(what));
    QVERIFY2(chart->pointCount(3) == 2 && chart->point(3, 0).y() == l.levelMax, qPrintable(what));
}

// Transfer with the question answered Yes; the sensor then holds what the window was loaded with.
void transferAndCheck(Bench& bench, const Params& expected, const QString& where)
{
    bench.services.answerNext(true);
    click(bench, "bbSend");
    QVERIFY(bench.services.allAnswered());
    QVERIFY2(bench.log().contains(QStringLiteral("The settings were transmitted!")), qPrintable(where));
    const Params held = sensorParams(bench);
    QVERIFY2(held == expected,
             qPrintable(where + QStringLiteral(": levels %1/%2 written as %3/%4")
                                    .arg(expected[6]).arg(expected[7]).arg(held[6]).arg(held[7])));
}

} // namespace

class TestLevelRoundTrip : public QObject {
    Q_OBJECT
private slots:
    void readThenTransferWritesBackWhatWasRead()
    {
        // One window, one sensor, set after set: each read starts from what the previous one left.
        std::vector<Levels> sets(std::begin(kEdgeSets), std::end(kEdgeSets));
        std::mt19937 rng(20261213);
        for (int i = 0; i < 300; ++i)
            sets.push_back(randomLevels(rng));
        Bench bench;
        bench.start();
        bench.selectAdapter();
        for (const Levels& l : sets) {
            const Params p = paramsWith(l);
            putIntoSensor(bench, p);
            click(bench, "bbRead");
            checkShown(bench, l, QStringLiteral("read"));
            transferAndCheck(bench, p, QStringLiteral("transfer"));
            if (QTest::currentTestFailed())
                return;
        }
    }

    void liveQueryReadsLoadTheLevelsTheSameWay()
    {
        Bench bench;
        bench.start();
        bench.selectAdapter();
        click(bench, "bbRead");
        std::mt19937 rng(7);
        auto* live = bench.w<QToolButton>("sbAbfrage");
        live->setEnabled(true);
        live->click(); // down: the first read follows 300 ms later
        Levels last{};
        for (int i = 0; i < 40; ++i) {
            last = i < 8 ? kEdgeSets[i] : randomLevels(rng);
            putIntoSensor(bench, paramsWith(last));
            bench.clock.run(300);
            checkShown(bench, last, QStringLiteral("live read"));
        }
        live->click(); // up
        transferAndCheck(bench, paramsWith(last), QStringLiteral("after the live query"));
    }

    void settingsFileStoreLoadTransferRoundTrip()
    {
        QTemporaryDir dir;
        std::mt19937 rng(99);
        Bench bench;
        bench.start();
        bench.selectAdapter();
        click(bench, "bbRead");
        for (int i = 0; i < 40; ++i) {
            const Levels stored = i < 8 ? kEdgeSets[i + 8] : randomLevels(rng);
            const QString path = dir.filePath(QStringLiteral("set%1.ini").arg(i));
            // The set to keep comes from a sensor, is stored, then another sensor is read.
            putIntoSensor(bench, paramsWith(stored));
            click(bench, "bbRead");
            bench.services.fileNext(path);
            click(bench, "bbSave");
            putIntoSensor(bench, paramsWith(randomLevels(rng)));
            click(bench, "bbRead");
            bench.services.fileNext(path);
            click(bench, "bbLoad");
            QCOMPARE(bench.w<QLabel>("lblMin")->text(), QString::number(stored.levelMin));
            QCOMPARE(bench.w<QLabel>("lblMax")->text(), QString::number(stored.levelMax));
            transferAndCheck(bench, paramsWith(stored), QStringLiteral("file %1").arg(i));
            if (QTest::currentTestFailed())
                return;
        }
    }

    void startUpWithTheStoredSetShowsAndSendsIt_data()
    {
        QTest::addColumn<int>("index");
        for (int i = 0; i < int(std::size(kEdgeSets)); ++i)
            QTest::addRow("%d/%d %d/%d", kEdgeSets[i].ref0, kEdgeSets[i].ref1, kEdgeSets[i].levelMin,
                          kEdgeSets[i].levelMax)
                << i;
    }
    void startUpWithTheStoredSetShowsAndSendsIt()
    {
        QFETCH(int, index);
        const Levels l = kEdgeSets[index];
        const Params p = paramsWith(l);
        Bench bench;
        for (int i = 0; i < 12; ++i)
            Bench::storeValue(QStringLiteral("Setup%1").arg(i), int(p[size_t(i)]));
        bench.start();
        QCOMPARE(bench.w<QLabel>("lblMin")->text(), QString::number(l.levelMin));
        QCOMPARE(bench.w<QLabel>("lblMax")->text(), QString::number(l.levelMax));
        // Closing stores the controls again: the levels come back as they were stored.
        bench.form().close();
        QCOMPARE(Bench::storedValue(QStringLiteral("Setup6")), l.levelMin);
        QCOMPARE(Bench::storedValue(QStringLiteral("Setup7")), l.levelMax);
    }

    void setsTheLevelWindowCannotHold_data()
    {
        // What the technician sees for sets the controls cannot hold: an odd hysteresis loses its
        // odd step at the top, and levels outside the window are pulled into it.
        QTest::addColumn<int>("ref0");
        QTest::addColumn<int>("ref1");
        QTest::addColumn<int>("levelMin");
        QTest::addColumn<int>("levelMax");
        QTest::addColumn<int>("shownMin");
        QTest::addColumn<int>("shownMax");
        QTest::newRow("odd hysteresis 11") << 20 << 200 << 90 << 101 << 90 << 100;
        QTest::newRow("levels below the window") << 100 << 200 << 40 << 60 << 100 << 120;
        QTest::newRow("levels above the window") << 0 << 100 << 180 << 200 << 80 << 100;
    }
    void setsTheLevelWindowCannotHold()
    {
        QFETCH(int, ref0);
        QFETCH(int, ref1);
        QFETCH(int, levelMin);
        QFETCH(int, levelMax);
        QFETCH(int, shownMin);
        QFETCH(int, shownMax);
        Bench bench;
        bench.start();
        bench.selectAdapter();
        putIntoSensor(bench, paramsWith({ref0, ref1, levelMin, levelMax}));
        click(bench, "bbRead");
        QCOMPARE(bench.w<QLabel>("lblMin")->text(), QString::number(shownMin));
        QCOMPARE(bench.w<QLabel>("lblMax")->text(), QString::number(shownMax));
    }
};

QTEST_MAIN(TestLevelRoundTrip)
#include "test_level_roundtrip.moc"
