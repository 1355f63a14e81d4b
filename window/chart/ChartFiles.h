#pragma once
// The chart as files: a picture as it is shown, and its points as a table.
#include <QByteArray>
#include <QString>

class SignalChart;

// PNG, or SVG when the file name ends in .svg; the size the chart has on screen.
QByteArray chartPicture(const SignalChart& chart, const QString& fileName);

// CSV, one row per x in ascending order and one column per series (signal, lower and upper
// switching level, lower and upper reference, reference curve); a cell stays empty where the
// series has no point at that x. The first line names the columns.
QByteArray chartTable(const SignalChart& chart);
