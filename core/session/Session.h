#pragma once
// One adapter and the sensor behind it. A session holds the adapter's handle (opened on demand,
// closed on one path) and performs every exchange with the sensor as a whole: it writes the
// frames, reads echoes and answers, makes the waits and judges the replies. It reports through
// its results and its observer; it never touches a window and never writes log text.
//
// A session belongs to one thread at a time. Several sessions may run at once, one per adapter:
// what they share is the adapter list (enumeration and opening are serialised by the adapter
// layer), the program's clock (the real clock keeps no state a wait could disturb) and the
// catalogue (read-only once set up).
#include <QDate>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/clock/Clock.h"
#include "core/link/Ft.h"
#include "core/session/EepromAccess.h"
#include "core/session/SessionObserver.h"
#include "core/session/SessionTypes.h"

struct FirmwareImage;

class Session : public EepromAccess {
public:
    // A read-all tries this often before it gives up; a send writes and reads back at most this
    // many passes.
    static constexpr int kReadAttempts = 3;
    static constexpr int kSendPasses = 3;

    explicit Session(uint32_t portId = 1);
    ~Session() override;
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Where events go (not owned); nullptr: nowhere.
    void setObserver(SessionObserver* observer);
    // Asked before each further exchange of a call that makes several (read attempts, parameter
    // frames, EEPROM reads, the steps of a calibration); when it says yes, the call ends there and
    // its result says it was stopped. Unset: nothing stops.
    void setStopCheck(std::function<bool()> stopRequested);

    // The adapter this session works on. Choosing another one closes the open adapter. Adapters
    // that share a port ID are told apart by their occurrence in the list (0: the first).
    uint32_t portId() const { return target_.portId; }
    void selectAdapter(uint32_t portId, int occurrence = 0);
    // Keeps the adapter open or closed as it is (a stored port ID taken over at start-up).
    void setPortId(uint32_t portId) { target_.portId = portId; }
    // How many accepted adapters an open looks through (the window's 20 unless set).
    void setOpenCapacity(int capacity) { target_.capacity = capacity; }

    bool isOpen() const { return handle_ != nullptr; }
    // What the adapter told about itself when it was last opened (empty before).
    const AdapterInfo& adapterInfo() const { return adapter_; }
    // Opens the adapter at 2400 baud unless it is open; the observer hears of every attempt.
    bool ensureOpen() override;
    // Lets the adapter go (drains its transmit queue first); nothing when it is closed.
    void close();

    // Every echo and answer lands here, the last block of a read-all included.
    const std::array<uint8_t, 256>& receiveBuffer() const { return rx_; }

    // CBUS line sequences: configuration mode with the handshake (Done, NoAdapter, or NoAnswer /
    // WrongAnswer to the handshake), and operating mode without a byte (Done, NoAdapter, or
    // AdapterFailed when a line could not be switched: the sensor may still be in configuration mode).
    Exchange connect();
    Exchange disconnect();

    // The read-all cycle: up to three attempts, each purged.
    ReadAllResult readAll(bool originalValues);

    // Writes the twelve parameters, waits, reads them back and compares; up to three passes.
    // parameters is asked at the start of every pass; hardwareId decides the comparison.
    SendResult sendSettings(const std::function<ParameterSet()>& parameters, int hardwareId,
                            bool originalValues);

    VersionResult readVersion();

    // Teach or reference calibration (selector 0..3): the command and its judged reply. A good one
    // is followed by a read-all; every one ends with settleAfterCalibration().
    CalibrationResult calibrate(uint8_t selector);
    // Purges the adapter and gives the sensor its pause after a calibration command.
    void settleAfterCalibration();
    // Stores the current curve as the sensor's reference curve (Done, or NoAdapter); settles after.
    Exchange storeReferenceCurve();
    // New temperature offset at the reference temperature, and the first-calibration date; the two
    // read-alls it makes are in its result.
    TemperatureCalibrationResult calibrateTemperature(const QDate& today, bool originalValues);
    // The first-calibration date as stored (opens the adapter on demand; NoAdapter when it cannot).
    DateResult readCalibrationDate();
    // Date and device counters, on the handle as it is.
    DeviceInfo readDeviceInfo();

    // Single EEPROM bytes and the whole EEPROM, on the handle as it is. A dump counts only when
    // exactly 256 bytes come: one byte more is as wrong as one byte less.
    EepromByte eepromRead(uint8_t address) override;
    void eepromWrite(uint8_t address, uint8_t value) override;
    EepromDump eepromDump() override;

    // Firmware update: switch the sensor into update mode (the adapter is closed afterwards),
    // program an image on an adapter handle of its own, and take the adapter again afterwards.
    // stopRequested is asked before every block; when it says yes the exchange ends there
    // (Stopped), without the end frame.
    UpdateModeResult enterUpdateMode();
    ProgramResult programImage(const FirmwareImage& image, const std::function<bool()>& stopRequested = {});
    void reopenAfterUpdate();

private:
    SessionObserver& events() const;
    bool stopRequested() const;
    // A request frame and its echo. The echo is not judged: the sensor's answer, read afterwards,
    // tells whether it understood. True when the adapter took the whole frame (only the update-mode
    // request asks, to know whether the sensor may have left its firmware).
    bool request(uint8_t data, uint8_t code);
    bool request(const std::array<uint8_t, 3>& frame);
    bool readEepromByte(uint8_t address, uint8_t& value);
    CalibrationDate readDate();
    void purge(FtHandle handle);
    ProgramResult runBootloader(FtHandle handle, const FirmwareImage& image,
                                const std::function<bool()>& stopRequested);

    OpenTarget target_;
    FtHandle handle_ = nullptr;
    AdapterInfo adapter_;
    SessionObserver* observer_ = nullptr;
    std::function<bool()> stopRequested_;
    std::array<uint8_t, 256> rx_{};
};
