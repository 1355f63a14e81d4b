// The chart as the main window drives it: points, lines, widths per view, the 3D toggle.
#include <QLabel>
#include <QSettings>
#include <QSlider>
#include <QtTest>

#include "window/chart/SignalChart.h"
#include "window/params/UpDown.h"
#include "support/Bench.h"

// Each test drives a whole main window on a Bench, and the chart is found there as Chart1.
class TestDrawChart : public QObject {
    Q_OBJECT
private slots:
    void nothingIsDrawnBeforeTheFirstAcceptedBlock()
    {
        Bench bench;
        // Started without an adapter selected and without a read, so the chart has nothing to
        // show.
        bench.start();
        auto* chart = bench.w<SignalChart>("Chart1");
        for (int s = 1; s <= 6; ++s)
            QCOMPARE(chart->pointCount(s), 0);
        // Moving the level bar changes the labels but draws nothing.
        auto* bar = bench.w<QSlider>("tbLevel");
        bar->setValue(bar->value() + 5);
        for (int s = 1; s <= 6; ++s)
            QCOMPARE(chart->pointCount(s), 0);
        // lblMin no longer reads the bare Min after the bar has moved.
        QVERIFY(bench.w<QLabel>("lblMin")->text() != QLatin1String("Min"));
    }

    void curveOfNSamplesShowsSamplesUpToNMinus2_data()
    {
        QTest::addColumn<int>("pulse");
        QTest::addColumn<int>("pause");
        QTest::addColumn<int>("points");
        // EEPROM bytes 0 and 1 hold pulse and pause, which set the sample count; the chart shows
        // one point fewer, so 36 samples give 35 points.
        QTest::newRow("5/5: 36 samples") << 5 << 5 << 35;
        QTest::newRow("0/1: 9 samples") << 0 << 1 << 8;
        QTest::newRow("19/19: 120 samples") << 19 << 19 << 119;
    }
    void curveOfNSamplesShowsSamplesUpToNMinus2()
    {
        QFETCH(int, pulse);
        QFETCH(int, pause);
        QFETCH(int, points);
        Bench bench;
        // Written before start so the first read picks them up.
        bench.sensor->setEeprom(0, uint8_t(pulse));
        bench.sensor->setEeprom(1, uint8_t(pause));
        bench.start();
        bench.selectAdapter();
        QVERIFY(bench.form().bbReadClick());
        auto* chart = bench.w<SignalChart>("Chart1");
        QCOMPARE(chart->pointCount(1), points);
        // Point i of series 1 is (i, curve[i]), taken straight from the form's data.
        for (int i = 0; i < points; ++i)
            QCOMPARE(chart->point(1, i), QPointF(i, bench.form().data().curve[size_t(i)]));
        const uint8_t* p = bench.form().data().setup.data();
        // Indexed by series number: series 2 and 3 take setup bytes 6 and 7, series 4 and 5 bytes
        // 4 and 5; entries 0 and 1 only pad the index.
        const int values[] = {0, 0, p[6], p[7], p[4], p[5]};
        for (int s = 2; s <= 5; ++s) {
            QCOMPARE(chart->pointCount(s), 2);
            QCOMPARE(chart->point(s, 0), QPointF(0, values[s]));
            // Each line runs from x 0 to the last curve point, x 34 for 35 points.
            QCOMPARE(chart->point(s, 1), QPointF(points - 1, values[s]));
        }
        QCOMPARE(chart->pointCount(6), 0); // no reference curve outside Reference mode
    }

    void lineWidthsFollowTheView()
    {
        Bench bench;
        bench.start();
        auto* chart = bench.w<SignalChart>("Chart1");
        auto widths = [chart] {
            QList<int> w;
            for (int s = 1; s <= 6; ++s)
                w << chart->penWidth(s);
            return w;
        };
        QVERIFY(!chart->view3D());
        // Flat-view widths for series 1 to 6; Chart1Click switches the view and puts the other set
        // in place.
        QCOMPARE(widths(), (QList<int>{4, 2, 2, 2, 2, 20}));
        bench.form().Chart1Click();
        QVERIFY(chart->view3D());
        // In 3D, series 1 to 3 get thinner while 4, 5 and 6 keep their widths.
        QCOMPARE(widths(), (QList<int>{2, 1, 1, 2, 2, 20}));
        // The reference line width takes effect at the next redraw.
        bench.w<UpDown>("udLineReferenz")->setPosition(7);
        bench.form().Chart1Click();
        QVERIFY(!chart->view3D());
        // Series 6 goes from 20 to 7 only at this toggle, after the up-down has moved.
        QCOMPARE(widths(), (QList<int>{4, 2, 2, 2, 2, 7}));
    }

    void everyToggleStoresThePreferences()
    {
        Bench bench;
        bench.start();
        bench.form().data().setup[0] = 9;
        bench.form().session().setPortId(4711);
        bench.form().Chart1Click();
        // Opened with the same organisation and application names the form stores its preferences
        // under.
        QSettings store(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Velmar"),
                        QStringLiteral("Tarvo"));
        // Opened after the first toggle, so it reads what that toggle wrote: the view on, setup
        // byte 0 and the port id.
        QCOMPARE(store.value(QStringLiteral("View3D")).toInt(), 1);
        QCOMPARE(store.value(QStringLiteral("Setup0")).toInt(), 9);
        QCOMPARE(store.value(QStringLiteral("ComPort")).toLongLong(), 4711);
        bench.form().Chart1Click();
        // sync rereads the store and picks up what the second toggle wrote through the form's own
        // QSettings object.
        store.sync();
        QCOMPARE(store.value(QStringLiteral("View3D")).toInt(), 0);
    }

    void referenceCurveIsDrawnOnlyWhileItFits()
    {
        Bench bench;
        bench.start();
        bench.selectAdapter();
        TForm1& f = bench.form();
        f.modes().reference = true;
        QVERIFY(f.bbReadClick()); // 36 samples, last index 35
        // A reference curve of 100 to 106, repeating every 7 values, with refLast 35 matching this
        // read and refFrequencyOn 5.
        for (int i = 0; i < 255; ++i)
            f.data().refCurve[size_t(i)] = uint8_t(100 + i % 7);
        f.data().refLast = 35;
        f.data().refFrequencyOn = 5;
        f.tbLevelChange();
        auto* chart = bench.w<SignalChart>("Chart1");
        // Series 6 shows 35 points, and point 3 is (3, 100 + 3 % 7) = (3, 103).
        QCOMPARE(chart->pointCount(6), 35);
        QCOMPARE(chart->point(6, 3), QPointF(3, 103));
        bench.w<UpDown>("udFrequenzOn")->setPosition(6);
        f.tbLevelChange();
        // With udFrequenzOn at 6, away from the stored 5, the reference curve is dropped at the
        // redraw.
        QCOMPARE(chart->pointCount(6), 0);
        bench.w<UpDown>("udFrequenzOn")->setPosition(5);
        bench.sensor->setEeprom(1, 6); // a read with another sample count
        QVERIFY(f.bbReadClick());
        // udFrequenzOn is back at 5, but the new read's length no longer matches refLast 35, so
        // the curve stays off.
        QCOMPARE(chart->pointCount(6), 0);
    }

    void paintsInBothViews()
    {
        // show is on so the chart has its laid-out size when grabbed.
        Bench bench({.withAdapter = true, .configurationMode = true, .show = true});
        bench.start();
        bench.selectAdapter();
        QVERIFY(bench.form().bbReadClick());
        auto* chart = bench.w<SignalChart>("Chart1");
        const QImage flat = chart->grab().toImage();
        bench.form().Chart1Click();
        const QImage deep = chart->grab().toImage();
        QVERIFY(!flat.isNull() && !deep.isNull());
        // The two views must give different pictures.
        QVERIFY(flat != deep);
    }
};

QTEST_MAIN(TestDrawChart)
#include "test_drawchart.moc"
