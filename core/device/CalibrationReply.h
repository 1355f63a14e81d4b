#pragma once
// The calibration commands that share the 0xFC exchange: selectors, waits, and how a reply is judged.
#include <cstdint>

// Selectors of the calibration command (data byte of the 0xFC frame).
constexpr uint8_t kSelectorReference0 = 0;
constexpr uint8_t kSelectorReference1 = 1;
constexpr uint8_t kSelectorLevelMin = 2;
constexpr uint8_t kSelectorLevelMax = 3;
constexpr uint8_t kSelectorStoreReference = 4;

// The sensor needs this long to calibrate before its reply is read.
constexpr int kCalibrationReplyWaitMs = 400;
// Pause after the purge that ends every calibration command.
constexpr int kCalibrationSettleMs = 250;
constexpr int kCalibrationReplySize = 3;

enum class CalibrationOutcome {
    TransferError,      // short reply or check byte not value + status
    Calibrated,         // status 0
    DifferenceTooSmall, // status 1
    Other,              // any other status: accepted, reported by nothing
};

struct CalibrationReply {
    CalibrationOutcome outcome = CalibrationOutcome::TransferError;
    uint8_t value = 0;
};

// The check byte is compared with value + status as whole numbers, so a sum of 256 or more never passes.
CalibrationReply judgeCalibrationReply(const uint8_t* bytes, int count);
