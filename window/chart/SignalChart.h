#pragma once
// The signal chart: six line series over a fixed 0..255 value axis, flat or with 3D depth.
#include <QColor>
#include <QPair>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QWidget>
#include <array>
#include <vector>

class QFontMetrics;
class QPainter;

// Where the chart's values land: the front plane of the plot, and in 3D the depth that shifts a
// point towards the back wall.
struct ChartPlane {
    struct Axis {
        double min;
        double max;
        double step;
        double first() const; // the first tick at or above min
    };
    QRectF front;
    QPointF depth; // offset of the back wall from the front plane
    bool view3D = false;
    Axis x;
    Axis y;
    QPointF map(double vx, double vy, double z = 0.0) const;
};

class SignalChart : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString title READ title WRITE setTitle)
public:
    explicit SignalChart(QWidget* parent = nullptr);

    // Series are numbered 1..6 as Series1..Series6.
    void clearAll();
    void addPoint(int series, double x, double y);
    int pointCount(int series) const;
    QPointF point(int series, int index) const;
    void setPenWidth(int series, int width);
    int penWidth(int series) const;
    QColor colour(int series) const;
    QString seriesTitle(int series) const;
    void setSeriesTitle(int series, const QString& title);

    bool view3D() const { return view3D_; }
    void setView3D(bool on);
    QString title() const { return title_; }
    void setTitle(const QString& t) { title_ = t; }

    QSize sizeHint() const override { return {640, 260}; }

    // Series numbers in drawing order: the first lies at the back.
    static constexpr std::array<int, 6> kDrawOrder{5, 6, 1, 3, 2, 4};
    bool hatchedBand(int series) const;
    // Draws the whole chart into rect; used by paintEvent and for painting offscreen.
    void paintChart(QPainter& p, const QRect& rect) const;

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    struct Series {
        QString title;
        QColor colour;
        int width = 1;
        bool hatchedBand = false;
        std::vector<QPointF> points;
    };
    const Series* at(int series) const;
    Series* at(int series);
    // The sections of a paint, back to front.
    QPair<double, double> bottomAxisRange() const;
    ChartPlane layOut(const QRectF& plot, const QFontMetrics& fm, QPair<double, double> xRange) const;
    void paintWalls(QPainter& p, const ChartPlane& pl) const;
    void paintGrid(QPainter& p, const ChartPlane& pl) const;
    void paintAxes(QPainter& p, const ChartPlane& pl, const QRect& area, int labelH) const;
    void paintSeries(QPainter& p, const ChartPlane& pl, const Series& s, int slot, int slotCount) const;
    Series series_[6];
    bool view3D_ = false;
    QString title_;
};
