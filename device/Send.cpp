// Sending the settings: twelve parameter writes, verified by reading the block back.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include "app/Format.h"
#include "app/Formmain.h"
#include "app/Services.h"
#include "app/Translate.h"
#include "device/DeviceBlock.h"
#include "device/Frame.h"
#include "device/Versions.h"
#include "params/ParamLogic.h"
#include "params/UpDown.h"
#include "ui_Formmain.h"

void TForm1::set_var(int)
{
    // Each control's value is cut to one byte by the cast before it goes into the parameter set.
    setup[kFrequencyOn] = static_cast<uint8_t>(ui->udFrequenzOn->position());
    setup[kFrequencyOff] = static_cast<uint8_t>(ui->udFrequenzOff->position());
    // Three controls share one byte: encodeConfig packs the output choice index and the two check
    // boxes.
    setup[kConfig] = encodeConfig(ui->rgAusgang->itemIndex(), ui->cbFA->isChecked(), ui->cbTempKomp->isChecked());
    setup[kNoLevelTime] = static_cast<uint8_t>(ui->udDelay->position());
    setup[kReference0] = static_cast<uint8_t>(ui->udRef0->position());
    setup[kReference1] = static_cast<uint8_t>(ui->udRef1->position());
    // Minimum and maximum come from the numbers shown in the two labels, not from an up-down
    // control.
    setup[kLevelMin] = static_cast<uint8_t>(captionNumber(ui->lblMin->text()));
    setup[kLevelMax] = static_cast<uint8_t>(captionNumber(ui->lblMax->text()));
    setup[kOffset] = static_cast<uint8_t>(ui->udOffset->position());
    setup[kCycle] = static_cast<uint8_t>(ui->cbZyklen->currentIndex());
    setup[kCompareCount] = static_cast<uint8_t>(ui->udCompareCount->position());
    setup[kUcQTmin] = static_cast<uint8_t>(ui->udMinTime->position());
}

void TForm1::bbSendClick()
{
    if (!confirmDeviceChange("ACHTUNG:\nSollen alle Einstellungen übertragen werden ?\n"))
        return;
    ensurePort();

    // passes counts failed attempts only; the loop stops at the first pass that verifies, or after
    // three failures.
    int passes = 0;
    bool done = false;
    bool noAdapter = false;
    while (!done && passes < 3) {
        clearLog();
        log(_("Übertrage die Einstellungen..."));
        ui->bbSend->setEnabled(false);
        ui->pbAktiv->setMaximum(6);
        ui->pbAktiv->setValue(0);
        ui->pbAktiv->setVisible(true);
        // Each pass reads the controls again, so every pass sends their current values.
        set_var(0);

        FtHandle h = linkState().handle;
        if (!h) {
            // Nothing can be written: the pass fails, so the command still ends after three.
            noAdapter = true;
            ++passes;
            continue;
        }
        // One frame per parameter, with its value as data and the index j as code; the three-byte
        // echo lands in rxBuf and is not checked. With a maximum of 6, the bar is full from j = 6
        // on.
        for (int j = 0; j < kParamCount; ++j) {
            const auto frame = requestFrame(setup[static_cast<size_t>(j)], static_cast<uint8_t>(j));
            FtWrite(h, frame.data(), 3);
            FtRead(h, rxBuf.data(), 3);
            ui->pbAktiv->setValue(std::min(j, 6));
        }
        theClock().sleepMs(450);
        log(_("Prüfe die Übertragung..."));
        quiet = true;
        verifyOnly = true;
        // The read-back runs quietly in verify mode; if it fails, the pass counts as failed and
        // nothing is compared.
        bbReadClick();
        if (!readSuccess) {
            ++passes;
            continue;
        }
        done = true;
        if (dataOutput1)
            clearLog();
        // Pairs are logged up to the first difference, which then fails the pass: diff = 3 logs
        // parameters 0 to 3 and retries. A diff outside 0 to kParamCount-1 logs every pair and
        // leaves the pass done.
        const int diff = firstDifference(setup.data(), rxBuf.data(), rememberedHwId);
        for (int j = 0; j < kParamCount; ++j) {
            if (dataOutput1)
                log(format(QStringLiteral("Send:%d - Read:%d"), int(setup[static_cast<size_t>(j)]),
                           int(rxBuf[static_cast<size_t>(j)])));
            if (j == diff) {
                ++passes;
                done = false;
                break;
            }
        }
    }

    // The outcome is picked in order: a missing adapter counts only if no later pass succeeded,
    // then a failed last read, then three failed passes; success ends with one more quiet read.
    if (noAdapter && !done) {
        logNoAnswer();
        log(_("Fehler beim Übertragen der Einstellungen!"));
        services().beep(kBeepExclamation);
    } else if (!readSuccess) {
        log(_("Fehler beim Auslesen der Einstellungen!"));
    } else if (passes == 3) {
        log(_("Fehler beim Übertragen der Einstellungen!"));
    } else {
        log(_("Die Einstellungen wurden übertragen!"));
        quiet = true;
        bbReadClick();
    }
    ui->pbAktiv->setVisible(false);
    ui->bbSend->setEnabled(true);
}
