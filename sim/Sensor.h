#pragma once
// The simulated sensor: its side of the serial line and of CBUS lines 2 and 3. It sees only what
// reaches it over the wire; the echo of the tool's bytes is the line's business, not the sensor's.
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <utility>
#include <vector>

namespace sim {

// Bytes the sensor puts on the line, delayMs after the frame that caused them was complete.
struct Reply {
    std::vector<uint8_t> bytes;
    int delayMs = 0;
};

enum class Mode {
    Operating,      // does its sensing job, answers nothing
    Configuration,  // answers request frames
    Update,         // update mode: the bootloader waits for its connect byte
    Bootloader,     // connected bootloader: takes block frames until EE EE
};

enum class Fault {
    NoAnswer,             // answers nothing at all
    WrongHandshake,       // answers the connect handshake with 0x00 instead of 0xE7
    ShortBlock,           // device data block one byte short (139 bytes)
    BadBlockChecksum,     // device data block with a wrong checksum byte
    FirstReadAllFails,    // the next block only has a wrong checksum; cleared once used
    UnequalEepromAnswer,  // EEPROM reads answer two different bytes
    ShortDump,            // the EEPROM dump is 255 bytes
    LongDump,             // the EEPROM dump is 258 bytes
    ShortCalibration,     // calibration replies are 2 bytes
    BadCalibrationCheck,  // calibration check byte is value + status + 1
    BootConnectWrong,     // bootloader answers its connect byte with A3 00
    BadVersionCheck,      // version reply with its check byte one too high
    ShortVersionReply,    // version reply without its check byte (3 bytes)
};

class Sensor {
public:
    static constexpr int kEepromSize = 256;
    static constexpr int kFlashSize = 8192;
    static constexpr int kBlockSize = 140;
    static constexpr int kFlashBlockBytes = 64;
    // A shorter low pulse on line 2 is taken for a glitch, not a restart.
    static constexpr int kRestartPulseMinMs = 100;
    // Answer delays of the sensor, each within the wait the tool makes before reading.
    static constexpr int kCalibrationDelayMs = 200;
    static constexpr int kEepromReadDelayMs = 20;
    // Bytes further apart than this start a new request frame.
    static constexpr int kFrameGapMs = 200;

    explicit Sensor(uint32_t seed = 1);

    // One byte arriving from the tool; returns what the sensor answers to it (usually nothing).
    std::vector<Reply> receive(uint8_t byte, int64_t nowMs);
    // CBUS line levels as the adapter drives them (low nibble, bit k = line k).
    void setCbus(uint8_t levels, int64_t nowMs);
    // Power off and on again: back to operating mode, the frame buffers cleared.
    void powerCycle();

    // The world around the sensor.
    void setForkCovered(bool covered) { covered_ = covered; }
    bool forkCovered() const { return covered_; }
    void setRawTemperature(uint16_t raw) { rawTemperature_ = raw; }
    uint16_t rawTemperature() const { return rawTemperature_; }
    void setIdentification(uint8_t firmware, uint8_t hardwareId, uint8_t managerVersion);
    uint8_t firmwareVersion() const { return firmware_; }
    uint8_t hardwareId() const { return hardwareId_; }
    uint8_t managerVersion() const { return manager_; }
    void setSeed(uint32_t seed) { rng_ = seed ? seed : 1; }

    // Fault injection.
    void setFault(Fault fault, bool on = true);
    bool hasFault(Fault fault) const { return faults_.count(fault) != 0; }
    void clearFaults();
    // Every later answer comes this much later than usual (an answer after the read time-out).
    void setExtraDelayMs(int ms) { extraDelayMs_ = ms; }
    // The next `times` blocks that follow parameter writes report parameter `index` as `value`
    // (times < 0: every such block).
    void setReadBackDiffers(int index, uint8_t value, int times = -1);
    // Answers reads of this EEPROM address with exactly these bytes.
    void setEepromReadAnswer(uint8_t address, std::vector<uint8_t> bytes);
    // Answers every read-all with exactly these bytes instead of its device data block (empty: the
    // block again).
    void setReadAllAnswer(std::vector<uint8_t> bytes) { readAllAnswer_ = std::move(bytes); }
    // A worn EEPROM cell: writes to this address no longer stick.
    void setEepromCellStuck(uint8_t address, bool stuck = true);
    // Result of calibration selector 0..3; without one the sensor works it out from its curve.
    void setCalibrationResult(int selector, uint8_t value, uint8_t status);
    void clearCalibrationResults() { calibration_.clear(); }
    // Bootloader: answer 0xFF to this block the next `times` times it arrives.
    void setBlockFaulty(int block, int times = 1);
    // Bootloader: answer this byte to the block (neither 0x00 nor 0xFF: an unknown answer).
    void setBlockAnswer(int block, uint8_t answer);
    // Bootloader: no answer at all to the block.
    void setBlockSilent(int block);
    // Bootloader: programming time of a block before its answer.
    void setBlockAnswerDelayMs(int ms) { blockDelayMs_ = ms; }

    // State for tests.
    Mode mode() const { return mode_; }
    void setMode(Mode mode);
    uint8_t eeprom(int address) const { return eeprom_[static_cast<size_t>(address & 0xFF)]; }
    void setEeprom(int address, uint8_t value) { eeprom_[static_cast<size_t>(address & 0xFF)] = value; }
    const std::array<uint8_t, kEepromSize>& eepromBytes() const { return eeprom_; }
    const std::array<uint8_t, kFlashSize>& flash() const { return flash_; }
    // Every block programmed, in order (a block sent again appears again).
    const std::vector<int>& programmedBlocks() const { return programmed_; }
    bool updateFinished() const { return updateFinished_; }
    // Complete frames received, in order: request frames, bootloader connect, blocks, end frame.
    const std::vector<std::vector<uint8_t>>& frames() const { return frames_; }
    void clearFrames() { frames_.clear(); }
    // The curve stored by selector 4 (120 bytes: the six segments), empty before.
    const std::vector<uint8_t>& referenceCurve() const { return referenceCurve_; }
    // The device data block as the sensor would send it now (advances the noise).
    std::vector<uint8_t> deviceBlock(bool compensated);
    // Level of the pulse plateau for the current fork state and temperature.
    int pulseLevel(bool compensated) const;

private:
    void handleConfigurationByte(uint8_t byte, int64_t nowMs, std::vector<Reply>& out);
    void handleRequest(uint8_t data, uint8_t code, std::vector<Reply>& out);
    void handleBootloaderByte(uint8_t byte, std::vector<Reply>& out);
    void handleBlockFrame(std::vector<Reply>& out);
    std::vector<uint8_t> calibrationReply(int selector);
    void fillCurve(uint8_t* block, bool compensated);
    int noise();
    void bump(int address);
    void reply(std::vector<Reply>& out, std::vector<uint8_t> bytes, int delayMs) const;

    Mode mode_ = Mode::Operating;
    std::array<uint8_t, kEepromSize> eeprom_{};
    std::array<uint8_t, kFlashSize> flash_{};
    std::vector<int> programmed_;
    bool updateFinished_ = false;
    std::vector<std::vector<uint8_t>> frames_;
    std::vector<uint8_t> frame_;
    int64_t lastByteMs_ = 0;
    uint8_t cbus_ = 0x0F;
    int64_t line2LowSinceMs_ = -1;

    bool covered_ = false;
    uint16_t rawTemperature_ = 500;
    uint8_t firmware_ = 23;
    uint8_t hardwareId_ = 2;
    uint8_t manager_ = 17;
    uint32_t rng_ = 1;

    std::set<Fault> faults_;
    int extraDelayMs_ = 0;
    int readBackIndex_ = -1;
    uint8_t readBackValue_ = 0;
    int readBackTimes_ = 0;
    bool parametersWritten_ = false;
    std::map<uint8_t, std::vector<uint8_t>> eepromAnswers_;
    std::vector<uint8_t> readAllAnswer_;
    std::set<uint8_t> stuckCells_;
    struct Calibration {
        uint8_t value;
        uint8_t status;
    };
    std::map<int, Calibration> calibration_;
    std::map<int, int> faultyBlocks_;
    std::map<int, uint8_t> blockAnswers_;
    std::set<int> silentBlocks_;
    int blockDelayMs_ = 0;
    std::vector<uint8_t> referenceCurve_;
};

} // namespace sim
