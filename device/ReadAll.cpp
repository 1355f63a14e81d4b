// The read-all cycle: fetch the device data block, check it and show it in the window.
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <algorithm>

#include "app/Colours.h"
#include "app/Format.h"
#include "app/Formmain.h"
#include "app/Services.h"
#include "app/Translate.h"
#include "device/DeviceBlock.h"
#include "device/Frame.h"
#include "params/ParamLogic.h"
#include "ui_Formmain.h"

bool TForm1::bbReadClick()
{
    // The button stays disabled until the first try ends, then each try enables it again.
    ui->bbRead->setEnabled(false);
    readSuccess = false;
    services().processEvents();
    ensurePort();

    int failed = 0;
    // There are at most three tries. readSuccess becomes true only when a full block passes its
    // checksum.
    while (!readSuccess && failed < 3) {
        FtHandle h = linkState().handle;
        if (h) {
            const auto request = readAllFrame(ui->cbOriginal->isChecked());
            FtWrite(h, request.data(), 3);
            // The device echoes the three request bytes, so they are read off before the block.
            FtRead(h, rxBuf.data(), 3); // the echo
        }
        const int got = FtRead(h, rxBuf.data(), kBlockSize);
        // A short read counts as a failed try.
        if (got == kBlockSize) {
            if (dataOutput1) {
                clearLog();
                for (int i = 0; i < kBlockChecksum; ++i)
                    log(format(QStringLiteral("%d -> %d"), i, int(rxBuf[static_cast<size_t>(i)])));
            }
            if (blockChecksumOk(rxBuf.data())) {
                setBackground(ui->gbDongle, winColour(kColourLime));
                // A verify-only read checks the checksum without overwriting the window's values.
                // quiet is cleared only after distributeBlock has read it, so a quiet read stays
                // silent once.
                if (!verifyOnly)
                    distributeBlock();
                quiet = false;
                verifyOnly = false;
                readSuccess = true;
            }
        }
        if (!readSuccess)
            ++failed;
        // Both buffers are purged after every try, so that leftover bytes cannot join the next
        // reply.
        FtPurge(h, kPurgeRx | kPurgeTx);
        ui->bbRead->setEnabled(true);
    }

    if (readSuccess) {
        if (ui->sbAbfrage->isChecked())
            Timer1.setEnabled(true);
        return true;
    }
    logNoAnswer();
    log(_("Möglicherweise falsche Version"));
    ui->lblVersion->setText(QStringLiteral("V?.?"));
    ui->lblHWID->setText(QStringLiteral("HW?"));
    services().beep(kBeepExclamation);
    // After three failed tries, polling stops.
    Timer1.setEnabled(false);
    // Up without running the button's click handler.
    ui->sbAbfrage->setChecked(false);
    return false;
}

void TForm1::distributeBlock()
{
    const uint8_t* block = rxBuf.data();
    std::copy_n(block, kParamCount, setup.begin());
    // assembleCurve returns the last index, so the curve holds curveLast + 1 points.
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
        // The reference can be stored only when the curve has points beyond index 0 and the
        // station is not in messplatzMode.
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

    // While polling is on, the buttons and messages are skipped, so they do not repeat on each
    // polled read.
    if (ui->sbAbfrage->isChecked())
        return;
    ui->bbSend->setEnabled(true);
    ui->gbPegel->setEnabled(true);
    ui->bbLoadReferenz->setEnabled(true);
    if (quiet)
        return;
    log(_("Gerät wurde ausgelesen!"));
    // Reference1 must lie above Reference0. For example, 120 and 80 mark both fields red.
    const bool uncalibrated = setup[kReference1] <= setup[kReference0];
    if (uncalibrated)
        log(_("Gerät muss kalibriert werden !"));
    for (QLineEdit* e : {ui->edRef0, ui->edRef1}) {
        if (uncalibrated)
            setBackground(e, winColour(kColourRed));
        else
            resetBackground(e);
    }
    // The comment shows the count before it is raised.
    ui->edComment->setText(_("Ausgelesene Werte Nr.") + QString::number(readCounter));
    ++readCounter;
}
