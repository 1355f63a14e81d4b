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
#include "window/app/ControlGroups.h"
#include "window/app/Formmain.h"
#include "window/app/Services.h"
#include "core/text/Catalogue.h"
#include "core/device/DeviceBlock.h"
#include "core/params/ParamLogic.h"
#include "core/session/Outcomes.h"
#include "ui_Formmain.h"

bool TForm1::bbReadClick()
{
    const ReadAllResult result = readDevice();
    recorder_.read(result);
    recorder_.write(readOutcome(result));
    // Callers learn whether the block was accepted.
    return result.accepted();
}

ReadAllResult TForm1::readDevice(ReadShow show)
{
    const ReadAllResult result = session_.readAll(ui->cbOriginal->isChecked());
    presentRead(result, show);
    return result;
}

void TForm1::readAllStarting()
{
    ui->bbRead->setEnabled(false);
    data_.readSuccess = false;
    // Lets the disabled button repaint before the blocking exchange.
    services().processEvents();
}

void TForm1::blockArrived(const uint8_t* block)
{
    // The dump runs only in data-output mode and covers the bytes before index kBlockChecksum.
    if (!modes_.dataOutput1)
        return;
    clearLog();
    for (int i = 0; i < kBlockChecksum; ++i)
        log(format(QStringLiteral("%d -> %d"), i, int(block[i])));
}

void TForm1::presentRead(const ReadAllResult& result, ReadShow show, bool logFailure)
{
    // The requests outlive a read that fails: the next read-all that succeeds shows its block that
    // way.
    if (show != ReadShow::AsRead)
        data_.quiet = true;
    if (show == ReadShow::ReadBackOnly)
        data_.verifyOnly = true;
    // Each attempt ends with the button usable again.
    ui->bbRead->setEnabled(true);
    if (result.accepted()) {
        setBackground(ui->gbDongle, winColour(kColourLime));
        // A read-back leaves the window's data and chart as they were; only the flags are reset.
        if (!data_.verifyOnly)
            distributeBlock(result.block.data());
        data_.quiet = false;
        data_.verifyOnly = false;
        data_.readSuccess = true;
        // Each accepted read rearms the live query.
        if (ui->sbAbfrage->isChecked())
            Timer1.setEnabled(true);
        return;
    }
    if (logFailure) {
        logNoAnswer();
        log(_("Möglicherweise falsche Version"));
    }
    ui->lblVersion->setText(QStringLiteral("V?.?"));
    ui->lblHWID->setText(QStringLiteral("HW?"));
    services().beep(kBeepExclamation);
    Timer1.setEnabled(false);
    // Up without running the button's click handler.
    ui->sbAbfrage->setChecked(false);
}

void TForm1::distributeBlock(const uint8_t* block)
{
    // The first kParamCount bytes of the block are the parameter set.
    std::copy_n(block, kParamCount, data_.setup.begin());
    data_.curveLast = assembleCurve(block, data_.curve.data());

    if (modes_.reference) {
        if (modes_.graphDataOutput) {
            if (!modes_.dataOutput1)
                clearLog();
            log(_("---------Grafik--------"));
        }
        data_.storedLast = data_.curveLast;
        // Copies indices 0..curveLast, one more than the chart draws. For example, curveLast 200
        // copies 201 bytes.
        std::copy_n(data_.curve.begin(), data_.curveLast + 1, data_.storedCurve.begin());
        if (modes_.graphDataOutput)
            for (int i = 0; i <= data_.curveLast; ++i)
                log(format(QStringLiteral("%d - %d"), i, int(data_.storedCurve[static_cast<size_t>(i)])));
        // The curve can be stored as a reference only when it is non-empty and Messplatz mode is
        // off.
        if (data_.curveLast != 0 && !modes_.messplatz)
            ui->bbStoreReferenz->setEnabled(true);
    }

    SetFormA(0);
    DrawChart(data_.curve.data(), data_.refCurve.data(), data_.curveLast, data_.setup[kLevelMin], data_.setup[kLevelMax],
              data_.setup[kReference0], data_.setup[kReference1]);
    const DeviceBlock b = decodeBlock(block);
    ui->gbTemp->setVisible(configTempKomp(b.Config));
    ui->lblTemp->setText(rawTemperatureText(b.rawTemperature, b.temperatureOffset));
    ui->lblShowTemp->setText(temperatureText(temperatureC(b.rawTemperature, b.temperatureOffset, b.hardwareId)));
    ShowVersionInfo(b.firmwareVersion, b.hardwareId, b.managerVersion);

    // During the live query the handler returns before the controls and messages, so repeated
    // reads stay silent.
    if (ui->sbAbfrage->isChecked())
        return;
    controls::setEnabled(this, controls::kAfterRead, true);
    if (data_.quiet)
        return;
    log(_("Gerät wurde ausgelesen!"));
    // Example: both references at 0 counts as uncalibrated and turns both fields red.
    const bool uncalibrated = data_.setup[kReference1] <= data_.setup[kReference0];
    if (uncalibrated)
        log(_("Gerät muss kalibriert werden !"));
    for (QLineEdit* e : {ui->edRef0, ui->edRef1}) {
        if (uncalibrated)
            setBackground(e, winColour(kColourRed));
        else
            resetBackground(e);
    }
    ui->edComment->setText(_("Ausgelesene Werte Nr.") + QString::number(data_.readCounter));
    // The counter advances only for reads shown with messages.
    ++data_.readCounter;
}
