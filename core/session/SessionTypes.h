#pragma once
// What the exchanges of a session take and give back. Every call answers in one vocabulary: an
// Exchange status saying how it ended, and beside it what the sensor gave.
#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/device/CalibrationDate.h"
#include "core/device/DeviceBlock.h"

using ParameterSet = std::array<uint8_t, kParamCount>;
using DeviceDataBlock = std::array<uint8_t, 140>;

// How an exchange with the sensor ended.
enum class Exchange {
    Done,          // the sensor answered as it should
    NoAdapter,     // the adapter could not be opened: nothing went out
    NoAnswer,      // no answer, or one of the wrong length
    WrongAnswer,   // an answer of the right length that fails its check (check byte, checksum, value)
    UnknownAnswer, // an answer this tool does not know (a calibration status, a block answer)
    Refused,       // the sensor understood and said no (difference too small, a block refused again)
    Differs,       // what was read back is not what was written
    Stopped,       // the front end asked to stop before the next exchange
    AdapterFailed, // the adapter reported a failure (a line it could not switch, a read it could not make)
};

struct ReadAllResult {
    Exchange status = Exchange::NoAnswer; // the last attempt's, or Done, or Stopped before an attempt
    int failedAttempts = 0;
    // The first 140 bytes of the receive buffer after the last attempt: the block when one was
    // accepted; otherwise whatever the last reads left there (the echo, a short or bad block).
    DeviceDataBlock block{};
    bool accepted() const { return status == Exchange::Done; }
};

struct VersionResult {
    Exchange status = Exchange::NoAdapter;
    uint8_t firmware = 0;
    uint8_t hardwareId = 0;
    uint8_t managerVersion = 0;
};

struct SendResult {
    // Done: read back as sent. NoAnswer: the last pass could not read the block back. Differs:
    // three passes, each read back otherwise. NoAdapter: nothing could be written. Stopped.
    Exchange status = Exchange::NoAdapter;
    int passes = 0;          // passes that failed (a pass that matched is not counted)
    int passesStarted = 0;   // passes whose frames began to go out
    ParameterSet sent{};
    ParameterSet readBack{};
    int firstDifference = -1; // the first parameter read back otherwise (-1: none compared or none)
    // The read-back of each pass that wrote its frames, in order.
    std::vector<ReadAllResult> verifications;
};

struct CalibrationResult {
    // Done: calibrated (status 0). Refused: difference too small (status 1). UnknownAnswer: any
    // other status. NoAnswer, WrongAnswer: a short reply, or a check byte that is not value + status.
    Exchange status = Exchange::NoAdapter;
    uint8_t value = 0; // the sensor's value, as its reply gave it
};

struct TemperatureCalibrationResult {
    // Done: the offset was written and read back. NoAdapter, or the first read's status: nothing
    // was written. Differs: the offset read back otherwise (or not at all). Stopped: the offset's
    // two bytes and the date's three are each written whole or not at all.
    Exchange status = Exchange::NoAdapter;
    bool offsetWritten = false;
    int16_t offset = 0;
    ReadAllResult before;                        // the read the offset is computed from
    std::optional<ReadAllResult> after;          // the read that checks it
    std::optional<CalibrationDate> dateRead;     // a date was stored already
    std::optional<CalibrationDate> dateWritten;  // this was the first calibration
    // The first date byte gave no valid answer: the date was neither shown nor written.
    bool dateUnreadable = false;
};

// One EEPROM byte: Done with its value, or NoAnswer.
struct EepromByte {
    Exchange status = Exchange::NoAnswer;
    uint8_t value = 0;
};

// The whole EEPROM: Done with its 256 bytes, or NoAnswer (fewer or more came).
struct EepromDump {
    Exchange status = Exchange::NoAnswer;
    std::array<uint8_t, 256> bytes{};
};

// The stored first-calibration date: Done (bytes whose read failed are 0xFF), or NoAdapter.
struct DateResult {
    Exchange status = Exchange::NoAdapter;
    CalibrationDate date;
};

struct DeviceInfo {
    Exchange status = Exchange::Done;            // Stopped: the later reads were not made
    CalibrationDate date;                        // bytes whose read failed are 0xFF
    std::array<std::optional<uint8_t>, kInfoCounterCount> counters{};
};

struct UpdateModeResult {
    // Done: switched (an answer that does not come in time counts too). AdapterFailed: the read of
    // the answer failed. NoAdapter.
    Exchange status = Exchange::NoAdapter;
    std::array<uint8_t, 2> reply{}; // the answer byte read, and the one never read
    // The request went out whole: from then on the sensor may be in update mode, whatever the
    // answer, and only switching it off and on brings it back for sure.
    bool requestSent = false;
};

// Where the firmware update's trace puts a label: the connect byte, its answer, a block, the
// programming answer of a block, the end frame.
enum class BootStep { ConnectSent, ConnectAnswered, BlockSent, BlockAnswered, EndSent };

struct ProgramResult {
    // Done: every block taken (repeatedBlocks tells whether some only after a refusal).
    // NoAnswer with lastBlock -1: the bootloader did not answer its connect byte as expected.
    // NoAnswer or UnknownAnswer at a block: no answer, or neither 0x00 nor 0xFF.
    // Refused: a block was refused more often than it is repeated. Stopped: before lastBlock.
    Exchange status = Exchange::NoAnswer;
    int blocks = 0;              // blocks of the image
    int lastBlock = -1;          // the block the exchange stopped at
    bool repeatedBlocks = false; // a block was refused and sent again
};

// How a firmware update went, step by step as far as it got.
struct UpdateAttempt {
    UpdateModeResult mode;
    QString file;                          // the HEX file chosen; empty: none
    std::optional<ProgramResult> program;  // empty: never programmed (no file, or not a usable one)
};
