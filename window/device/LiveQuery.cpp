// The live query: while sbAbfrage is down the device is read again 300 ms after each read.
#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>

#include "window/app/ControlGroups.h"
#include "window/app/Formmain.h"
#include "ui_Formmain.h"

void TForm1::sbAbfrageClick()
{
    // Pressing the button locks manual reading, starts the timer, and disables or hides the locked
    // control groups.
    if (ui->sbAbfrage->isChecked()) {
        ui->bbRead->setEnabled(false);
        Timer1.setEnabled(true);
        controls::setEnabled(this, controls::kLiveQueryLocked, false);
        controls::setVisible(this, controls::kLiveQueryHidden, false);
        controls::setEnabled(this, controls::kLiveQueryLockedToo, false);
        return;
    }
    Timer1.setEnabled(false);
    ui->bbRead->setEnabled(true);
    // The after-read controls return only if a read has succeeded.
    if (data_.readSuccess)
        controls::setEnabled(this, controls::kAfterRead, true);
    controls::setEnabled(this, controls::kLiveQueryUnlocked, true);
    if (modes_.expert)
        setExpertControlsVisible(true);
}

void TForm1::Timer1Timer()
{
    // The timer works as a one-shot. presentRead restarts it only after an accepted read, so a
    // failed read ends the loop.
    Timer1.setEnabled(false);
    ui->bbRead->setEnabled(true);
    recorder_.sensorRead(readDevice());
    // presentRead re-enables the button on every attempt, so it is disabled again during the live
    // query.
    ui->bbRead->setEnabled(false);
}
