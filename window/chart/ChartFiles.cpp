/*
 * Turns a SignalChart into file bytes without writing any file. A picture is painted through the
 * chart's own paintChart at its on-screen size, as PNG or as SVG. A table merges the six series
 * into one CSV, with a row for each distinct x.
 */
#include "window/chart/ChartFiles.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QStringList>
#include <QSvgGenerator>
#include <array>
#include <map>

#include "window/chart/SignalChart.h"

namespace {
// Column titles in the order of the series 1..6.
constexpr const char* kColumns[6] = {
    "Signal",          "Lower switching level", "Upper switching level",
    "Lower reference", "Upper reference",       "Reference curve",
};

QByteArray png(const SignalChart& chart)
{
    QImage image(chart.size(), QImage::Format_ARGB32_Premultiplied);
    {
        // The painter is scoped so it ends before the image is encoded.
        QPainter p(&image);
        chart.paintChart(p, image.rect());
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QByteArray svg(const SignalChart& chart)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    QSvgGenerator generator;
    generator.setOutputDevice(&buffer);
    // At 96 dots an inch a viewer shows it as large as the chart is on screen.
    generator.setResolution(96);
    generator.setSize(chart.size());
    generator.setViewBox(chart.rect());
    generator.setTitle(QStringLiteral("Signal chart"));
    {
        QPainter p(&generator);
        chart.paintChart(p, chart.rect());
    }
    return bytes;
}
} // namespace

QByteArray chartPicture(const SignalChart& chart, const QString& fileName)
{
    // The check ignores case: "a.SVG" gives SVG, while "a.png" or "a" gives PNG.
    return fileName.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive) ? svg(chart) : png(chart);
}

QByteArray chartTable(const SignalChart& chart)
{
    // x -> the y of each series there.
    std::map<double, std::array<QString, 6>> rows;
    // Series s fills column s-1. std::map keeps x ascending and joins equal x values into one row.
    // Within a series a repeated x keeps its first y: (2,5) and then (2,7) leave "5".
    for (int s = 1; s <= 6; ++s) {
        for (int i = 0; i < chart.pointCount(s); ++i) {
            const QPointF pt = chart.point(s, i);
            QString& cell = rows[pt.x()][static_cast<size_t>(s - 1)];
            if (cell.isEmpty())
                cell = QString::number(pt.y(), 'g', 15);
        }
    }
    QStringList lines{QStringLiteral("x")};
    for (const char* column : kColumns)
        lines.first() += QLatin1Char(',') + QLatin1String(column);
    for (const auto& [x, cells] : rows) {
        QString line = QString::number(x, 'g', 15);
        for (const QString& cell : cells)
            line += QLatin1Char(',') + cell;
        lines << line;
    }
    // Every line, the last included, ends in a newline.
    return (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
}
