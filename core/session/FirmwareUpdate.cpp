// Firmware update: the sensor into update mode, then the image block by block to its bootloader.
#include "core/device/Frame.h"
#include "core/session/BootTrace.h"
#include "core/session/Session.h"
#include "core/update/BlockFrame.h"
#include "core/update/HexImage.h"

namespace {
constexpr uint8_t kBootConnect = 0xA3;
constexpr uint8_t kBootConnectAnswer = 0xD4;
constexpr uint8_t kBlockProgrammed = 0x00;
constexpr uint8_t kBlockRefused = 0xFF;
constexpr uint8_t kEndFrame[2] = {0xEE, 0xEE};
// A block the sensor keeps refusing will not get better by sending it forever.
constexpr int kMaxBlockRepeats = 10;
} // namespace

UpdateModeResult Session::enterUpdateMode()
{
    UpdateModeResult result;
    if (!ensureOpen())
        return result;
    // Tells the running firmware to hand the sensor over to its bootloader.
    result.requestSent = request(kUpdateModeData, kCmdUpdateMode);
    // Only the first byte of the two-byte answer is read, and it is not judged; an answer that
    // does not come in time is no failure either, only an adapter that fails.
    if (FtRead(handle_, result.reply.data(), 1) == kFtError) {
        result.status = Exchange::AdapterFailed;
        return result;
    }
    result.status = Exchange::Done;
    // The bootloader is reached on an adapter handle of its own.
    close();
    return result;
}

void Session::reopenAfterUpdate()
{
    if (!handle_)
        handle_ = FtOpenPort(target_, kBaud, &adapter_);
}

ProgramResult Session::programImage(const FirmwareImage& image, const std::function<bool()>& stopRequested)
{
    FtHandle programming = FtOpenPort(target_, kBaud);
    ProgramResult result = runBootloader(programming, image, stopRequested);
    FtClosePort(programming);
    return result;
}

ProgramResult Session::runBootloader(FtHandle handle, const FirmwareImage& image,
                                     const std::function<bool()>& stopRequested)
{
    ProgramResult result;
    SessionObserver& tell = events();
    TraceSend(tell, BootStep::ConnectSent, 0, 0, handle, &kBootConnect, 1);
    if (TraceReceivePair(tell, BootStep::ConnectAnswered, handle, kBootConnect, kBootConnectAnswer) != kFtDone)
        return result; // NoAnswer before any block

    const ImageRegion& app = image.application();
    const int count = blockCount(app);
    result.blocks = count;
    tell.programmingStarted(count);
    int repeats = 0;
    int b = 0;
    while (b < count) {
        result.lastBlock = b;
        if (stopRequested && stopRequested()) {
            result.status = Exchange::Stopped;
            return result;
        }
        tell.blockStarting(b, count);
        const auto frame = blockFrame(app, b);
        // The block's answer decides; the write's status and the echo are not judged.
        TraceSend(tell, BootStep::BlockSent, b, count, handle, frame.data(), kBlockFrameSize);
        FtRead(handle, rx_.data(), kBlockFrameSize);
        uint8_t answer = kBlockProgrammed;
        if (TraceReceiveByte(tell, BootStep::BlockAnswered, b, count, handle, answer) == kFtDone) {
            tell.blockAnswered(b, true);
            ++b;
            repeats = 0;
            continue;
        }
        // No byte at all leaves the expected 0x00 in place, which is no refusal either: the
        // bootloader is in a state nobody knows.
        if (answer != kBlockRefused) {
            result.status = answer == kBlockProgrammed ? Exchange::NoAnswer : Exchange::UnknownAnswer;
            return result;
        }
        result.repeatedBlocks = true;
        tell.blockAnswered(b, false);
        if (++repeats > kMaxBlockRepeats) {
            result.status = Exchange::Refused;
            return result;
        }
    }

    // The end frame carries the last block's label in the trace.
    TraceSend(tell, BootStep::EndSent, count - 1, count, handle, kEndFrame, 2);
    FtRead(handle, rx_.data(), 2); // the echo
    result.status = Exchange::Done;
    return result;
}
