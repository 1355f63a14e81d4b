// Temperature calibration at the reference temperature, the first-calibration date and the
// device information the sensor keeps in its EEPROM.
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include "app/Format.h"
#include "app/Formmain.h"
#include "app/Services.h"
#include "app/Translate.h"
#include "device/CalibrationDate.h"
#include "device/DeviceBlock.h"
#include "device/ExchangeGuard.h"
#include "device/Frame.h"
#include "ui_Formmain.h"

namespace {

// Each date byte is read on its own, and a failed read replaces only that byte with
// kDateByteMissing, so the date can come back partly filled.
CalibrationDate readCalibrationDate(TForm1& f)
{
    CalibrationDate d;
    if (!f.eepromRead(kAddrCalibrationDay, d.day))
        d.day = kDateByteMissing;
    if (!f.eepromRead(kAddrCalibrationMonth, d.month))
        d.month = kDateByteMissing;
    if (!f.eepromRead(kAddrCalibrationYear, d.year))
        d.year = kDateByteMissing;
    return d;
}

int16_t rawTemperatureOf(const std::array<uint8_t, 256>& block)
{
    // The raw temperature is stored high byte first and read as signed: bytes 0xFF, 0x38 give
    // 0xFF38, which is -200.
    return static_cast<int16_t>(static_cast<uint16_t>((block[kBlockRawTemp] << 8) | block[kBlockRawTemp + 1]));
}

// Steps between locking the window and the final purge; returns early where the exchange stops.
void calibrateAtReferenceTemperature(TForm1& f)
{
    // A first quiet read fetches the block whose raw temperature gives the new offset; without a
    // good read or a port, nothing is written.
    f.quiet = true;
    f.bbReadClick();
    theClock().sleepMs(kEepromWriteGapMs);
    if (!f.readSuccess || !f.ensurePort())
        return;

    const int16_t offset = newTemperatureOffset(rawTemperatureOf(f.rxBuf));
    const uint8_t high = offsetHighByte(offset);
    const uint8_t low = offsetLowByte(offset);
    // The offset goes to the EEPROM high byte first, with the write gap between the two writes.
    f.eepromWrite(kAddrTempOffsetHigh, high);
    theClock().sleepMs(kEepromWriteGapMs);
    f.eepromWrite(kAddrTempOffsetLow, low);

    f.quiet = true;
    f.bbReadClick();
    theClock().sleepMs(kEepromWriteGapMs);
    // A second read checks that both bytes now appear in the block; a mismatch is only logged, and
    // the date step still runs.
    if (!f.readSuccess || f.rxBuf[kBlockTempOffset] != high || f.rxBuf[kBlockTempOffset + 1] != low)
        f.log(_("FEHLER beim Abgleich !"));

    uint8_t day = 0;
    if (f.eepromRead(kAddrCalibrationDay, day)) {
        // A day up to kLastValidDay means a date is already stored, so it is only shown; if the
        // day cannot be read, the date step is skipped.
        if (day <= kLastValidDay) {
            f.gbTempDblClick();
        } else {
            // First calibration of this sensor: its date is written once.
            const CalibrationDate today = dateBytes(services().today());
            f.eepromWrite(kAddrCalibrationDay, today.day);
            theClock().sleepMs(kEepromWriteGapMs);
            f.eepromWrite(kAddrCalibrationMonth, today.month);
            theClock().sleepMs(kEepromWriteGapMs);
            f.eepromWrite(kAddrCalibrationYear, today.year);
            f.log(_("Datum geschrieben..."));
            f.ui->lblDatum->setText(dateLabelText(today));
        }
    }
    f.log(_("Abgleich OK"));
}

} // namespace

void TForm1::bbTempAbgleichClick()
{
    if (!confirmDeviceChange("ACHTUNG:\nReferenztemperaturabgleich ausführen?\n"))
        return;
    // The guard keeps the window locked for the whole run, including early returns, and the purge
    // below runs in every case.
    ExchangeGuard busy(this, ui->bbTempAbgleich);
    log(_("-> Referenztemperaturabgleich wird ausgeführt !"));
    calibrateAtReferenceTemperature(*this);
    FtPurge(linkState().handle, kPurgeRx | kPurgeTx);
}

void TForm1::gbTempDblClick()
{
    if (!ensurePort())
        return;
    // The label stays disabled while its three bytes are read.
    ui->lblDatum->setEnabled(false);
    log(_("lese Datum..."));
    ui->lblDatum->setText(dateLabelText(readCalibrationDate(*this)));
    ui->lblDatum->setEnabled(true);
}

void TForm1::bInfoClick()
{
    // Works on the handle as it is: without an adapter every read simply fails.
    clearLog();
    const CalibrationDate d = readCalibrationDate(*this);
    if (dateMissing(d))
        log(_("Nicht Temperaturkalibriert!"));
    else
        log(format(_("Erstmalig Temperaturkalibriert am %d.%02d.%02d"), int(d.day), int(d.month), int(d.year)));
    // Each counter's line is logged only if its byte could be read; a failed read leaves no line.
    for (const InfoCounter& counter : kInfoCounters) {
        uint8_t value = 0;
        if (eepromRead(counter.address, value))
            log(format(_(counter.line), int(value)));
    }
}
