// The signal chart widget: its six series, line widths, view switch, painting and click.
#include <QTest>

#include "window/chart/SignalChart.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>

namespace {

// A curve like one read from the sensor (36 samples) with level and reference lines.
void fill(SignalChart& c)
{
    // 35 points is what the window plots of a 36-sample read: indices 0 to 34.
    const int n = 35;
    for (int i = 0; i < n; ++i) {
        // Series 1 rises in steps of 15 from 40 and restarts every 12 samples, so it stays between
        // 40 and 40 + 11 × 15 = 205; series 6 runs the same shape 5 lower.
        c.addPoint(1, i, 40 + (i % 12) * 15);
        c.addPoint(6, i, 35 + (i % 12) * 15);
    }
    // Series 2 to 5 each get a level line from x 0 to n - 1 at the given height, made of two
    // points.
    const double lines[4][2] = {{2, 90}, {3, 110}, {4, 20}, {5, 200}};
    for (const auto& l : lines) {
        c.addPoint(int(l[0]), 0, l[1]);
        c.addPoint(int(l[0]), n - 1, l[1]);
    }
}

// Share of pixels that are not the background colour.
double inkShare(const QImage& img, QRgb background)
{
    // Compares each pixel exactly with the background; at 640 × 260 = 166400 pixels, a share above
    // 0.2 needs more than 33280 of them inked.
    qint64 ink = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            ink += img.pixel(x, y) != background;
    return double(ink) / (img.width() * img.height());
}

// Exact colour match that stops at the first hit; pixels of a blended shade do not count.
bool hasColour(const QImage& img, const QColor& c)
{
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixelColor(x, y) == c)
                return true;
    return false;
}

} // namespace

// Most tests use a bare SignalChart with no window around it.
class TestChart : public QObject {
    Q_OBJECT
private slots:
    void series_data()
    {
        QTest::addColumn<int>("series");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<bool>("hatched");
        QTest::newRow("Series1") << 1 << "Daten" << QColor(255, 0, 0) << false;
        QTest::newRow("Series2") << 2 << "SwitchLevel0" << QColor(0, 0, 255) << false;
        QTest::newRow("Series3") << 3 << "SwitchLevel1" << QColor(0, 255, 0) << false;
        QTest::newRow("Series4") << 4 << "Referen0" << QColor(128, 128, 128) << true;
        QTest::newRow("Series5") << 5 << "Referen1" << QColor(128, 128, 128) << true;
        QTest::newRow("Series6") << 6 << "DatenReferenz" << QColor(0, 240, 240) << false;
    }
    // A fresh chart already carries each series' title, colour and band style, and no points.
    void series()
    {
        QFETCH(int, series);
        QFETCH(QString, title);
        QFETCH(QColor, colour);
        QFETCH(bool, hatched);
        SignalChart c;
        QCOMPARE(c.seriesTitle(series), title);
        QCOMPARE(c.colour(series), colour);
        QCOMPARE(c.hatchedBand(series), hatched);
        QCOMPARE(c.pointCount(series), 0);
    }

    void drawingOrder()
    {
        // The series are painted in this order, so series 4 comes last and the data curve follows
        // series 5 and 6.
        QCOMPARE(SignalChart::kDrawOrder, (std::array<int, 6>{5, 6, 1, 3, 2, 4}));
    }

    void outOfRangeSeriesIgnored()
    {
        // Series are numbered 1 to 6; 0 and 7 are dropped on add and on setPenWidth, and queries
        // on them give 0.
        SignalChart c;
        c.addPoint(0, 1, 1);
        c.addPoint(7, 1, 1);
        c.setPenWidth(7, 9);
        QCOMPARE(c.pointCount(0), 0);
        QCOMPARE(c.pointCount(7), 0);
        QCOMPARE(c.penWidth(7), 0);
        // Asking for a point past the count gives a default QPointF instead of failing.
        QCOMPARE(c.point(1, 0), QPointF());
    }

    void pointsAndClear()
    {
        SignalChart c;
        fill(c);
        QCOMPARE(c.pointCount(1), 35);
        // Point 34 of series 1 is (34, 40 + 10 × 15) = (34, 190), since 34 % 12 = 10.
        QCOMPARE(c.point(1, 34), QPointF(34, 40 + (34 % 12) * 15));
        QCOMPARE(c.pointCount(4), 2);
        QCOMPARE(c.point(5, 1), QPointF(34, 200));
        c.clearAll();
        for (int s = 1; s <= 6; ++s)
            QCOMPARE(c.pointCount(s), 0);
    }

    void penWidthsKeptAcrossViews()
    {
        SignalChart c;
        // The flat-view widths the main window sets; here the chart itself must keep them through
        // any number of view switches.
        const int widths[6] = {4, 2, 2, 2, 2, 20};
        for (int s = 1; s <= 6; ++s)
            c.setPenWidth(s, widths[s - 1]);
        c.setView3D(true);
        c.setView3D(false);
        c.setView3D(true);
        for (int s = 1; s <= 6; ++s)
            QCOMPARE(c.penWidth(s), widths[s - 1]);
        QVERIFY(c.view3D());
        c.setView3D(false);
        QVERIFY(!c.view3D());
    }

    void paints_data()
    {
        QTest::addColumn<bool>("view3D");
        QTest::addColumn<bool>("withPoints");
        QTest::newRow("flat empty") << false << false;
        QTest::newRow("flat curve") << false << true;
        QTest::newRow("3D empty") << true << false;
        QTest::newRow("3D curve") << true << true;
    }
    void paints()
    {
        QFETCH(bool, view3D);
        QFETCH(bool, withPoints);
        SignalChart c;
        c.resize(640, 260);
        c.setView3D(view3D);
        if (withPoints)
            fill(c);
        // grab renders the widget into a 640 × 260 pixmap; RGB32 lets each pixel be compared with
        // the background's opaque rgb().
        const QImage img = c.grab().toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(img.size(), QSize(640, 260));
        const double share = inkShare(img, c.palette().window().color().rgb());
        QVERIFY(share > 0.2); // the plot area is painted
        if (withPoints) {
            // Either the plain colour or its darker(150) shade passes, so the check holds in both
            // views.
            QVERIFY(hasColour(img, QColor(255, 0, 0)) || hasColour(img, QColor(255, 0, 0).darker(150)));
            QVERIFY(hasColour(img, QColor(0, 240, 240)) || hasColour(img, QColor(0, 240, 240).darker(150)));
        }
        if (view3D)
            QVERIFY(hasColour(img, QColor(192, 192, 192))); // left wall
    }

    void edgeCasesPaint_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("points");
        QTest::addColumn<bool>("curveShown");
        // A single point gives a curve with no length.
        QTest::newRow("one point") << 400 << 200 << 1 << true;
        // Too small for a plot: only the background.
        QTest::newRow("tiny widget") << 5 << 5 << 10 << false;
        QTest::newRow("254 points") << 800 << 300 << 254 << true;
    }
    void edgeCasesPaint()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, points);
        QFETCH(bool, curveShown);
        // Every row runs in both views, each on a fresh chart.
        for (bool v3d : {false, true}) {
            SignalChart c;
            c.setView3D(v3d);
            // (i × 37) % 256 spreads the values over the byte range: i = 7 gives 259 % 256 = 3.
            for (int i = 0; i < points; ++i)
                c.addPoint(1, i, (i * 37) % 256);
            // Off the value axis on both sides, beside the curve: clipped to the plot.
            c.addPoint(4, -1, -5);
            c.addPoint(4, -1, 300);
            QImage img(width, height, QImage::Format_RGB32);
            // Pre-filled black, so any pixel paintChart leaves untouched counts as ink against the
            // palette background.
            img.fill(Qt::black);
            {
                // The painter lives in its own block, so painting has ended before the pixels are
                // read.
                QPainter p(&img);
                c.paintChart(p, img.rect());
            }
            const QRgb background = c.palette().window().color().rgb();
            if (!curveShown) {
                // Zero ink shows the tiny rect was filled with background and nothing else, in
                // either view.
                QCOMPARE(inkShare(img, background), 0.0);
                continue;
            }
            // The curve is there (a single point in 3D is a ribbon of no length: its walls are).
            if (v3d)
                QVERIFY(hasColour(img, QColor(192, 192, 192)));
            if (!v3d || points > 1)
                QVERIFY(hasColour(img, QColor(255, 0, 0)) || hasColour(img, QColor(255, 0, 0).darker(150)));
            // Nothing reaches the top rows above the plot: the line to 300 ends at the clip.
            const QImage top = img.copy(0, 0, width, 3);
            // The three top rows must hold no ink at all, in either view.
            QCOMPARE(inkShare(top, background), 0.0);
        }
    }

    void clickEmits()
    {
        SignalChart c;
        c.resize(300, 200);
        QSignalSpy spy(&c, &SignalChart::clicked);
        // A left click at the centre emits once; the right click that follows must not add a
        // second.
        QTest::mouseClick(&c, Qt::LeftButton, {}, QPoint(150, 100));
        QCOMPARE(spy.count(), 1);
        QTest::mouseClick(&c, Qt::RightButton, {}, QPoint(150, 100));
        QCOMPARE(spy.count(), 1);
        c.setEnabled(false); // a disabled chart does not toggle
        QTest::mouseClick(&c, Qt::LeftButton, {}, QPoint(150, 100));
        QCOMPARE(spy.count(), 1);
    }
};

QTEST_MAIN(TestChart)
#include "test_chart.moc"
