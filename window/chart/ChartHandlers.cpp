// The chart's handlers: redraws of the curve and its lines, line widths, the 3D toggle.
#include <QLabel>
#include <algorithm>

#include "window/app/Formmain.h"
#include "window/chart/SignalChart.h"
#include "core/device/DeviceBlock.h"
#include "core/params/ParamLogic.h"
#include "window/params/ControlTexts.h"
#include "window/params/UpDown.h"
#include "ui_Formmain.h"

// The chart is rebuilt from nothing on each call. The reference curve is overlaid only when it
// matches the current settings.
void TForm1::DrawChart(const uint8_t* curveData, const uint8_t* refData, int last, uint8_t lower,
                       uint8_t upper, uint8_t ref0, uint8_t ref1)
{
    SignalChart* chart = ui->Chart1;
    chart->clearAll();
    // Widths are set first so they match the current flat or 3D view. This includes the reference
    // width taken from udLineReferenz.
    ApplyPenWidths(chart->view3D());
    // The last index is passed as the count, so samples 0 .. N-2 of N are drawn.
    const int n = std::clamp(last, 0, kCurveCapacity);
    for (int i = 0; i < n; ++i)
        chart->addPoint(1, i, curveData[i]);
    // The reference curve is overlaid only in Reference mode, and only when its stored frequency
    // and length equal the current ones. A curve from another setting is therefore never shown.
    if (modes_.reference && ui->udFrequenzOn->position() == data_.refFrequencyOn && n == data_.refLast)
        for (int i = 0; i < n; ++i)
            chart->addPoint(6, i, refData[i]);
    const struct {
        int series;
        uint8_t value;
    } lines[] = {{2, lower}, {3, upper}, {4, ref0}, {5, ref1}};
    // Each level line is a horizontal segment of two points spanning the drawn curve. For example,
    // n = 100 gives x = 0 and x = 99.
    for (const auto& line : lines) {
        chart->addPoint(line.series, 0, line.value);
        chart->addPoint(line.series, n - 1, line.value);
    }
}

void TForm1::ApplyPenWidths(bool view3D)
{
    SignalChart* chart = ui->Chart1;
    chart->setPenWidth(1, view3D ? 2 : 4);
    chart->setPenWidth(2, view3D ? 1 : 2);
    chart->setPenWidth(3, view3D ? 1 : 2);
    chart->setPenWidth(4, 2);
    chart->setPenWidth(5, 2);
    chart->setPenWidth(6, ui->udLineReferenz->position());
}

void TForm1::Chart1Click()
{
    const bool view3D = !ui->Chart1->view3D();
    ui->Chart1->setView3D(view3D);
    ApplyPenWidths(view3D);
    SavePreferences();
}

void TForm1::redrawFromLabels()
{
    // Before any curve has been read there is nothing to redraw.
    if (data_.curveLast == 0)
        return;
    // The switching lines come from the lblMin and lblMax captions rather than from setup, so a
    // changed level window shows at once.
    DrawChart(data_.curve.data(), data_.refCurve.data(), data_.curveLast,
              static_cast<uint8_t>(captionNumber(ui->lblMin->text())),
              static_cast<uint8_t>(captionNumber(ui->lblMax->text())), data_.setup[kReference0],
              data_.setup[kReference1]);
}

void TForm1::tbLevelChange()
{
    UpdateLevelWindow();
    redrawFromLabels();
}

void TForm1::udRef0Changing(int newValue, bool& allow)
{
    // The value goes into setup before the redraw so that the redraw picks it up. The change is
    // always allowed.
    data_.setup[kReference0] = static_cast<uint8_t>(newValue);
    allow = true;
    redrawFromLabels();
}

void TForm1::udRef1Changing(int newValue, bool& allow)
{
    data_.setup[kReference1] = static_cast<uint8_t>(newValue);
    allow = true;
    redrawFromLabels();
}
