// Handlers of the parameter controls: unit displays, the switching-level window, plausibility checks.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSlider>

#include "window/app/Colours.h"
#include "window/app/Formmain.h"
#include "core/text/Catalogue.h"
#include "core/params/ParamLogic.h"
#include "window/params/ControlTexts.h"
#include "window/params/LevelBar.h"
#include "window/params/UpDown.h"
#include "ui_Formmain.h"

// Keeps the parameter controls' display texts and warnings in step with their up-downs. It also
// keeps the level track bar and its min and max labels in step with the hysteresis and the
// references. Each up-down handler rewrites its edit and then reruns the checks its value takes
// part in. Presets set udMinTime and run its handler like a click. The bar is read upside down
// through LevelBar, so levelValue and setLevelValue both convert through the bar's current range.
void TForm1::udFrequenzOnClick()
{
    ui->edFrequenzOn->setText(pulsePauseText(ui->udFrequenzOn->position()));
    CheckOutputFrequency();
}

void TForm1::udFrequenzOffClick()
{
    ui->edFrequenzOff->setText(pulsePauseText(ui->udFrequenzOff->position()));
    CheckOutputFrequency();
}

void TForm1::udDelayClick() { ui->edDelay->setText(delayText(ui->udDelay->position())); }

void TForm1::udMinTimeClick()
{
    ui->edMinTime->setText(minTimeText(ui->udMinTime->position()));
    CheckOutputFrequency();
}

void TForm1::cbTempKompClick() { CheckOutputFrequency(); }

void TForm1::udCompareCountClick() { CheckCompareCount(); }

// UpdateLevelWindow sets the min and max labels before redrawFromLabels runs.
void TForm1::udHystereseClick()
{
    ui->edHysterese->setText(QString::number(ui->udHysterese->position()));
    UpdateLevelWindow();
    redrawFromLabels();
}

void TForm1::presetMinTime(int position)
{
    ui->udMinTime->setPosition(position);
    udMinTimeClick();
}

// Each preset button takes its position from the shared table, by the button's index there.
void TForm1::B0Click() { presetMinTime(kMinTimePresets[0].position); }
void TForm1::b50Click() { presetMinTime(kMinTimePresets[1].position); }
void TForm1::b100Click() { presetMinTime(kMinTimePresets[2].position); }
void TForm1::b250Click() { presetMinTime(kMinTimePresets[3].position); }
void TForm1::b500Click() { presetMinTime(kMinTimePresets[4].position); }

int TForm1::levelValue() const
{
    const QSlider* bar = ui->tbLevel;
    return levelFromPosition({bar->minimum(), bar->maximum(), bar->value()});
}

void TForm1::setLevelValue(int v)
{
    const QSlider* bar = ui->tbLevel;
    // The target position uses the range now in force: with range 0..254, level 200 sets position
    // 54, and QSlider keeps the value inside its range.
    ui->tbLevel->setValue(positionForLevel({bar->minimum(), bar->maximum(), bar->value()}, v));
}

void TForm1::UpdateLevelWindow()
{
    QSlider* bar = ui->tbLevel;
    const LevelWindow w = computeLevelWindow(ui->udHysterese->position(), ui->udRef0->position(),
                                             ui->udRef1->position(),
                                             {bar->minimum(), bar->maximum(), bar->value()});
    // Moving a bound can pull the position along, which runs the change handler once more.
    bar->setRange(w.bar.min, w.bar.max);
    // Read back from the bar after setRange, so the labels follow the position the bar now holds.
    const int level = levelValue();
    // The labels span the level by half the hysteresis on each side: level 100 with hysteresis 21
    // gives 90 and 110.
    ui->lblMin->setText(QString::number(level - w.h));
    ui->lblMax->setText(QString::number(level + w.h));
}

void TForm1::CheckCompareCount()
{
    if (compareCountOk(ui->udFrequenzOn->position(), ui->udFrequenzOff->position(),
                       ui->udCompareCount->position())) {
        // A passing count clears the red background, so an earlier warning does not stay shown.
        resetBackground(ui->edCompareCount);
        return;
    }
    setBackground(ui->edCompareCount, winColour(kColourRed));
    // Logged on every failing check, so repeated changes repeat the line.
    log(_("Zuviele Auswertpunkte bei gewählter Frequenz !!!"));
}

void TForm1::CheckOutputFrequency()
{
    // Only warns: the settings are left as they are.
    if (outputFrequencyWarning(ui->udMinTime->position(), ui->cbTempKomp->isChecked(),
                               ui->udFrequenzOn->position(), ui->udFrequenzOff->position()))
        log(_("Zu hohe Frequenz für Ausgangstreiber!!!"));
}
