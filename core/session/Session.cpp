// The session's adapter, the mode switching, the read-all and the version request.
#include "core/session/Session.h"

#include <algorithm>

#include "core/device/Frame.h"
#include "core/device/Versions.h"

namespace {
// Told nothing: the events of a session nobody watches.
SessionObserver g_nobody;

constexpr uint8_t kAllOutputs = 0x0F;
constexpr uint8_t kLine3Low = 0x80;
constexpr uint8_t kLine3High = 0x88;
constexpr uint8_t kLine2Low = 0x40;
constexpr uint8_t kLine2High = 0x44;
constexpr uint8_t kHandshakeData = 0xEE;
constexpr uint8_t kHandshakeAnswer = 0xE7;

// Both sequences start alike: lines 3 and 2 low, held for 500 ms. What line 3 does while line 2
// rises afterwards decides the sensor's mode. False when a line could not be driven.
bool holdBothLinesLow(FtHandle h)
{
    const bool line3 = FtSetCbusLines(h, kAllOutputs, kLine3Low) == kFtDone;
    const bool line2 = FtSetCbusLines(h, kAllOutputs, kLine2Low) == kFtDone;
    theClock().sleepMs(500);
    return line3 && line2;
}
} // namespace

Session::Session(uint32_t portId) { target_.portId = portId; }

Session::~Session() { close(); }

SessionObserver& Session::events() const { return observer_ ? *observer_ : g_nobody; }

void Session::setObserver(SessionObserver* observer) { observer_ = observer; }

void Session::setStopCheck(std::function<bool()> stopRequested) { stopRequested_ = std::move(stopRequested); }

bool Session::stopRequested() const { return stopRequested_ && stopRequested_(); }

void Session::selectAdapter(uint32_t portId, int occurrence)
{
    close();
    target_.portId = portId;
    target_.occurrence = occurrence;
    adapter_ = AdapterInfo{};
}

bool Session::ensureOpen()
{
    const PortOpening opening = EnsurePortOpen(handle_, target_, kBaud, &adapter_);
    if (opening != PortOpening::AlreadyOpen)
        events().adapterOpened(opening == PortOpening::Opened);
    return handle_ != nullptr;
}

void Session::close()
{
    if (!handle_)
        return;
    FtClosePort(handle_);
    handle_ = nullptr;
}

void Session::purge(FtHandle handle) { FtPurge(handle, kPurgeRx | kPurgeTx); }

bool Session::request(uint8_t data, uint8_t code) { return request(requestFrame(data, code)); }

bool Session::request(const std::array<uint8_t, 3>& frame)
{
    const bool sent = FtWrite(handle_, frame.data(), 3) == kFtDone;
    FtRead(handle_, rx_.data(), 3); // the echo
    return sent;
}

Exchange Session::connect()
{
    if (!ensureOpen())
        return Exchange::NoAdapter;
    FtHandle h = handle_;
    events().lineSequenceStarted();
    // The handshake alone decides whether the sensor came up in configuration mode.
    holdBothLinesLow(h);
    FtSetCbusLines(h, kAllOutputs, kLine3High);
    FtSetCbusLines(h, kAllOutputs, kLine2High);
    theClock().sleepMs(250);
    FtSetCbusLines(h, kAllOutputs, kLine3Low);
    purge(h);
    events().lineSequenceFinished();
    theClock().sleepMs(50);

    // Neither the write's status nor the echo is judged: the answer byte decides.
    request(kHandshakeData, kCmdConnect);
    if (FtRead(h, rx_.data(), 1) != 1)
        return Exchange::NoAnswer;
    return rx_[0] == kHandshakeAnswer ? Exchange::Done : Exchange::WrongAnswer;
}

Exchange Session::disconnect()
{
    if (!ensureOpen())
        return Exchange::NoAdapter;
    events().lineSequenceStarted();
    // No byte tells that the sensor went back: only the adapter's word that each line changed.
    const bool switched = holdBothLinesLow(handle_) && FtSetCbusLines(handle_, kAllOutputs, kLine2High) == kFtDone;
    events().lineSequenceFinished();
    return switched ? Exchange::Done : Exchange::AdapterFailed;
}

ReadAllResult Session::readAll(bool originalValues)
{
    events().readAllStarting();
    ensureOpen();

    ReadAllResult result;
    while (!result.accepted() && result.failedAttempts < kReadAttempts) {
        if (stopRequested()) {
            result.status = Exchange::Stopped;
            break;
        }
        events().readAttemptStarting(result.failedAttempts + 1);
        FtHandle h = handle_;
        if (h)
            request(readAllFrame(originalValues)); // the block decides, not the write or the echo
        const int got = FtRead(h, rx_.data(), kBlockSize);
        if (!h)
            result.status = Exchange::NoAdapter;
        else if (got != kBlockSize)
            result.status = Exchange::NoAnswer;
        else {
            events().blockArrived(rx_.data());
            result.status = blockChecksumOk(rx_.data()) ? Exchange::Done : Exchange::WrongAnswer;
        }
        if (!result.accepted())
            ++result.failedAttempts;
        purge(h);
    }
    std::copy_n(rx_.begin(), kBlockSize, result.block.begin());
    return result;
}

VersionResult Session::readVersion()
{
    VersionResult result;
    if (!ensureOpen())
        return result;
    request(kVersionData, kCmdVersion);
    const int got = FtRead(handle_, rx_.data(), kVersionReplySize);
    if (got != kVersionReplySize) {
        result.status = Exchange::NoAnswer;
    } else if (!versionReplyOk(rx_.data())) {
        result.status = Exchange::WrongAnswer;
    } else {
        result.status = Exchange::Done;
        result.firmware = rx_[0];
        result.hardwareId = rx_[1];
        result.managerVersion = rx_[2];
    }
    purge(handle_);
    return result;
}
