#pragma once
// What the exchanges of a session take and give back.
#include <QString>
#include <array>
#include <cstdint>
#include <optional>

#include "core/device/CalibrationDate.h"
#include "core/device/CalibrationReply.h"
#include "core/device/DeviceBlock.h"

using ParameterSet = std::array<uint8_t, kParamCount>;
using DeviceDataBlock = std::array<uint8_t, 140>;

// Why a read-all runs: asked for by the front end, the read-back of sent settings, or the refresh
// a calibration ends with.
enum class ReadPurpose { Requested, Verification, Refresh };

struct ReadAllResult {
    bool accepted = false;
    int failedAttempts = 0;
    bool stopped = false; // the front end asked to stop before another attempt
    // The first 140 bytes of the receive buffer after the last attempt: the block when one was
    // accepted; otherwise whatever the last reads left there (the echo, a short or bad block).
    DeviceDataBlock block{};
};

enum class ConnectResult {
    NoAdapter,      // the adapter could not be opened: nothing was done
    Connected,      // the sensor answered the handshake in configuration mode
    NotConnected,   // no answer, or a wrong one
};

enum class DisconnectResult {
    NoAdapter,      // the adapter could not be opened: nothing was done
    Released,       // every line change of the sequence went out: the sensor is in operating mode
    LinesFailed,    // the adapter failed to drive a line: the sensor may still be in configuration mode
};

struct VersionResult {
    enum class Status { NoAdapter, Ok, BadCheck, NoAnswer } status = Status::NoAdapter;
    uint8_t firmware = 0;
    uint8_t hardwareId = 0;
    uint8_t managerVersion = 0;
};

struct SendResult {
    enum class Status {
        Transmitted,     // the block read back matched what was sent
        ReadBackFailed,  // the last pass could not read the block back
        Mismatch,        // three passes, each read back with a difference
        NoAdapter,       // nothing could be written
        Stopped,         // the front end asked to stop before the next frame
    } status = Status::NoAdapter;
    int passes = 0;          // passes that failed (a pass that matched is not counted)
    int passesStarted = 0;   // passes whose frames began to go out
    ParameterSet sent{};
    ParameterSet readBack{};
    int firstDifference = -1; // the first parameter read back otherwise (-1: none compared or none)
};

struct CalibrationResult {
    bool adapter = false;        // false: the adapter could not be opened, nothing was sent
    CalibrationReply reply;
    std::optional<ReadAllResult> refresh; // the read-all after a good calibration
    bool stopped = false;        // the front end asked to stop before the read-all after it
};

struct TemperatureCalibrationResult {
    // False when the first read-all failed or the adapter could not be opened: nothing was written.
    bool done = false;
    bool offsetMatches = false;
    int16_t offset = 0;
    std::optional<CalibrationDate> dateRead;     // a date was stored already
    std::optional<CalibrationDate> dateWritten;  // this was the first calibration
    // The first date byte gave no valid answer: the date was neither shown nor written.
    bool dateUnreadable = false;
    // The front end asked to stop; the offset's two bytes and the date's three are each written
    // whole or not at all.
    bool stopped = false;
};

struct DeviceInfo {
    CalibrationDate date;                        // bytes whose read failed are 0xFF
    std::array<std::optional<uint8_t>, kInfoCounterCount> counters{};
    bool stopped = false;                        // the front end asked to stop: later reads not made
};

struct UpdateModeResult {
    enum class Status { NoAdapter, Failed, Switched } status = Status::NoAdapter;
    std::array<uint8_t, 2> reply{}; // the answer byte read, and the one never read
    // The request went out whole: from then on the sensor may be in update mode, whatever the
    // answer, and only switching it off and on brings it back for sure.
    bool requestSent = false;
};

// Where the firmware update's trace puts a label: the connect byte, its answer, a block, the
// programming answer of a block, the end frame.
enum class BootStep { ConnectSent, ConnectAnswered, BlockSent, BlockAnswered, EndSent };

struct ProgramResult {
    enum class Status {
        Programmed,          // every block taken
        ProgrammedWithRefusals, // every block taken in the end, some only after repeats
        NoConnectAnswer,     // the bootloader did not answer its connect byte as expected
        UnknownBlockAnswer,  // a block was answered neither 0x00 nor 0xFF (or not at all)
        BlockKeptRefused,    // a block was refused more often than it is repeated
        Stopped,             // the front end asked to stop before lastBlock was sent
    } status = Status::NoConnectAnswer;
    int blocks = 0;          // blocks of the image
    int lastBlock = -1;      // the block the exchange stopped at
};

// How a firmware update went, step by step as far as it got.
struct UpdateAttempt {
    UpdateModeResult mode;
    QString file;                          // the HEX file chosen; empty: none
    std::optional<ProgramResult> program;  // empty: never programmed (no file, or not a usable one)
};
