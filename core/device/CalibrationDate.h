#pragma once
// The first temperature calibration's date and the counters the sensor keeps in its EEPROM.
#include <QDate>
#include <QString>
#include <cstdint>

// EEPROM addresses of the date: day 1..31 (0xFF = never calibrated), month, year - 2000.
constexpr uint8_t kAddrCalibrationDay = 0xF0;
constexpr uint8_t kAddrCalibrationMonth = 0xF1;
constexpr uint8_t kAddrCalibrationYear = 0xF2;
// A day byte above this means no date has been stored yet.
constexpr uint8_t kLastValidDay = 31;
// A date byte whose read failed counts as this.
constexpr uint8_t kDateByteMissing = 0xFF;

// Wait between two writes of the temperature calibration.
constexpr int kEepromWriteGapMs = 250;

struct CalibrationDate {
    uint8_t day = kDateByteMissing;
    uint8_t month = kDateByteMissing;
    uint8_t year = kDateByteMissing;
};

// True when any byte is 0xFF.
bool dateMissing(const CalibrationDate& d);
// The bytes stored for a calendar date; the year as (year + 48) mod 256, i.e. year - 2000 for 2000..2255.
CalibrationDate dateBytes(const QDate& date);
// lblDatum: "6.12.26", no leading zeros; "??.??.??" when a byte is missing.
QString dateLabelText(const CalibrationDate& d);

// The counters the sensor keeps in its EEPROM, in the order the device information lists them:
// temperature calibrations, updates, teaches that succeeded, failed, set the maximum, the minimum.
constexpr int kInfoCounterCount = 6;
extern const uint8_t kInfoCounterAddresses[kInfoCounterCount];
