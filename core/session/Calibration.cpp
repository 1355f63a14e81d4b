// Teach and reference calibrations, the reference curve into the sensor, the temperature
// calibration with its date, and the device information the sensor keeps in its EEPROM.
#include "core/device/EepromReply.h"
#include "core/device/Frame.h"
#include "core/session/Session.h"

CalibrationResult Session::calibrate(uint8_t selector, bool originalValues)
{
    CalibrationResult result;
    result.adapter = ensureOpen();
    if (result.adapter) {
        FtHandle h = handle_;
        const auto request = requestFrame(selector, kCmdCalibrate);
        FtWrite(h, request.data(), 3);
        FtRead(h, rx_.data(), 3); // the echo
        theClock().sleepMs(kCalibrationReplyWaitMs);
        const int got = FtRead(h, rx_.data(), kCalibrationReplySize);
        result.reply = judgeCalibrationReply(rx_.data(), got);
        events().calibrationJudged(result.reply);
        // The sensor's new values, read while the command still holds the sensor.
        if (result.reply.outcome == CalibrationOutcome::Calibrated) {
            if (stopRequested())
                result.stopped = true;
            else
                result.refresh = readAll(originalValues, ReadPurpose::Refresh);
        }
    }
    purge(handle_);
    theClock().sleepMs(kCalibrationSettleMs);
    return result;
}

bool Session::storeReferenceCurve()
{
    const bool adapter = ensureOpen();
    if (adapter) {
        const auto request = requestFrame(kSelectorStoreReference, kCmdCalibrate);
        FtWrite(handle_, request.data(), 3);
        // The sensor confirms nothing: only the echo comes back.
        FtRead(handle_, rx_.data(), 3);
    }
    purge(handle_);
    theClock().sleepMs(kCalibrationSettleMs);
    return adapter;
}

bool Session::readEepromByte(uint8_t address, uint8_t& value)
{
    FtHandle h = handle_;
    const auto request = requestFrame(address, kCmdEepromRead);
    FtWrite(h, request.data(), 3);
    FtRead(h, rx_.data(), 3); // the echo
    theClock().sleepMs(kEepromReadWaitMs);
    const int got = FtRead(h, rx_.data(), kEepromReplySize);
    if (!eepromReplyValid(rx_.data(), got))
        return false;
    value = rx_[0];
    return true;
}

std::optional<uint8_t> Session::eepromRead(uint8_t address)
{
    uint8_t value = 0;
    if (!readEepromByte(address, value))
        return std::nullopt;
    return value;
}

void Session::eepromWrite(uint8_t address, uint8_t value)
{
    // The address is the command code of a write.
    const auto request = requestFrame(value, address);
    FtWrite(handle_, request.data(), 3);
    FtRead(handle_, rx_.data(), 3); // the echo
}

std::optional<std::array<uint8_t, 256>> Session::eepromDump()
{
    constexpr int kDumpWaitMs = 250;
    constexpr int kEepromBytes = 256;
    // A byte that follows the 256th arrives within this at 2400 baud (a byte takes 4.2 ms).
    constexpr int kTrailingByteWaitMs = 10;
    FtHandle h = handle_;
    const auto request = requestFrame(kDumpData, kCmdDump);
    FtWrite(h, request.data(), 3);
    FtRead(h, rx_.data(), 3); // the echo
    theClock().sleepMs(kDumpWaitMs);
    std::optional<std::array<uint8_t, 256>> dump;
    if (FtRead(h, rx_.data(), kEepromBytes) == kEepromBytes) {
        // An answer longer than the EEPROM is not the EEPROM: its bytes cannot be placed.
        theClock().sleepMs(kTrailingByteWaitMs);
        uint32_t more = 0;
        if (FtQueuedBytes(h, more) == 0 && more == 0)
            dump = rx_;
    }
    purge(h);
    return dump;
}

CalibrationDate Session::readDate()
{
    CalibrationDate d;
    if (!readEepromByte(kAddrCalibrationDay, d.day))
        d.day = kDateByteMissing;
    if (!readEepromByte(kAddrCalibrationMonth, d.month))
        d.month = kDateByteMissing;
    if (!readEepromByte(kAddrCalibrationYear, d.year))
        d.year = kDateByteMissing;
    return d;
}

std::optional<CalibrationDate> Session::readCalibrationDate()
{
    if (!ensureOpen())
        return std::nullopt;
    events().calibrationDateReading();
    const CalibrationDate d = readDate();
    events().calibrationDateRead(d);
    return d;
}

DeviceInfo Session::readDeviceInfo()
{
    DeviceInfo info;
    uint8_t* const date[] = {&info.date.day, &info.date.month, &info.date.year};
    const uint8_t dateAddresses[] = {kAddrCalibrationDay, kAddrCalibrationMonth, kAddrCalibrationYear};
    // Nine reads, one after the other: the date's three bytes, then the counters.
    for (int i = 0; i < 3 + kInfoCounterCount; ++i) {
        if (stopRequested()) {
            info.stopped = true;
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
    const ReadAllResult before = readAll(originalValues, ReadPurpose::Refresh);
    theClock().sleepMs(kEepromWriteGapMs);
    result.stopped = before.stopped || (before.accepted && stopRequested());
    if (before.accepted && !result.stopped && ensureOpen()) {
        // The offset that makes the current raw reading show 22 °C.
        const auto raw = static_cast<int16_t>(
            static_cast<uint16_t>((before.block[kBlockRawTemp] << 8) | before.block[kBlockRawTemp + 1]));
        result.offset = newTemperatureOffset(raw);
        const uint8_t high = offsetHighByte(result.offset);
        const uint8_t low = offsetLowByte(result.offset);
        eepromWrite(kAddrTempOffsetHigh, high);
        theClock().sleepMs(kEepromWriteGapMs);
        eepromWrite(kAddrTempOffsetLow, low);
        result.done = true;
        if (stopRequested()) {
            result.stopped = true;
            purge(handle_);
            return result;
        }

        const ReadAllResult after = readAll(originalValues, ReadPurpose::Refresh);
        theClock().sleepMs(kEepromWriteGapMs);
        result.offsetMatches = after.accepted && after.block[kBlockTempOffset] == high &&
                               after.block[kBlockTempOffset + 1] == low;
        events().temperatureOffsetChecked(result.offsetMatches);
        if (after.stopped || stopRequested()) {
            result.stopped = true;
            purge(handle_);
            return result;
        }

        uint8_t day = 0;
        if (!readEepromByte(kAddrCalibrationDay, day)) {
            result.dateUnreadable = true;
        } else if (day <= kLastValidDay) {
            result.dateRead = readCalibrationDate();
        } else {
            // First calibration of this sensor: its date is written once.
            const CalibrationDate date = dateBytes(today);
            eepromWrite(kAddrCalibrationDay, date.day);
            theClock().sleepMs(kEepromWriteGapMs);
            eepromWrite(kAddrCalibrationMonth, date.month);
            theClock().sleepMs(kEepromWriteGapMs);
            eepromWrite(kAddrCalibrationYear, date.year);
            result.dateWritten = date;
            events().calibrationDateWritten(date);
        }
    }
    purge(handle_);
    return result;
}
