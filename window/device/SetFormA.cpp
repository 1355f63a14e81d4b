// Decoding the parameter set into the controls, running the display handlers as a user change would.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QSlider>
#include <QToolButton>

#include "window/app/Formmain.h"
#include "core/device/DeviceBlock.h"
#include "core/params/ParamLogic.h"
#include "window/params/UpDown.h"
#include "ui_Formmain.h"

namespace {
// Sets an up-down and tells whether its position actually changed.
bool setUpDown(UpDown* ud, int value)
{
    const int before = ud->position();
    ud->setPosition(value);
    return ud->position() != before;
}

int clampTo(const UpDown* ud, int value) { return std::clamp(value, ud->minimum(), ud->maximum()); }
} // namespace

void TForm1::settleLevelBounds()
{
    QSlider* bar = ui->tbLevel;
    const LevelBounds settled = settledLevelBounds(ui->udHysterese->position(), ui->udRef0->position(),
                                                   ui->udRef1->position(), {bar->minimum(), bar->maximum()});
    bar->setRange(settled.low, settled.high);
}

void TForm1::SetFormA(int)
{
    ui->udFrequenzOn->setPosition(data_.setup[kFrequencyOn]);
    udFrequenzOnClick();
    ui->udFrequenzOff->setPosition(data_.setup[kFrequencyOff]);
    udFrequenzOffClick();
    ui->rgAusgang->setItemIndex(configOutputIndex(data_.setup[kConfig]));
    ui->cbFA->setChecked(configFA(data_.setup[kConfig]));
    const bool tempKomp = configTempKomp(data_.setup[kConfig]);
    if (ui->cbTempKomp->isChecked() != tempKomp) {
        ui->cbTempKomp->setChecked(tempKomp);
        cbTempKompClick();
    }
    ui->udDelay->setPosition(data_.setup[kNoLevelTime]);
    udDelayClick();

    bool allow = true;
    const int ref0 = clampTo(ui->udRef0, data_.setup[kReference0]);
    if (ref0 != ui->udRef0->position())
        udRef0Changing(ref0, allow);
    setUpDown(ui->udRef0, ref0);
    const int ref1 = clampTo(ui->udRef1, data_.setup[kReference1]);
    if (ref1 != ui->udRef1->position())
        udRef1Changing(ref1, allow);
    setUpDown(ui->udRef1, ref1);

    const int levelMin = data_.setup[kLevelMin];
    const int levelMax = data_.setup[kLevelMax];
    ui->lblMax->setText(QString::number(levelMax));
    ui->lblMin->setText(QString::number(levelMin));
    // The bar's change handler recomputes the level window from the hysteresis up-down and the
    // bar's bounds. Both must already be the new ones when the level is placed: judged with the
    // previous hysteresis, or placed within the previous bounds, the level would be pulled to
    // another place, and the window would show (and later send) other levels than it was given.
    ui->udHysterese->setPosition(levelMax - levelMin);
    settleLevelBounds();
    // The track bar keeps its position within its range; a change runs its change handler.
    setLevelValue(levelMidpoint(levelMin, levelMax));
    udHystereseClick();

    ui->udOffset->setPosition(data_.setup[kOffset]);
    data_.setup[kCycle] = clampCycle(data_.setup[kCycle]);
    ui->cbZyklen->setCurrentIndex(data_.setup[kCycle]);
    ui->udCompareCount->setPosition(data_.setup[kCompareCount]);
    ui->udMinTime->setPosition(data_.setup[kUcQTmin]);
    udMinTimeClick();
    if (!ui->sbAbfrage->isChecked())
        CheckCompareCount();
}
