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
#include "core/device/CalibrationTexts.h"
#include "core/session/Outcomes.h"
#include "window/device/ExchangeGuard.h"
#include "ui_Formmain.h"

void TForm1::bbTempAbgleichClick()
{
    if (!confirmDeviceChange("ACHTUNG:\nReferenztemperaturabgleich ausführen?\n"))
        return;
    ExchangeGuard busy(this, ui->bbTempAbgleich);
    log(_("-> Referenztemperaturabgleich wird ausgeführt !"));
    const TemperatureCalibrationResult result =
        session_.calibrateTemperature(services().today(), ui->cbOriginal->isChecked());
    recorder_.temperatureCalibration(result);
    recorder_.write(temperatureCalibrationOutcome(result));
    if (result.done)
        log(_("Abgleich OK"));
}

void TForm1::temperatureOffsetChecked(bool matches)
{
    if (!matches)
        log(_("FEHLER beim Abgleich !"));
}

void TForm1::calibrationDateReading()
{
    ui->lblDatum->setEnabled(false);
    log(_("lese Datum..."));
}

void TForm1::calibrationDateRead(const CalibrationDate& date)
{
    ui->lblDatum->setText(dateLabelText(date));
    ui->lblDatum->setEnabled(true);
}

void TForm1::calibrationDateWritten(const CalibrationDate& date)
{
    log(_("Datum geschrieben..."));
    ui->lblDatum->setText(dateLabelText(date));
}

void TForm1::gbTempDblClick() { session_.readCalibrationDate(); }

void TForm1::bInfoClick()
{
    // Works on the handle as it is: without an adapter every read simply fails.
    clearLog();
    const DeviceInfo info = session_.readDeviceInfo();
    const CalibrationDate& d = info.date;
    if (dateMissing(d))
        log(_("Nicht Temperaturkalibriert!"));
    else
        log(format(_("Erstmalig Temperaturkalibriert am %d.%02d.%02d"), int(d.day), int(d.month), int(d.year)));
    for (int i = 0; i < kInfoCounterCount; ++i)
        if (const auto& value = info.counters[static_cast<size_t>(i)])
            log(format(_(kInfoCounterLines[i]), int(*value)));
}
