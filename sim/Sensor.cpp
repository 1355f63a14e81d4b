#include "sim/Sensor.h"

#include "sim/Commands.h"

#include <algorithm>

namespace sim {

namespace {

// Plateau levels before temperature drift, for the open and the covered fork; kPauseLevel is the
// floor the curve drops to between pulses.
constexpr int kOpenLevel = 200;
constexpr int kCoveredLevel = 40;
constexpr int kPauseLevel = 12;

// EEPROM addresses of saturating counters, each raised through bump; the constructor seeds all
// six.
constexpr uint8_t kCounterTeachMin = 0xFA;
constexpr uint8_t kCounterTeachMax = 0xFB;
constexpr uint8_t kCounterTeachOk = 0xFC;
constexpr uint8_t kCounterTeachFailed = 0xFD;
constexpr uint8_t kCounterTemperature = 0xFE;
constexpr uint8_t kCounterUpdate = 0xFF;

// Saturates to a byte: 260 gives 255, -3 gives 0.
uint8_t clampByte(int v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); }

// Checksum as the low byte of the plain sum: bytes 200 and 100 sum to 300, which gives 0x2C.
uint8_t sumOf(const uint8_t* bytes, size_t n)
{
    unsigned sum = 0;
    for (size_t i = 0; i < n; ++i)
        sum += bytes[i];
    return static_cast<uint8_t>(sum & 0xFFu);
}
} // namespace

Sensor::Sensor(uint32_t seed)
{
    // setSeed maps a zero seed to 1, since xorshift started at zero stays at zero.
    setSeed(seed);
    // A sensor as it leaves production: parameters set, temperature never calibrated.
    const uint8_t params[12] = {5, 5, 0x40, 10, 20, 200, 90, 110, 10, 1, 2, 0};
    // Layout: parameters at 0..11, a signed temperature offset at 14..15 (zero, so pulseLevel adds
    // nothing), three 0xFF bytes at 0xF0..0xF2, and counter start values at 0xFA..0xFF.
    std::copy(std::begin(params), std::end(params), eeprom_.begin());
    eeprom_[14] = 0;
    eeprom_[15] = 0;
    eeprom_[0xF0] = 0xFF;
    eeprom_[0xF1] = 0xFF;
    eeprom_[0xF2] = 0xFF;
    const uint8_t counters[6] = {3, 4, 6, 1, 0, 1};
    std::copy(std::begin(counters), std::end(counters), eeprom_.begin() + 0xFA);
    flash_.fill(0xFF);
}

void Sensor::setIdentification(uint8_t firmware, uint8_t hardwareId, uint8_t managerVersion)
{
    firmware_ = firmware;
    hardwareId_ = hardwareId;
    manager_ = managerVersion;
}

void Sensor::setFault(Fault fault, bool on)
{
    if (on)
        faults_.insert(fault);
    else
        faults_.erase(fault);
}

// Undoes every injected fault and answer override, including the extra delay and the block answer
// delay; preset calibration results stay until clearCalibrationResults.
void Sensor::clearFaults()
{
    faults_.clear();
    extraDelayMs_ = 0;
    readBackIndex_ = -1;
    readBackTimes_ = 0;
    eepromAnswers_.clear();
    readAllAnswer_.clear();
    stuckCells_.clear();
    faultyBlocks_.clear();
    blockAnswers_.clear();
    silentBlocks_.clear();
    blockDelayMs_ = 0;
}

void Sensor::setReadBackDiffers(int index, uint8_t value, int times)
{
    // An index outside the 12 parameter bytes disables the substitution; times is kept as given,
    // so a negative count means every block, as the read-all branch treats it.
    readBackIndex_ = (index >= 0 && index < 12) ? index : -1;
    readBackValue_ = value;
    readBackTimes_ = times;
}

void Sensor::setEepromReadAnswer(uint8_t address, std::vector<uint8_t> bytes)
{
    eepromAnswers_[address] = std::move(bytes);
}

void Sensor::setEepromCellStuck(uint8_t address, bool stuck)
{
    if (stuck)
        stuckCells_.insert(address);
    else
        stuckCells_.erase(address);
}

void Sensor::setCalibrationResult(int selector, uint8_t value, uint8_t status)
{
    // Selectors outside 0..3 are ignored.
    if (selector >= 0 && selector <= 3)
        calibration_[selector] = {value, status};
}

// faultyBlocks_ holds a countdown per block; handleBlockFrame rejects the block while its count is
// above zero.
void Sensor::setBlockFaulty(int block, int times) { faultyBlocks_[block] = times; }
void Sensor::setBlockAnswer(int block, uint8_t answer) { blockAnswers_[block] = answer; }
void Sensor::setBlockSilent(int block) { silentBlocks_.insert(block); }

void Sensor::setMode(Mode mode)
{
    mode_ = mode;
    // Dropping the half-received frame keeps bytes meant for the old mode out of the next frame.
    frame_.clear();
}

void Sensor::powerCycle()
{
    mode_ = Mode::Operating;
    frame_.clear();
}

void Sensor::setCbus(uint8_t levels, int64_t nowMs)
{
    levels &= 0x0F;
    const bool wasLow = !(cbus_ & 0x04);
    const bool isLow = !(levels & 0x04);
    cbus_ = levels;
    if (!wasLow && isLow) {
        line2LowSinceMs_ = nowMs;
        return;
    }
    if (wasLow && !isLow) {
        // line2LowSinceMs_ is -1 when no falling edge was recorded, and such a rise never counts.
        const bool longEnough = line2LowSinceMs_ >= 0 && nowMs - line2LowSinceMs_ >= kRestartPulseMinMs;
        line2LowSinceMs_ = -1;
        // The bootloader keeps running until the power goes off.
        if (!longEnough || mode_ == Mode::Update || mode_ == Mode::Bootloader)
            return;
        // Line 3 sampled as line 2 rises decides how the firmware comes up.
        mode_ = (levels & 0x08) ? Mode::Configuration : Mode::Operating;
        frame_.clear();
    }
}

std::vector<Reply> Sensor::receive(uint8_t byte, int64_t nowMs)
{
    std::vector<Reply> out;
    const bool held = !(cbus_ & 0x04);
    // A byte more than kFrameGapMs after the previous one first discards any partial frame, so a
    // stalled request can't merge with the next.
    if (!frame_.empty() && nowMs - lastByteMs_ > kFrameGapMs)
        frame_.clear();
    lastByteMs_ = nowMs;
    switch (mode_) {
    case Mode::Operating:
        // Operating mode takes bytes without an answer; only lastByteMs_ moves.
        break;
    case Mode::Configuration:
        if (!held)
            handleConfigurationByte(byte, nowMs, out);
        break;
    case Mode::Update:
        if (byte == 0xA3) {
            frames_.push_back({byte});
            mode_ = Mode::Bootloader;
            frame_.clear();
            // The line's echo brings the A3 back; the bootloader itself adds only D4.
            reply(out, {static_cast<uint8_t>(hasFault(Fault::BootConnectWrong) ? 0x00 : 0xD4)}, 0);
        }
        break;
    case Mode::Bootloader:
        handleBootloaderByte(byte, out);
        break;
    }
    // NoAnswer only hides replies: mode changes, EEPROM writes and counters still happen.
    if (hasFault(Fault::NoAnswer))
        out.clear();
    return out;
}

void Sensor::reply(std::vector<Reply>& out, std::vector<uint8_t> bytes, int delayMs) const
{
    // extraDelayMs_ is added to every reply, so setExtraDelayMs shifts all later answers.
    out.push_back({std::move(bytes), delayMs + extraDelayMs_});
}

void Sensor::handleConfigurationByte(uint8_t byte, int64_t, std::vector<Reply>& out)
{
    // Request frames are data, code and check, with check = data + code modulo 256: data 0x10 and
    // code 0x05 need 0x15. The frame is logged before the check, so frames() lists rejected ones
    // too.
    frame_.push_back(byte);
    if (frame_.size() < 3)
        return;
    const std::vector<uint8_t> frame = frame_;
    frame_.clear();
    frames_.push_back(frame);
    // A frame with a wrong check byte is dropped without an answer.
    if (static_cast<uint8_t>(frame[0] + frame[1]) != frame[2])
        return;
    handleRequest(frame[0], frame[1], out);
}

void Sensor::handleRequest(uint8_t data, uint8_t code, std::vector<Reply>& out)
{
    // Codes up to kLastWritableAddress are EEPROM writes at that address and get no reply; higher
    // codes are commands with data as their argument, and an unknown code or argument is ignored.
    if (code <= kLastWritableAddress) {
        // A stuck cell keeps its old byte, but the write still counts as a parameter write for the
        // read-back fault.
        if (!stuckCells_.count(code))
            eeprom_[code] = data;
        if (code < 12)
            parametersWritten_ = true;
        // Address 15 is the low byte of the temperature offset, so writing it counts a temperature
        // calibration.
        if (code == 15)
            bump(kCounterTemperature);
        return;
    }
    switch (code) {
    case kCodeConnect:
        if (data == 0xEE)
            reply(out, {static_cast<uint8_t>(hasFault(Fault::WrongHandshake) ? 0x00 : 0xE7)}, 0);
        break;
    case kCodeUpdate:
        if (data == 0xFA) {
            reply(out, {0xFA}, 0);
            mode_ = Mode::Update;
            frame_.clear();
        }
        break;
    case kCodeEepromRead: {
        auto it = eepromAnswers_.find(data);
        if (it != eepromAnswers_.end()) {
            reply(out, it->second, kEepromReadDelayMs);
            break;
        }
        const uint8_t v = eeprom_[data];
        const uint8_t second = hasFault(Fault::UnequalEepromAnswer) ? static_cast<uint8_t>(v ^ 0xFF) : v;
        reply(out, {v, second}, kEepromReadDelayMs);
        break;
    }
    case kCodeCalibrate:
        if (data <= 3) {
            reply(out, calibrationReply(data), kCalibrationDelayMs);
        } else if (data == kSelectorStoreReference) {
            // Keeps the 120 curve bytes 14..133 of a fresh compensated block; building it advances
            // the noise, as a real read does.
            std::vector<uint8_t> block = deviceBlock(true);
            referenceCurve_.assign(block.begin() + 14, block.begin() + 134);
        }
        break;
    case kCodeVersion:
        if (data == 253) {
            // Firmware, hardware id, manager version and the low byte of their sum; the defaults
            // 23, 2 and 17 give a check of 42.
            std::vector<uint8_t> bytes = {firmware_, hardwareId_, manager_,
                                          static_cast<uint8_t>((firmware_ + hardwareId_ + manager_ +
                                                                (hasFault(Fault::BadVersionCheck) ? 1 : 0)) & 0xFF)};
            if (hasFault(Fault::ShortVersionReply))
                bytes.pop_back();
            reply(out, std::move(bytes), 0);
        }
        break;
    case kCodeReadAll:
        if (data <= 1 && !readAllAnswer_.empty()) {
            parametersWritten_ = false;
            reply(out, readAllAnswer_, 0);
        } else if (data <= 1) {
            // Data 0 asks for the uncompensated block, 1 for the compensated one.
            std::vector<uint8_t> block = deviceBlock(data == 1);
            // The substitution applies only to the first read-all after a parameter write; times
            // above zero counts down, a negative count never runs out, and zero turns it off.
            if (parametersWritten_ && readBackIndex_ >= 0 && readBackTimes_ != 0) {
                block[static_cast<size_t>(readBackIndex_)] = readBackValue_;
                if (readBackTimes_ > 0)
                    --readBackTimes_;
            }
            parametersWritten_ = false;
            // The checksum is recomputed after the substitution, so the altered block still
            // checks.
            block[139] = sumOf(block.data(), 139);
            if (hasFault(Fault::FirstReadAllFails)) {
                block[139] = static_cast<uint8_t>(block[139] ^ 0x5A);
                // Erasing the fault makes it one-shot: the next read-all is correct.
                faults_.erase(Fault::FirstReadAllFails);
            }
            if (hasFault(Fault::BadBlockChecksum))
                block[139] = static_cast<uint8_t>(block[139] + 1);
            if (hasFault(Fault::ShortBlock))
                block.pop_back();
            reply(out, std::move(block), 0);
        }
        break;
    case kCodeDump:
        if (data == 255) {
            // All 256 EEPROM bytes, counters included.
            std::vector<uint8_t> dump(eeprom_.begin(), eeprom_.end());
            if (hasFault(Fault::ShortDump))
                dump.pop_back();
            if (hasFault(Fault::LongDump))
                dump.insert(dump.end(), {0x00, 0x00});
            reply(out, std::move(dump), kEepromReadDelayMs);
        }
        break;
    default:
        break;
    }
}

// Returns value, status and check for selectors 0..3. A preset result wins; otherwise the value is
// measured from the compensated plateau plus noise, with eeprom_[8] shifting selectors 2 and 3.
// Status 0 stores the value into EEPROM 4..7: selector 0 to 4, 1 to 5, 2 to 6 and 3 to 7.
std::vector<uint8_t> Sensor::calibrationReply(int selector)
{
    uint8_t value = 0;
    uint8_t status = 0;
    auto it = calibration_.find(selector);
    if (it != calibration_.end()) {
        value = it->second.value;
        status = it->second.status;
    } else {
        // The sensor measures its plateau now; the margins keep open and covered apart.
        const int peak = pulseLevel(true) + noise();
        const int offset = eeprom_[8];
        // Example with the defaults (open fork, level 200, eeprom_[8] = 10, eeprom_[6] = 90) and
        // zero noise: selector 3 gives 200 - 90 = 110, which is not below 95, so status 0 stores
        // 110 at address 7.
        switch (selector) {
        case 0:
            value = clampByte(peak);
            // A zero at address 5 skips the margin test, so selector 0 then succeeds.
            status = (eeprom_[5] != 0 && eeprom_[5] < value + 20) ? 1 : 0;
            break;
        case 1:
            value = clampByte(peak);
            status = (value < eeprom_[4] + 20) ? 1 : 0;
            break;
        case 2:
            value = clampByte(peak + 5 * offset);
            status = (value + 5 > eeprom_[7]) ? 1 : 0;
            break;
        default:
            value = clampByte(peak - 9 * offset);
            status = (value < eeprom_[6] + 5) ? 1 : 0;
            break;
        }
    }
    if (status == 0)
        eeprom_[static_cast<size_t>(selector < 2 ? 4 + selector : 6 + (selector - 2))] = value;
    // Only selectors 2 and 3 count teach attempts, each in its min or max counter and in the ok or
    // failed counter.
    if (selector >= 2) {
        bump(selector == 2 ? kCounterTeachMin : kCounterTeachMax);
        bump(status == 0 ? kCounterTeachOk : kCounterTeachFailed);
    }
    // The check is the plain sum; only its low byte fits on the line.
    int check = value + status;
    if (hasFault(Fault::BadCalibrationCheck))
        ++check;
    // Value 255 with status 1 sums to 256 and is sent as 0x00.
    std::vector<uint8_t> bytes = {value, status, static_cast<uint8_t>(check & 0xFF)};
    if (hasFault(Fault::ShortCalibration))
        bytes.pop_back();
    return bytes;
}

// Bytes build either the two-byte end frame EE EE, which finishes the update and returns to
// operating mode, or a block frame that is handled once kBlockFrameBytes have arrived.
void Sensor::handleBootloaderByte(uint8_t byte, std::vector<Reply>& out)
{
    // 0xA3 never starts a block (at most 128 blocks): the tool connects again.
    if (frame_.empty() && byte == 0xA3) {
        frames_.push_back({byte});
        reply(out, {static_cast<uint8_t>(hasFault(Fault::BootConnectWrong) ? 0x00 : 0xD4)}, 0);
        return;
    }
    frame_.push_back(byte);
    if (frame_.size() == 2 && frame_[0] == 0xEE && frame_[1] == 0xEE) {
        frames_.push_back(frame_);
        frame_.clear();
        // The update counter at 0xFF saturates at 255 like the others.
        bump(kCounterUpdate);
        updateFinished_ = true;
        // The new firmware starts in its operating mode.
        mode_ = Mode::Operating;
        return;
    }
    if (frame_.size() == kBlockFrameBytes)
        handleBlockFrame(out);
}

// Frame layout: block number little-endian in bytes 0..1, 64 data bytes at 2..65, check at 66.
// Overrides are tried in the order silent, fixed answer, faulty countdown. After them the block is
// accepted with 0x00 only if the check matches and the number is below 8192 / 64 = 128; otherwise
// the answer is 0xFF.
void Sensor::handleBlockFrame(std::vector<Reply>& out)
{
    const std::vector<uint8_t> f = frame_;
    frame_.clear();
    frames_.push_back(f);
    // Bytes 03 00 make block 3.
    const int block = f[0] | (f[1] << 8);
    if (silentBlocks_.count(block))
        return;
    auto answer = blockAnswers_.find(block);
    if (answer != blockAnswers_.end()) {
        reply(out, {answer->second}, blockDelayMs_);
        return;
    }
    auto faulty = faultyBlocks_.find(block);
    if (faulty != faultyBlocks_.end() && faulty->second > 0) {
        --faulty->second;
        reply(out, {0xFF}, blockDelayMs_);
        return;
    }
    const bool good = sumOf(f.data(), 66) == f[66] && block < kFlashSize / kFlashBlockBytes;
    if (!good) {
        reply(out, {0xFF}, blockDelayMs_);
        return;
    }
    // Block 3 lands in flash bytes 192..255; a block sent again is written and listed again.
    std::copy(f.begin() + 2, f.begin() + 66, flash_.begin() + block * kFlashBlockBytes);
    programmed_.push_back(block);
    reply(out, {0x00}, blockDelayMs_);
}

// EEPROM 14..15 hold a signed big-endian offset, and drift is (raw + offset - 500) / 10, truncated
// toward zero. Example: raw 650 with offset 0 gives 15, so an open fork reads 215 uncompensated.
// With bit 0x40 of eeprom_[2] set and compensation requested, drift is zero.
int Sensor::pulseLevel(bool compensated) const
{
    const int level = covered_ ? kCoveredLevel : kOpenLevel;
    const int offset = static_cast<int16_t>(static_cast<uint16_t>((eeprom_[14] << 8) | eeprom_[15]));
    const bool compensating = compensated && (eeprom_[2] & 0x40);
    // Warmer than calibrated means more light on the receiver, unless the sensor compensates.
    const int drift = compensating ? 0 : (rawTemperature_ + offset - 500) / 10;
    return std::clamp(level + drift, 0, 255);
}

int Sensor::noise()
{
    // xorshift32: the same seed gives the same curve on every machine.
    rng_ ^= rng_ << 13;
    rng_ ^= rng_ >> 17;
    rng_ ^= rng_ << 5;
    // Result lies in -2..2.
    return static_cast<int>(rng_ % 5) - 2;
}

// Writes six 20-byte segments at bytes 14..133, pulses and pauses alternating. With level 200 a
// pulse rises 74, 137, then holds at 200 and falls by one every four samples down to 196; a pause
// drops 100, 40, then 12. Each sample draws its own noise, so one curve takes 120 numbers.
void Sensor::fillCurve(uint8_t* block, bool compensated)
{
    const int level = pulseLevel(compensated);
    for (int segment = 0; segment < 6; ++segment) {
        uint8_t* s = block + 14 + 20 * segment;
        const bool pulse = segment % 2 == 0;
        for (int i = 0; i < 20; ++i) {
            int v;
            if (pulse)
                v = i == 0 ? kPauseLevel + (level - kPauseLevel) / 3
                    : i == 1 ? kPauseLevel + 2 * (level - kPauseLevel) / 3
                             : level - i / 4;
            else
                v = i == 0 ? level / 2 : i == 1 ? level / 5 : kPauseLevel;
            s[i] = clampByte(v + noise());
        }
    }
}

std::vector<uint8_t> Sensor::deviceBlock(bool compensated)
{
    // Block of 140 bytes: parameters at 0..11, offset at 12..13, curve at 14..133, raw temperature
    // big-endian at 134..135, identification at 136..138, and the low-byte sum of 0..138 at 139.
    std::vector<uint8_t> b(kBlockSize, 0);
    std::copy(eeprom_.begin(), eeprom_.begin() + 12, b.begin());
    b[12] = eeprom_[14];
    b[13] = eeprom_[15];
    fillCurve(b.data(), compensated);
    b[134] = static_cast<uint8_t>(rawTemperature_ >> 8);
    b[135] = static_cast<uint8_t>(rawTemperature_ & 0xFF);
    b[136] = firmware_;
    b[137] = hardwareId_;
    b[138] = manager_;
    b[139] = sumOf(b.data(), 139);
    return b;
}

void Sensor::bump(int address)
{
    // Counters saturate at 255 instead of wrapping.
    uint8_t& c = eeprom_[static_cast<size_t>(address)];
    if (c < 255)
        ++c;
}

} // namespace sim
