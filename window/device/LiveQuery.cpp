// The live query: while sbAbfrage is down the device is read again 300 ms after each read.
#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>

#include "window/app/Formmain.h"
#include "ui_Formmain.h"

void TForm1::sbAbfrageClick()
{
    if (ui->sbAbfrage->isChecked()) {
        ui->bbRead->setEnabled(false);
        Timer1.setEnabled(true);
        for (QWidget* w : {static_cast<QWidget*>(ui->bbConnect), static_cast<QWidget*>(ui->bbDisconnect),
                           static_cast<QWidget*>(ui->bbRead), static_cast<QWidget*>(ui->bbSend),
                           static_cast<QWidget*>(ui->bbLoad), static_cast<QWidget*>(ui->bbSave),
                           static_cast<QWidget*>(ui->bbUpdate), static_cast<QWidget*>(ui->gbFrequenz),
                           static_cast<QWidget*>(ui->gbVersion), static_cast<QWidget*>(ui->gbSetup),
                           static_cast<QWidget*>(ui->gbTemp), static_cast<QWidget*>(ui->gbRef),
                           static_cast<QWidget*>(ui->gbPegel), static_cast<QWidget*>(ui->gbDongle),
                           static_cast<QWidget*>(ui->tbLevel)})
            w->setEnabled(false);
        ui->bbReadEEprom->setVisible(false);
        ui->bInfo->setVisible(false);
        ui->bStoreRef->setVisible(false);
        ui->gbReferenz->setEnabled(false);
        ui->gbMinTime->setEnabled(false);
        return;
    }
    Timer1.setEnabled(false);
    ui->bbRead->setEnabled(true);
    if (data_.readSuccess) {
        ui->bbSend->setEnabled(true);
        ui->gbPegel->setEnabled(true);
        ui->bbLoadReferenz->setEnabled(true);
    }
    for (QWidget* w : {static_cast<QWidget*>(ui->gbPegel), static_cast<QWidget*>(ui->bbLoad),
                       static_cast<QWidget*>(ui->bbSave), static_cast<QWidget*>(ui->bbUpdate),
                       static_cast<QWidget*>(ui->gbFrequenz), static_cast<QWidget*>(ui->gbVersion),
                       static_cast<QWidget*>(ui->gbSetup), static_cast<QWidget*>(ui->gbTemp),
                       static_cast<QWidget*>(ui->gbRef), static_cast<QWidget*>(ui->gbDongle),
                       static_cast<QWidget*>(ui->bbConnect), static_cast<QWidget*>(ui->bbDisconnect),
                       static_cast<QWidget*>(ui->tbLevel), static_cast<QWidget*>(ui->gbReferenz),
                       static_cast<QWidget*>(ui->gbMinTime), static_cast<QWidget*>(ui->bbRead)})
        w->setEnabled(true);
    if (modes_.expert)
        setExpertControlsVisible(true);
}

void TForm1::Timer1Timer()
{
    Timer1.setEnabled(false);
    ui->bbRead->setEnabled(true);
    bbReadClick();
    ui->bbRead->setEnabled(false);
}
