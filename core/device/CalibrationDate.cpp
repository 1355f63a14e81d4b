/*
 * Converts calibration dates between calendar dates and the three EEPROM bytes, and formats them
 * for display.
 */
#include "core/device/CalibrationDate.h"

const uint8_t kInfoCounterAddresses[kInfoCounterCount] = {0xFE, 0xFF, 0xFC, 0xFD, 0xFB, 0xFA};

bool dateMissing(const CalibrationDate& d)
{
    return d.day == kDateByteMissing || d.month == kDateByteMissing || d.year == kDateByteMissing;
}

CalibrationDate dateBytes(const QDate& date)
{
    CalibrationDate d;
    d.day = static_cast<uint8_t>(date.day());
    d.month = static_cast<uint8_t>(date.month());
    // Example: 2026 + 48 = 2074, and 2074 & 0xFF = 26.
    d.year = static_cast<uint8_t>((date.year() + 48) & 0xFF);
    return d;
}

QString dateLabelText(const CalibrationDate& d)
{
    if (dateMissing(d))
        return QStringLiteral("??.??.??");
    // Plain arg gives no leading zeros: 6, 12, 26 shows as "6.12.26".
    return QStringLiteral("%1.%2.%3").arg(d.day).arg(d.month).arg(d.year);
}
