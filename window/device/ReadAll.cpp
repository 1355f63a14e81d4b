// The read-all cycle: fetch the device data block, check it and show it in the window.
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <algorithm>

#include "window/app/Colours.h"
#include "core/text/Format.h"
#include "window/app/Formmain.h"
#include "window/app/Services.h"
#include "core/text/Catalogue.h"
#include "core/device/DeviceBlock.h"
#include "core/params/ParamLogic.h"
#include "ui_Formmain.h"

bool TForm1::bbReadClick()
{
    return session_.readAll(ui->cbOriginal->isChecked()).accepted;
}

void TForm1::readAllStarting(ReadPurpose purpose)
{
    // The read-back of sent settings changes nothing on screen; a refresh after a calibration
    // shows the sensor's values without the "read" message.
    if (purpose == ReadPurpose::Verification) {
        quiet = true;
        verifyOnly = true;
    } else if (purpose == ReadPurpose::Refresh) {
        quiet = true;
    }
    ui->bbRead->setEnabled(false);
    readSuccess = false;
    services().processEvents();
}

void TForm1::blockArrived(const uint8_t* block)
{
    if (!dataOutput1)
        return;
    clearLog();
    for (int i = 0; i < kBlockChecksum; ++i)
        log(format(QStringLiteral("%d -> %d"), i, int(block[i])));
}

void TForm1::blockAccepted(const uint8_t* block)
{
    setBackground(ui->gbDongle, winColour(kColourLime));
    if (!verifyOnly)
        distributeBlock(block);
    quiet = false;
    verifyOnly = false;
    readSuccess = true;
}

void TForm1::readAttemptFinished(int, bool) { ui->bbRead->setEnabled(true); }

void TForm1::readAllFinished(const ReadAllResult& result)
{
    if (result.accepted) {
        if (ui->sbAbfrage->isChecked())
            Timer1.setEnabled(true);
        return;
    }
    logNoAnswer();
    log(_("Möglicherweise falsche Version"));
    ui->lblVersion->setText(QStringLiteral("V?.?"));
    ui->lblHWID->setText(QStringLiteral("HW?"));
    services().beep(kBeepExclamation);
    Timer1.setEnabled(false);
    // Up without running the button's click handler.
    ui->sbAbfrage->setChecked(false);
}

void TForm1::distributeBlock(const uint8_t* block)
{
    std::copy_n(block, kParamCount, setup.begin());
    curveLast = assembleCurve(block, curve.data());

    if (referenceMode) {
        if (graphDataOutput) {
            if (!dataOutput1)
                clearLog();
            log(_("---------Grafik--------"));
        }
        storedLast = curveLast;
        std::copy_n(curve.begin(), curveLast + 1, storedCurve.begin());
        if (graphDataOutput)
            for (int i = 0; i <= curveLast; ++i)
                log(format(QStringLiteral("%d - %d"), i, int(storedCurve[static_cast<size_t>(i)])));
        if (curveLast != 0 && !messplatzMode)
            ui->bbStoreReferenz->setEnabled(true);
    }

    SetFormA(0);
    DrawChart(curve.data(), refCurve.data(), curveLast, setup[kLevelMin], setup[kLevelMax],
              setup[kReference0], setup[kReference1]);
    const DeviceBlock b = decodeBlock(block);
    ui->gbTemp->setVisible(configTempKomp(b.Config));
    ui->lblTemp->setText(rawTemperatureText(b.rawTemperature, b.temperatureOffset));
    ui->lblShowTemp->setText(temperatureText(temperatureC(b.rawTemperature, b.temperatureOffset, b.hardwareId)));
    ShowVersionInfo(b.firmwareVersion, b.hardwareId, b.managerVersion);

    if (ui->sbAbfrage->isChecked())
        return;
    ui->bbSend->setEnabled(true);
    ui->gbPegel->setEnabled(true);
    ui->bbLoadReferenz->setEnabled(true);
    if (quiet)
        return;
    log(_("Gerät wurde ausgelesen!"));
    const bool uncalibrated = setup[kReference1] <= setup[kReference0];
    if (uncalibrated)
        log(_("Gerät muss kalibriert werden !"));
    for (QLineEdit* e : {ui->edRef0, ui->edRef1}) {
        if (uncalibrated)
            setBackground(e, winColour(kColourRed));
        else
            resetBackground(e);
    }
    ui->edComment->setText(_("Ausgelesene Werte Nr.") + QString::number(readCounter));
    ++readCounter;
}
