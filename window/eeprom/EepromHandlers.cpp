// The EEPROM window's handlers: write one byte, read a range byte by byte, dump all 256 bytes.
// Results go to the main window's log; the window's own texts stay German.
#include <QPushButton>

#include "window/app/MessageLog.h"
#include "window/app/Services.h"
#include "core/text/Catalogue.h"
#include "window/eeprom/Unit2.h"
#include "core/record/ServiceRecorder.h"
#include "core/session/Outcomes.h"
#include "core/session/EepromAccess.h"
#include "window/params/UpDown.h"
#include "window/app/ControlLock.h"
#include "ui_Unit2.h"

namespace {

QString byteLine(int address, uint8_t value)
{
    return QString::asprintf("Adr:%d -> 0x%02X (%d)", address, unsigned(value), int(value));
}

// The position after a number typed into the edit was taken over, so it is always in range.
int positionOf(UpDown* ud)
{
    ud->takeTypedText();
    return ud->position();
}

} // namespace

void TForm2::bWriteClick()
{
    // Asked every time: a raw write can break the sensor's settings.
    if (!services().confirm(this, _("ACHTUNG:\nSoll das EEprom an der angegebenen Adresse überschrieben werden?\n")))
        return;
    const auto value = static_cast<uint8_t>(positionOf(ui->udData));
    const auto address = static_cast<uint8_t>(positionOf(ui->udAdress));
    if (!eeprom_.ensureOpen()) {
        recorder_.eepromWrite(address, value, false);
        recorder_.write(eepromWriteOutcome(false));
        return;
    }
    const ControlLock lock = ControlLock::disabling(ui->bWrite);
    eeprom_.eepromWrite(address, value);
    recorder_.eepromWrite(address, value, true);
    recorder_.write(eepromWriteOutcome(true));
}

void TForm2::bReadClick()
{
    if (!eeprom_.ensureOpen())
        return;
    const ControlLock lock = ControlLock::disabling(ui->bRead);
    log_.clearLog();
    const int first = positionOf(ui->udAdrStart);
    const int last = positionOf(ui->udAdrEnd);
    for (int address = first; address <= last; ++address)
        if (const EepromByte read = eeprom_.eepromRead(static_cast<uint8_t>(address)); read.status == Exchange::Done)
            log_.log(byteLine(address, read.value));
}

void TForm2::bReadAllClick()
{
    const ControlLock lock = ControlLock::disabling(ui->bReadAll);
    log_.clearLog();
    if (!eeprom_.ensureOpen())
        return;
    if (const EepromDump dump = eeprom_.eepromDump(); dump.status == Exchange::Done) {
        for (int address = 0; address < int(dump.bytes.size()); ++address)
            log_.log(byteLine(address, dump.bytes[static_cast<size_t>(address)]));
    } else {
        log_.logNoAnswer();
    }
}

void TForm2::udAdrStartClick()
{
    ui->udAdrEnd->setPosition(ui->udAdrStart->position());
}
