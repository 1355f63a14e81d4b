// Teach and reference calibrations, the reference curve into the sensor, the temperature
// calibration with its date, and the device information the sensor keeps in its EEPROM.
#include "core/device/CalibrationReply.h"
#include "core/device/EepromReply.h"
#include "core/device/Frame.h"
#include "core/session/Session.h"

CalibrationResult Session::calibrate(uint8_t selector)
{
    CalibrationResult result;
    if (!ensureOpen())
        return result;
    // The status stays at its default when the adapter cannot be opened; otherwise one reply is
    // read after the fixed wait.
    request(selector, kCmdCalibrate);
    theClock().sleepMs(kCalibrationReplyWaitMs);
    const int got = FtRead(handle_, rx_.data(), kCalibrationReplySize);
    const CalibrationReply reply = judgeCalibrationReply(rx_.data(), got);
    result.value = reply.value;
    switch (reply.outcome) {
    case CalibrationOutcome::Calibrated: result.status = Exchange::Done; break;
    case CalibrationOutcome::DifferenceTooSmall: result.status = Exchange::Refused; break;
    case CalibrationOutcome::Other: result.status = Exchange::UnknownAnswer; break;
    case CalibrationOutcome::TransferError:
        // A transfer error counts as a wrong answer when the reply was full size, and as no answer
        // when fewer bytes came.
        result.status = got == kCalibrationReplySize ? Exchange::WrongAnswer : Exchange::NoAnswer;
        break;
    }
    return result;
}

void Session::settleAfterCalibration()
{
    // Drops whatever is queued, then gives the sensor the settle time before the next command.
    purge(handle_);
    theClock().sleepMs(kCalibrationSettleMs);
}

Exchange Session::storeReferenceCurve()
{
    Exchange status = Exchange::NoAdapter;
    // The settle wait runs even when the adapter could not be opened; the status is Done as soon
    // as the request goes out, since no answer is judged.
    if (ensureOpen()) {
        // The sensor confirms nothing: only the echo comes back.
        request(kSelectorStoreReference, kCmdCalibrate);
        status = Exchange::Done;
    }
    settleAfterCalibration();
    return status;
}

bool Session::readEepromByte(uint8_t address, uint8_t& value)
{
    request(address, kCmdEepromRead);
    theClock().sleepMs(kEepromReadWaitMs);
    const int got = FtRead(handle_, rx_.data(), kEepromReplySize);
    // On a reply that eepromReplyValid rejects, value is left untouched and false is returned.
    if (!eepromReplyValid(rx_.data(), got))
        return false;
    value = rx_[0];
    return true;
}

EepromByte Session::eepromRead(uint8_t address)
{
    EepromByte result;
    // The status stays at its default unless the byte came back valid.
    if (readEepromByte(address, result.value))
        result.status = Exchange::Done;
    return result;
}

void Session::eepromWrite(uint8_t address, uint8_t value)
{
    // The address is the command code of a write.
    request(value, address);
}

EepromDump Session::eepromDump()
{
    constexpr int kDumpWaitMs = 250;
    constexpr int kEepromBytes = 256;
    // A byte that follows the 256th arrives within this at 2400 baud (a byte takes 4.2 ms).
    constexpr int kTrailingByteWaitMs = 10;
    request(kDumpData, kCmdDump);
    theClock().sleepMs(kDumpWaitMs);
    EepromDump dump;
    // Exactly 256 bytes must arrive in the read; then any byte still queued after the trailing
    // wait, or a failed queue query, leaves the dump without Done and without bytes.
    if (FtRead(handle_, rx_.data(), kEepromBytes) == kEepromBytes) {
        // An answer longer than the EEPROM is not the EEPROM: its bytes cannot be placed.
        theClock().sleepMs(kTrailingByteWaitMs);
        uint32_t more = 0;
        if (FtQueuedBytes(handle_, more) == kFtDone && more == 0) {
            dump.status = Exchange::Done;
            dump.bytes = rx_;
        }
    }
    // The adapter is purged whatever the outcome, so leftovers of a partial or overlong answer do
    // not reach the next exchange.
    purge(handle_);
    return dump;
}

CalibrationDate Session::readDate()
{
    CalibrationDate d;
    // Each byte that cannot be read is marked kDateByteMissing, so a partly read date keeps the
    // bytes that did arrive.
    if (!readEepromByte(kAddrCalibrationDay, d.day))
        d.day = kDateByteMissing;
    if (!readEepromByte(kAddrCalibrationMonth, d.month))
        d.month = kDateByteMissing;
    if (!readEepromByte(kAddrCalibrationYear, d.year))
        d.year = kDateByteMissing;
    return d;
}

DateResult Session::readCalibrationDate()
{
    DateResult result;
    if (!ensureOpen())
        return result;
    // Done once the adapter is open, whatever the three reads gave; missing bytes show only as
    // marks in the date.
    result.status = Exchange::Done;
    result.date = readDate();
    return result;
}

DeviceInfo Session::readDeviceInfo()
{
    DeviceInfo info;
    // Pointers into info.date let the loop fill the three date bytes by index, in step with
    // dateAddresses.
    uint8_t* const date[] = {&info.date.day, &info.date.month, &info.date.year};
    const uint8_t dateAddresses[] = {kAddrCalibrationDay, kAddrCalibrationMonth, kAddrCalibrationYear};
    // Nine reads, one after the other: the date's three bytes, then the counters.
    for (int i = 0; i < 3 + kInfoCounterCount; ++i) {
        // The stop is checked before each read, so a stopped run keeps the bytes read so far and
        // leaves the rest at their defaults.
        if (stopRequested()) {
            info.status = Exchange::Stopped;
            break;
        }
        uint8_t value = 0;
        if (i < 3) {
            if (readEepromByte(dateAddresses[i], value))
                *date[i] = value;
        } else if (readEepromByte(kInfoCounterAddresses[i - 3], value)) {
            info.counters[static_cast<size_t>(i - 3)] = value;
        }
    }
    return info;
}

TemperatureCalibrationResult Session::calibrateTemperature(const QDate& today, bool originalValues)
{
    TemperatureCalibrationResult result;
    // The first read is kept in the result even when it fails; the write gap after it is slept
    // before it is judged.
    result.before = readAll(originalValues);
    theClock().sleepMs(kEepromWriteGapMs);
    // Every exit goes through finish, which sets the status and purges the adapter.
    const auto finish = [this, &result](Exchange status) {
        result.status = status;
        purge(handle_);
        return result;
    };
    // A rejected first read passes its own status on, and nothing has been written.
    if (!result.before.accepted())
        return finish(result.before.status);
    if (stopRequested())
        return finish(Exchange::Stopped);
    if (!ensureOpen())
        return finish(Exchange::NoAdapter);

    // The offset that makes the current raw reading show 22 °C.
    const DeviceDataBlock& before = result.before.block;
    // The raw temperature is two bytes, high byte first, taken as signed; for example, 0xFF then
    // 0xFE gives -2.
    const auto raw = static_cast<int16_t>(static_cast<uint16_t>((before[kBlockRawTemp] << 8) | before[kBlockRawTemp + 1]));
    result.offset = newTemperatureOffset(raw);
    const uint8_t high = offsetHighByte(result.offset);
    const uint8_t low = offsetLowByte(result.offset);
    // High byte, then low byte, with the write gap between; offsetWritten is set after both,
    // although the sensor confirms neither.
    eepromWrite(kAddrTempOffsetHigh, high);
    theClock().sleepMs(kEepromWriteGapMs);
    eepromWrite(kAddrTempOffsetLow, low);
    result.offsetWritten = true;
    // A stop here still reports offsetWritten, so the record can show the after value.
    if (stopRequested())
        return finish(Exchange::Stopped);

    result.after = readAll(originalValues);
    theClock().sleepMs(kEepromWriteGapMs);
    const ReadAllResult& after = *result.after;
    // This is Done only when the second read was accepted and its offset bytes equal the two
    // written.
    const bool matches = after.accepted() && after.block[kBlockTempOffset] == high && after.block[kBlockTempOffset + 1] == low;
    if (after.status == Exchange::Stopped || stopRequested())
        return finish(Exchange::Stopped);

    uint8_t day = 0;
    // An unreadable day skips the date step; a day up to kLastValidDay means a date exists and all
    // three bytes are read; any larger day is taken as never set.
    if (!readEepromByte(kAddrCalibrationDay, day)) {
        result.dateUnreadable = true;
    } else if (day <= kLastValidDay) {
        result.dateRead = readDate();
    } else {
        // First calibration of this sensor: its date is written once.
        const CalibrationDate date = dateBytes(today);
        eepromWrite(kAddrCalibrationDay, date.day);
        theClock().sleepMs(kEepromWriteGapMs);
        eepromWrite(kAddrCalibrationMonth, date.month);
        theClock().sleepMs(kEepromWriteGapMs);
        eepromWrite(kAddrCalibrationYear, date.year);
        result.dateWritten = date;
    }
    // The date step does not affect the status: only whether the second read showed the written
    // offset decides it.
    return finish(matches ? Exchange::Done : Exchange::Differs);
}
