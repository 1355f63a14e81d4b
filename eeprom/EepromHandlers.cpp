// The EEPROM window's handlers: write one byte, read a range byte by byte, dump all 256 bytes.
// Results go to the main window's log; the window's own texts stay German.
#include <QPushButton>

#include "app/Format.h"
#include "app/Formmain.h"
#include "app/Services.h"
#include "app/Translate.h"
#include "device/Frame.h"
#include "eeprom/Unit2.h"
#include "params/UpDown.h"
#include "ui_Unit2.h"

namespace {

constexpr int kDumpWaitMs = 250;
constexpr int kEepromBytes = 256;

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
    TForm1* main = mainForm();
    if (!main->ensurePort())
        return;
    ui->bWrite->setEnabled(false);
    const int value = positionOf(ui->udData);
    const int address = positionOf(ui->udAdress);
    main->eepromWrite(static_cast<uint8_t>(address), static_cast<uint8_t>(value));
    ui->bWrite->setEnabled(true);
}

void TForm2::bReadClick()
{
    TForm1* main = mainForm();
    if (!main->ensurePort())
        return;
    ui->bRead->setEnabled(false);
    main->clearLog();
    const int first = positionOf(ui->udAdrStart);
    const int last = positionOf(ui->udAdrEnd);
    for (int address = first; address <= last; ++address) {
        uint8_t value = 0;
        if (main->eepromRead(static_cast<uint8_t>(address), value))
            main->log(byteLine(address, value));
    }
    ui->bRead->setEnabled(true);
}

void TForm2::bReadAllClick()
{
    TForm1* main = mainForm();
    ui->bReadAll->setEnabled(false);
    main->clearLog();
    if (!main->ensurePort()) {
        ui->bReadAll->setEnabled(true);
        return;
    }
    FtHandle h = linkState().handle;
    const auto request = requestFrame(kDumpData, kCmdDump);
    FtWrite(h, request.data(), 3);
    FtRead(h, main->rxBuf.data(), 3); // the echo
    theClock().sleepMs(kDumpWaitMs);
    static_assert(kReceiveBufferSize >= kEepromBytes);
    if (FtRead(h, main->rxBuf.data(), kEepromBytes) == kEepromBytes) {
        for (int address = 0; address < kEepromBytes; ++address)
            main->log(byteLine(address, main->rxBuf[static_cast<size_t>(address)]));
    } else {
        main->logNoAnswer();
    }
    FtPurge(h, kPurgeRx | kPurgeTx);
    ui->bReadAll->setEnabled(true);
}

void TForm2::udAdrStartClick()
{
    ui->udAdrEnd->setPosition(ui->udAdrStart->position());
}
