#pragma once
// What the exchanges of a session take and give back.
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
    // The first 140 bytes of the receive buffer after the last attempt: the block when one was
    // accepted; otherwise whatever the last reads left there (the echo, a short or bad block).
    DeviceDataBlock block{};
};

enum class ConnectResult {
    NoAdapter,      // the adapter could not be opened: nothing was done
    Connected,      // the sensor answered the handshake in configuration mode
    NotConnected,   // no answer, or a wrong one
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
    } status = Status::NoAdapter;
    int passes = 0;
    ParameterSet sent{};
    ParameterSet readBack{};
};

struct CalibrationResult {
    bool adapter = false;        // false: the adapter could not be opened, nothing was sent
    CalibrationReply reply;
    std::optional<ReadAllResult> refresh; // the read-all after a good calibration
};

struct TemperatureCalibrationResult {
    // False when the first read-all failed or the adapter could not be opened: nothing was written.
    bool done = false;
    bool offsetMatches = false;
    int16_t offset = 0;
    std::optional<CalibrationDate> dateRead;     // a date was stored already
    std::optional<CalibrationDate> dateWritten;  // this was the first calibration
};

struct DeviceInfo {
    CalibrationDate date;                        // bytes whose read failed are 0xFF
    std::array<std::optional<uint8_t>, kInfoCounterCount> counters{};
};

struct UpdateModeResult {
    enum class Status { NoAdapter, Failed, Switched } status = Status::NoAdapter;
    std::array<uint8_t, 2> reply{}; // the answer byte read, and the one never read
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
