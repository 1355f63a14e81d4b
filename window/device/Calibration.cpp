// Teaching the switching values and calibrating the reference values: one exchange, four commands.
#include <QPushButton>
#include <QScopeGuard>

#include "core/text/Format.h"
#include "window/app/Formmain.h"
#include "window/app/Services.h"
#include "core/text/Catalogue.h"
#include "window/device/CalibrationCommands.h"
#include "window/device/ExchangeGuard.h"
#include "core/device/Frame.h"
#include "core/session/Outcomes.h"
#include "ui_Formmain.h"

void TForm1::runCalibration(const CalibrationKind& kind, QWidget* button)
{
    if (!confirmDeviceChange(kind.texts.question))
        return;
    ExchangeGuard busy(this, button);
    log(_(kind.texts.progress));
    calibrating_ = &kind;
    const CalibrationResult result = session_.calibrate(kind.texts.selector, ui->cbOriginal->isChecked());
    calibrating_ = nullptr;
    recorder_.calibration(kind.texts.selector, result);
    recorder_.write(calibrationOutcome(result));
    if (!result.adapter)
        logNoAnswer();
    if (kind.quietAtEnd)
        data_.quiet = true;
}

void TForm1::calibrationJudged(const CalibrationReply& reply)
{
    switch (reply.outcome) {
    case CalibrationOutcome::TransferError:
        log(QString::fromLatin1(kSeparator71));
        log(_("FEHLER IN DER DATENÜBERTRAGUNG !!!"));
        services().beep(kBeepExclamation);
        break;
    case CalibrationOutcome::Calibrated:
        // The refresh read that follows shows the new values while the window is still locked.
        log(format(_("Abgleich OK -> %d"), int(reply.value)));
        break;
    case CalibrationOutcome::DifferenceTooSmall:
        if (calibrating_)
            log(format(_(calibrating_->texts.statusOne), int(reply.value)));
        break;
    case CalibrationOutcome::Other:
        break;
    }
}

void TForm1::bbAbgleichMaxClick() { runCalibration(kTeachLevelMax, ui->bbAbgleichMax); }

void TForm1::bbAbgleichMinClick() { runCalibration(kTeachLevelMin, ui->bbAbgleichMin); }

void TForm1::bbLevel0Click() { runCalibration(kCalibrateReference0, ui->bbLevel0); }

void TForm1::bbLevel1Click() { runCalibration(kCalibrateReference1, ui->bbLevel1); }

void TForm1::bbLevelClick()
{
    ui->bbLevel->setVisible(false);
    const bool savedWarning = modes_.warning;
    // Only in memory: the two single runs must not ask again; the stored preference stays.
    modes_.warning = false;
    const auto restore = qScopeGuard([this, savedWarning] {
        modes_.warning = savedWarning;
        ui->bbLevel->setVisible(true);
    });

    const bool go = !savedWarning || services().confirm(this, _("ACHTUNG:\nAbgleich für die Referenzwerte ausführen?\n"));
    if (go) {
        bbLevel0Click();
        bbLevel1Click();
    }
    data_.quiet = true;
    readDevice();
}
