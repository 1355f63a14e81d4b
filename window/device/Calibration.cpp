// Teaching the switching values and calibrating the reference values: one exchange, four commands.
#include <QPushButton>
#include <QScopeGuard>

#include "core/text/Format.h"
#include "window/app/Formmain.h"
#include "window/app/Services.h"
#include "core/text/Catalogue.h"
#include "window/device/CalibrationCommands.h"
#include "window/app/ControlLock.h"
#include "core/device/Frame.h"
#include "core/session/Outcomes.h"
#include "ui_Formmain.h"

void TForm1::runCalibration(const CalibrationKind& kind, QWidget* button)
{
    // A declined question leaves everything untouched, with nothing locked or logged.
    if (!confirmDeviceChange(kind.texts.question))
        return;
    // The button stays hidden until the end of the handler, including the refresh read and the
    // recording.
    const ControlLock lock = ControlLock::hiding(button, this);
    log(_(kind.texts.progress));
    const CalibrationResult result = session_.calibrate(kind.texts.selector);
    presentCalibration(kind, result);
    // The sensor's new values, shown while the window is still locked.
    std::optional<ReadAllResult> refresh;
    // The sensor is read again only after a successful exchange. Otherwise refresh stays empty and
    // is recorded that way.
    if (result.status == Exchange::Done)
        refresh = readDevice(ReadShow::Quietly);
    // Settling runs for every outcome, after the result has been shown.
    session_.settleAfterCalibration();
    recorder_.calibration(kind.texts.selector, result, refresh);
    recorder_.write(calibrationOutcome(result, refresh));
    // Only the teach commands set this. They do so whether or not the exchange succeeded.
    if (kind.quietAtEnd)
        data_.quiet = true;
}

void TForm1::presentCalibration(const CalibrationKind& kind, const CalibrationResult& result)
{
    switch (result.status) {
    case Exchange::NoAdapter:
        logNoAnswer();
        break;
    case Exchange::Done:
        log(format(_("Abgleich OK -> %d"), int(result.value)));
        break;
    case Exchange::Refused:
        log(format(_(kind.texts.statusOne), int(result.value)));
        break;
    case Exchange::UnknownAnswer:
        break; // taken as it is, and told nowhere
    // Any other status counts as a transmission error: separator line, message and beep.
    default:
        log(QString::fromLatin1(kSeparator71));
        log(_("FEHLER IN DER DATENÜBERTRAGUNG !!!"));
        services().beep(kBeepExclamation);
        break;
    }
}

void TForm1::bbAbgleichMaxClick() { runCalibration(kTeachLevelMax, ui->bbAbgleichMax); }

void TForm1::bbAbgleichMinClick() { runCalibration(kTeachLevelMin, ui->bbAbgleichMin); }

void TForm1::bbLevel0Click() { runCalibration(kCalibrateReference0, ui->bbLevel0); }

void TForm1::bbLevel1Click() { runCalibration(kCalibrateReference1, ui->bbLevel1); }

void TForm1::bbLevelClick()
{
    const ControlLock lock = ControlLock::hiding(ui->bbLevel);
    const bool savedWarning = modes_.warning;
    // Only in memory: the two single runs must not ask again; the stored preference stays.
    modes_.warning = false;
    // The guard restores the saved flag on every way out of this handler.
    const auto restore = qScopeGuard([this, savedWarning] { modes_.warning = savedWarning; });

    // With warnings off, both calibrations run without a question.
    const bool go = !savedWarning || services().confirm(this, _("ACHTUNG:\nAbgleich für die Referenzwerte ausführen?\n"));
    if (go) {
        bbLevel0Click();
        bbLevel1Click();
    }
    // A quiet read follows even when the question was declined.
    recorder_.sensorRead(readDevice(ReadShow::Quietly));
}
