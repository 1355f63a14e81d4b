// Reading and writing single EEPROM bytes of the sensor, shared by the calibrations and the EEPROM window.
#include "app/Formmain.h"
#include "device/EepromReply.h"
#include "device/Frame.h"

bool TForm1::eepromRead(uint8_t address, uint8_t& value)
{
    FtHandle h = linkState().handle;
    const auto request = requestFrame(address, kCmdEepromRead);
    FtWrite(h, request.data(), 3);
    FtRead(h, rxBuf.data(), 3); // the echo
    theClock().sleepMs(kEepromReadWaitMs);
    const int got = FtRead(h, rxBuf.data(), kEepromReplySize);
    if (!eepromReplyValid(rxBuf.data(), got))
        return false;
    value = rxBuf[0];
    return true;
}

void TForm1::eepromWrite(uint8_t address, uint8_t value)
{
    FtHandle h = linkState().handle;
    // The address is the command code of a write.
    const auto request = requestFrame(value, address);
    FtWrite(h, request.data(), 3);
    FtRead(h, rxBuf.data(), 3); // the echo
}
