// Sending the settings: twelve parameter writes, verified by reading the block back.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <algorithm>

#include "core/text/Format.h"
#include "window/app/Formmain.h"
#include "window/app/Services.h"
#include "core/text/Catalogue.h"
#include "core/device/DeviceBlock.h"
#include "core/device/Versions.h"
#include "core/params/ParamLogic.h"
#include "window/params/ControlTexts.h"
#include "core/session/Outcomes.h"
#include "window/params/UpDown.h"
#include "window/app/ControlLock.h"
#include "ui_Formmain.h"

// Copies each control into its parameter slot. The level values come from the min and max
// captions.
void TForm1::set_var(int)
{
    data_.setup[kFrequencyOn] = static_cast<uint8_t>(ui->udFrequenzOn->position());
    data_.setup[kFrequencyOff] = static_cast<uint8_t>(ui->udFrequenzOff->position());
    // The output choice and two checkboxes are packed into one byte.
    data_.setup[kConfig] = encodeConfig(ui->rgAusgang->itemIndex(), ui->cbFA->isChecked(), ui->cbTempKomp->isChecked());
    data_.setup[kNoLevelTime] = static_cast<uint8_t>(ui->udDelay->position());
    data_.setup[kReference0] = static_cast<uint8_t>(ui->udRef0->position());
    data_.setup[kReference1] = static_cast<uint8_t>(ui->udRef1->position());
    data_.setup[kLevelMin] = static_cast<uint8_t>(captionNumber(ui->lblMin->text()));
    data_.setup[kLevelMax] = static_cast<uint8_t>(captionNumber(ui->lblMax->text()));
    data_.setup[kOffset] = static_cast<uint8_t>(ui->udOffset->position());
    // The combo box index is sent as the cycle byte itself.
    data_.setup[kCycle] = static_cast<uint8_t>(ui->cbZyklen->currentIndex());
    data_.setup[kCompareCount] = static_cast<uint8_t>(ui->udCompareCount->position());
    data_.setup[kUcQTmin] = static_cast<uint8_t>(ui->udMinTime->position());
}

void TForm1::bbSendClick()
{
    if (!confirmDeviceChange("ACHTUNG:\nSollen alle Einstellungen übertragen werden ?\n"))
        return;
    const ControlLock lock = ControlLock::disabling(ui->bbSend);
    // The session calls this for each pass, so the controls are read at send time.
    const SendResult result = session_.sendSettings(
        [this] {
            set_var(0);
            return data_.setup;
        },
        data_.rememberedHwId, ui->cbOriginal->isChecked());
    recorder_.send(result);
    recorder_.write(sendOutcome(result));

    // The read-backs, shown only as read-backs; each pass cleared the log, so only the last one's
    // failure is still to be read there.
    for (size_t i = 0; i < result.verifications.size(); ++i) {
        // Only the last read-back may log a failure, because earlier passes' messages were
        // cleared.
        presentRead(result.verifications[i], ReadShow::ReadBackOnly, i + 1 == result.verifications.size());
    }
    switch (result.status) {
    case Exchange::NoAdapter:
        logNoAnswer();
        log(_("Fehler beim Übertragen der Einstellungen!"));
        services().beep(kBeepExclamation);
        break;
    case Exchange::Done:
        log(_("Die Einstellungen wurden übertragen!"));
        // A successful send is followed by a quiet read that shows the device's values.
        recorder_.sensorRead(readDevice(ReadShow::Quietly));
        break;
    case Exchange::Differs:
        log(_("Fehler beim Übertragen der Einstellungen!"));
        break;
    default:
        log(_("Fehler beim Auslesen der Einstellungen!"));
        break;
    }
    // The progress bar is hidden whatever the outcome.
    ui->pbAktiv->setVisible(false);
}

void TForm1::sendPassStarting(int)
{
    clearLog();
    log(_("Übertrage die Einstellungen..."));
    ui->bbSend->setEnabled(false);
    // Full from the sixth parameter on.
    ui->pbAktiv->setMaximum(6);
    ui->pbAktiv->setValue(0);
    ui->pbAktiv->setVisible(true);
}

// Example: index 9 shows 6, a full bar.
void TForm1::parameterWritten(int index) { ui->pbAktiv->setValue(std::min(index, 6)); }

void TForm1::verifying() { log(_("Prüfe die Übertragung...")); }

void TForm1::verificationCompared(const ParameterSet& sent, const ParameterSet& readBack, int firstDifference)
{
    if (!modes_.dataOutput1)
        return;
    clearLog();
    for (int j = 0; j < kParamCount; ++j) {
        log(format(QStringLiteral("Send:%d - Read:%d"), int(sent[static_cast<size_t>(j)]),
                   int(readBack[static_cast<size_t>(j)])));
        // Logs the pairs up to and including the first differing one. When no index matches, all
        // kParamCount pairs are logged.
        if (j == firstDifference)
            break;
    }
}
