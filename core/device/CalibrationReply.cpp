/*
 * Judges a three-byte calibration reply of value, status and check byte.
 */
#include "core/device/CalibrationReply.h"

CalibrationReply judgeCalibrationReply(const uint8_t* bytes, int count)
{
    CalibrationReply r;
    // Example: {200, 60, 4} fails, as 200 + 60 = 260 is not wrapped; a failed reply keeps
    // TransferError and value 0.
    if (count != kCalibrationReplySize || int(bytes[2]) != int(bytes[0]) + int(bytes[1]))
        return r;
    r.value = bytes[0];
    switch (bytes[1]) {
    case 0:
        r.outcome = CalibrationOutcome::Calibrated;
        break;
    case 1:
        r.outcome = CalibrationOutcome::DifferenceTooSmall;
        break;
    default:
        r.outcome = CalibrationOutcome::Other;
        break;
    }
    return r;
}
