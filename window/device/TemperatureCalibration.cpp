// Temperature calibration at the reference temperature, the first-calibration date and the
// device information the sensor keeps in its EEPROM.
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include "core/text/Format.h"
#include "window/app/Formmain.h"
#include "window/app/Services.h"
#include "core/text/Catalogue.h"
#include "core/device/CalibrationDate.h"
#include "window/device/CalibrationTexts.h"
#include "core/session/Outcomes.h"
#include "window/app/ControlLock.h"
#include "ui_Formmain.h"

// Runs the reference-temperature calibration and reads the calibration date and device
// information, showing the results in the log and the date label. The calibration is one session
// call whose result holds the reads before and after, whether the offset was written, and the date
// read or written; the handler only presents what that result holds. presentDate is shared by the
// calibration and the double-click on the temperature group. Each handler holds a ControlLock on
// its control while it talks to the sensor.
void TForm1::bbTempAbgleichClick()
{
    if (!confirmDeviceChange("ACHTUNG:\nReferenztemperaturabgleich ausführen?\n"))
        return;
    const ControlLock lock = ControlLock::hiding(ui->bbTempAbgleich, this);
    log(_("-> Referenztemperaturabgleich wird ausgeführt !"));
    const TemperatureCalibrationResult result =
        session_.calibrateTemperature(services().today(), ui->cbOriginal->isChecked());
    recorder_.temperatureCalibration(result);
    recorder_.write(temperatureCalibrationOutcome(result));

    // Its two reads show the sensor as the read-all does, quietly.
    presentRead(result.before, ReadShow::Quietly);
    // Without a written offset nothing more is shown: no after-read, no error line, no date and no
    // OK.
    if (!result.offsetWritten)
        return;
    if (result.after)
        presentRead(*result.after, ReadShow::Quietly);
    if (result.status == Exchange::Differs)
        log(_("FEHLER beim Abgleich !"));
    // A date read back wins over the one written; the written date is shown only when none was
    // read.
    if (result.dateRead) {
        presentDate(*result.dateRead);
    } else if (result.dateWritten) {
        log(_("Datum geschrieben..."));
        ui->lblDatum->setText(dateLabelText(*result.dateWritten));
    }
    // Logged even after the Differs error line above, because getting here only needs a written
    // offset.
    log(_("Abgleich OK"));
}

void TForm1::presentDate(const CalibrationDate& date)
{
    log(_("lese Datum..."));
    ui->lblDatum->setText(dateLabelText(date));
}

void TForm1::gbTempDblClick()
{
    const ControlLock lock = ControlLock::disabling(ui->lblDatum);
    const DateResult result = session_.readCalibrationDate();
    // On any other outcome the label keeps its old text.
    if (result.status == Exchange::Done)
        presentDate(result.date);
}

void TForm1::bInfoClick()
{
    // Works on the handle as it is: without an adapter every read simply fails.
    clearLog();
    const DeviceInfo info = session_.readDeviceInfo();
    const CalibrationDate& d = info.date;
    // A missing date means the sensor was never temperature-calibrated; otherwise the first
    // calibration date is logged as day.month.year.
    if (dateMissing(d))
        log(_("Nicht Temperaturkalibriert!"));
    else
        log(format(_("Erstmalig Temperaturkalibriert am %d.%02d.%02d"), int(d.day), int(d.month), int(d.year)));
    // Only the counters the read delivered are logged, each with the line format at its own index.
    for (int i = 0; i < kInfoCounterCount; ++i)
        if (const auto& value = info.counters[static_cast<size_t>(i)])
            log(format(_(kInfoCounterLines[i]), int(*value)));
}
