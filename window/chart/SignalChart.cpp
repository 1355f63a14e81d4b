/*
 * Implements a Qt widget that holds six numbered point series and paints them as a line chart over
 * a fixed 0..255 value axis and a bottom axis fitted to the points. Every mutator stores its data
 * and calls update(). paintEvent hands the widget's rectangle to paintChart, which lays out a
 * ChartPlane and then paints the walls, grid, axes and finally the series in kDrawOrder, back to
 * front. In 3D the plane carries a depth offset and each series becomes a ribbon in its own depth
 * slot. A left-button release inside the widget emits clicked().
 */
#include "window/chart/SignalChart.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kValueMin = 0.0;
constexpr double kValueMax = 255.0;
const QColor kGridColour(220, 220, 220);
const QColor kAxisColour(96, 96, 96);
const QColor kFloorColour(224, 224, 224);
const QColor kLeftWallColour(192, 192, 192);
// Pens wider than this many pixels are always drawn without antialiasing.
constexpr int kSmoothPenLimit = 4;


// A step of 1, 2 or 5 times a power of ten that gives at most maxTicks intervals.
double niceStep(double range, int maxTicks)
{
    // A range that is not positive, or no ticks at all, falls back to a step of 1.
    if (range <= 0 || maxTicks < 1)
        return 1.0;
    // Example: range 255 with 6 ticks gives raw 42.5 and mag 10. The multiples 10 and 20 are too
    // small, so 50 is returned and the ticks are 0, 50, …, 250.
    const double raw = range / maxTicks;
    const double mag = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0, 10.0}) {
        if (m * mag >= raw)
            return m * mag;
    }
    return 10.0 * mag;
}


// Turns of a line between rising and falling; antialiased outlines of a zigzag cost tens of ms.
int directionChanges(const QPolygonF& line)
{
    int changes = 0;
    int last = 0;
    // Flat steps keep the previous direction, so up-flat-up is no turn. For example, y 0, 5, 5, 2,
    // 4 counts 2 changes.
    for (int i = 0; i + 1 < line.size(); ++i) {
        const double dy = line[i + 1].y() - line[i].y();
        const int dir = dy > 0 ? 1 : dy < 0 ? -1 : 0;
        if (dir != 0) {
            if (last != 0 && dir != last)
                ++changes;
            last = dir;
        }
    }
    return changes;
}

} // namespace

// Rounds min up to a whole step: min 3 with step 2 gives 4, and min -0.5 with step 1 gives 0.
double ChartPlane::Axis::first() const { return std::ceil(min / step) * step; }

QPointF ChartPlane::map(double vx, double vy, double z) const
{
    // The mapping is linear on the front rectangle, and y is flipped because pixel y grows
    // downward. z = 0 is the front and z = 1 the back wall, shifted by depth. The axis must have
    // max > min, which bottomAxisRange ensures for x.
    const double px = front.left() + (vx - x.min) / (x.max - x.min) * front.width();
    const double py = front.bottom() - (vy - y.min) / (y.max - y.min) * front.height();
    return {px + depth.x() * z, py + depth.y() * z};
}

SignalChart::SignalChart(QWidget* parent) : QWidget(parent)
{
    // Row i describes series number i + 1.
    const struct {
        const char* title;
        QColor colour;
        int width;
        bool hatched;
    } init[6] = {
        {"Daten", QColor(255, 0, 0), 4, false},
        {"SwitchLevel0", QColor(0, 0, 255), 2, false},
        {"SwitchLevel1", QColor(0, 255, 0), 2, false},
        {"Referen0", QColor(128, 128, 128), 2, true},
        {"Referen1", QColor(128, 128, 128), 2, true},
        // Windows colour 15790080 (0x00F0F000, blue-green-red)
        {"DatenReferenz", QColor(0, 240, 240), 20, false},
    };
    for (int i = 0; i < 6; ++i) {
        series_[i].title = QString::fromLatin1(init[i].title);
        series_[i].colour = init[i].colour;
        series_[i].width = init[i].width;
        series_[i].hatchedBand = init[i].hatched;
    }
    // paintChart fills its whole area itself, so Qt need not erase the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(120, 80);
}

const SignalChart::Series* SignalChart::at(int series) const
{
    // Series numbers outside 1..6 give null. Every accessor then ignores the call or returns a
    // default.
    return (series >= 1 && series <= 6) ? &series_[series - 1] : nullptr;
}

SignalChart::Series* SignalChart::at(int series)
{
    return (series >= 1 && series <= 6) ? &series_[series - 1] : nullptr;
}

void SignalChart::clearAll()
{
    for (auto& s : series_)
        s.points.clear();
    update();
}

void SignalChart::addPoint(int series, double x, double y)
{
    if (Series* s = at(series)) {
        s->points.emplace_back(x, y);
        update();
    }
}

int SignalChart::pointCount(int series) const
{
    const Series* s = at(series);
    return s ? static_cast<int>(s->points.size()) : 0;
}

QPointF SignalChart::point(int series, int index) const
{
    const Series* s = at(series);
    // A bad series or index yields a default-constructed point.
    if (!s || index < 0 || index >= static_cast<int>(s->points.size()))
        return {};
    return s->points[static_cast<size_t>(index)];
}

void SignalChart::setPenWidth(int series, int width)
{
    if (Series* s = at(series)) {
        s->width = width;
        update();
    }
}

int SignalChart::penWidth(int series) const
{
    const Series* s = at(series);
    return s ? s->width : 0;
}

QColor SignalChart::colour(int series) const
{
    const Series* s = at(series);
    return s ? s->colour : QColor();
}

QString SignalChart::seriesTitle(int series) const
{
    const Series* s = at(series);
    return s ? s->title : QString();
}

void SignalChart::setSeriesTitle(int series, const QString& title)
{
    if (Series* s = at(series))
        s->title = title;
}

bool SignalChart::hatchedBand(int series) const
{
    const Series* s = at(series);
    return s && s->hatchedBand;
}

void SignalChart::setView3D(bool on)
{
    // Setting the same mode again causes no repaint.
    if (view3D_ == on)
        return;
    view3D_ = on;
    update();
}

void SignalChart::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paintChart(p, rect());
}

void SignalChart::mouseReleaseEvent(QMouseEvent* e)
{
    // Only a release inside the widget counts, so pressing and then dragging off the chart emits
    // nothing.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
        emit clicked();
    QWidget::mouseReleaseEvent(e);
}

void SignalChart::paintChart(QPainter& p, const QRect& area) const
{
    // The painter's state is saved and restored, so a caller painting offscreen gets it back
    // unchanged.
    p.save();
    p.fillRect(area, palette().window());
    p.setFont(font());
    const QFontMetrics fm(font());
    const int labelH = fm.height();
    // The left margin fits the widest value label "255" plus 12 px. The bottom margin leaves room
    // for a row of x labels.
    const QRectF plot = QRectF(area).adjusted(fm.horizontalAdvance(QStringLiteral("255")) + 12, labelH / 2 + 6, -12,
                                              -(labelH + 8));
    // A plot smaller than 10 px either way shows only the background.
    if (plot.width() >= 10 && plot.height() >= 10) {
        const ChartPlane pl = layOut(plot, fm, bottomAxisRange());
        paintWalls(p, pl);
        paintGrid(p, pl);
        paintAxes(p, pl, area, labelH);
        // The clip extends 3 px beyond the plot so lines at 0 or 255 keep part of their pen.
        p.setClipRect(plot.adjusted(-3, -3, 3, 3));
        const int slotCount = static_cast<int>(kDrawOrder.size());
        // kDrawOrder holds 1-based series numbers, hence the -1. k is the depth slot, with 0 at
        // the back.
        for (int k = 0; k < slotCount; ++k)
            paintSeries(p, pl, series_[kDrawOrder[size_t(k)] - 1], k, slotCount);
    }
    p.restore();
}

QPair<double, double> SignalChart::bottomAxisRange() const
{
    // The bottom axis follows the points; without any it shows 0..10.
    double xMin = 0, xMax = 10;
    bool any = false;
    for (const auto& s : series_) {
        for (const QPointF& pt : s.points) {
            // The first point seeds both ends, so the default 0..10 remains only when no series
            // has points.
            xMin = any ? std::min(xMin, pt.x()) : pt.x();
            xMax = any ? std::max(xMax, pt.x()) : pt.x();
            any = true;
        }
    }
    // A range narrower than 1 is widened by half a unit each side. For example, points all at x =
    // 5 give 4.5..5.5, which keeps map and niceStep from a zero range.
    if (any && xMax - xMin < 1.0)
        return {xMin - 0.5, xMax + 0.5};
    return {xMin, xMax};
}

ChartPlane SignalChart::layOut(const QRectF& plot, const QFontMetrics& fm, QPair<double, double> xRange) const
{
    // In 3D the back wall moves up and right by a share of the plot; the value axis is fixed.
    ChartPlane pl;
    // Example: a 400×200 plot gives depth 56, so the back wall sits 56 px right and 42 px up. In
    // 2D the depth is zero.
    const double depthLen = view3D_ ? std::min(plot.width(), plot.height()) * 0.28 : 0.0;
    pl.depth = QPointF(depthLen, -depthLen * 0.75);
    // The front plane shrinks from the top and right by the depth so that the back wall, which is
    // the front shifted by depth, stays inside the plot.
    pl.front = plot.adjusted(0, -pl.depth.y(), -pl.depth.x(), 0);
    pl.view3D = view3D_;
    // One value tick is allowed per label height plus 6 px of front height.
    pl.y = {kValueMin, kValueMax, niceStep(kValueMax - kValueMin, std::max(1, int(pl.front.height() / (fm.height() + 6))))};
    const auto [xMin, xMax] = xRange;
    // The label width is estimated from xMax's digits plus a 16 px gap to bound the number of x
    // ticks.
    const int maxXTicks = std::max(1, int(pl.front.width() / (fm.horizontalAdvance(QString::number(int(xMax))) + 16)));
    pl.x = {xMin, xMax, niceStep(xMax - xMin, maxXTicks)};
    return pl;
}

void SignalChart::paintWalls(QPainter& p, const ChartPlane& pl) const
{
    const QRectF back = pl.front.translated(pl.depth);
    p.setPen(QPen(kAxisColour, 1));
    if (pl.view3D) {
        const QPolygonF leftWall({pl.front.bottomLeft(), pl.front.topLeft(), back.topLeft(), back.bottomLeft()});
        const QPolygonF floor({pl.front.bottomLeft(), pl.front.bottomRight(), back.bottomRight(), back.bottomLeft()});
        p.setBrush(kLeftWallColour);
        p.drawPolygon(leftWall);
        p.setBrush(kFloorColour);
        p.drawPolygon(floor);
    }
    // The white back wall is drawn after the floor and left wall. In 2D it is the plot's whole
    // background.
    p.setBrush(Qt::white);
    p.drawRect(back);
    p.setBrush(Qt::NoBrush);
}

void SignalChart::paintGrid(QPainter& p, const ChartPlane& pl) const
{
    // Lines on the back wall, and in 3D along the floor and the left wall to it.
    p.setPen(QPen(kGridColour, 1));
    // The 1e-9 tolerance keeps a last tick that floating-point accumulation lands just above max.
    for (double v = pl.y.first(); v <= pl.y.max + 1e-9; v += pl.y.step) {
        const QPointF b = pl.map(pl.x.min, v, 1.0);
        p.drawLine(b, pl.map(pl.x.max, v, 1.0));
        // In 3D each line continues from the front edge to the back wall, along the left wall for
        // values and along the floor for x.
        if (pl.view3D)
            p.drawLine(pl.map(pl.x.min, v, 0.0), b);
    }
    for (double v = pl.x.first(); v <= pl.x.max + 1e-9; v += pl.x.step) {
        const QPointF b = pl.map(v, pl.y.min, 1.0);
        p.drawLine(b, pl.map(v, pl.y.max, 1.0));
        if (pl.view3D)
            p.drawLine(pl.map(v, pl.y.min, 0.0), b);
    }
}

void SignalChart::paintAxes(QPainter& p, const ChartPlane& pl, const QRect& area, int labelH) const
{
    p.setPen(QPen(kAxisColour, 1));
    p.drawLine(pl.front.bottomLeft(), pl.front.topLeft());
    p.drawLine(pl.front.bottomLeft(), pl.front.bottomRight());
    p.setPen(palette().windowText().color());
    for (double v = pl.y.first(); v <= pl.y.max + 1e-9; v += pl.y.step) {
        const QPointF a = pl.map(pl.x.min, v);
        p.drawLine(a, a - QPointF(4, 0));
        // Each label sits right-aligned in a box running from the area's left edge to 6 px left of
        // its tick.
        const QRectF r(area.left(), a.y() - labelH / 2.0, a.x() - area.left() - 6, labelH);
        p.drawText(r, Qt::AlignRight | Qt::AlignVCenter, QString::number(v, 'g', 6));
    }
    for (double v = pl.x.first(); v <= pl.x.max + 1e-9; v += pl.x.step) {
        const QPointF a = pl.map(v, pl.y.min);
        p.drawLine(a, a + QPointF(0, 4));
        // Each x label is centred in an 80 px box under its tick.
        const QRectF r(a.x() - 40, a.y() + 5, 80, labelH);
        p.drawText(r, Qt::AlignHCenter | Qt::AlignTop, QString::number(v, 'g', 6));
    }
}

void SignalChart::paintSeries(QPainter& p, const ChartPlane& pl, const Series& s, int slot, int slotCount) const
{
    if (s.points.empty())
        return;
    QPolygonF line;
    line.reserve(static_cast<int>(s.points.size()));
    for (const QPointF& pt : s.points)
        line << pl.map(pt.x(), pt.y());
    // Smoothing wide pens or jagged lines costs far more than it shows.
    const bool smooth = s.width <= kSmoothPenLimit && directionChanges(line) * 4 <= line.size();
    const QPen pen(s.colour, s.width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    if (!pl.view3D) {
        p.setRenderHint(QPainter::Antialiasing, smooth);
        p.setPen(pen);
        // A one-point series is drawn as a single dot.
        if (line.size() == 1)
            p.drawPoint(line.front());
        else
            p.drawPolyline(line);
        return;
    }

    // In 3D each series is a ribbon in one slot of the depth: the first drawn sits at the back.
    const QPointF d = pl.depth;
    // Example with 6 slots: slot 0 spans depth 1 (the back wall) to about 0.858, and slot 5 spans
    // 1/6 to about 0.025. Each ribbon fills 85% of its slot, leaving gaps.
    const double slotBack = double(slotCount - slot) / slotCount;
    const QPointF zf = d * (slotBack - 0.85 / slotCount);
    const QPointF zb = d * slotBack;
    const QColor side = s.colour.darker(150);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(Qt::NoPen);
    // One quad is drawn per segment, so a one-point series gets no ribbon, only its front edge.
    for (int i = 0; i + 1 < line.size(); ++i) {
        const QPointF a = line[i], b = line[i + 1];
        const QPolygonF band({a + zf, b + zf, b + zb, a + zb});
        const QPointF seg = b - a;
        // Which face of the ribbon faces the viewer decides light top or dark underside.
        const double cross = seg.x() * d.y() - seg.y() * d.x();
        const QColor c = cross <= 0 ? s.colour : side;
        if (s.hatchedBand) {
            // Hatched bands are first filled white so the grid does not show through the hatch.
            p.setBrush(QColor(255, 255, 255));
            p.drawPolygon(band);
            p.setBrush(QBrush(c, Qt::DiagCrossPattern));
        } else {
            p.setBrush(c);
        }
        p.drawPolygon(band);
    }
    // The front edge carries the pen width.
    p.setRenderHint(QPainter::Antialiasing, smooth);
    p.setPen(pen);
    // The front edge of the ribbon is the series line moved to this slot's front depth.
    p.drawPolyline(line.translated(zf));
}
