// Sending the settings: twelve parameter writes, verified by reading the block back.
#include <algorithm>

#include "core/device/Frame.h"
#include "core/device/Versions.h"
#include "core/session/Session.h"

namespace {
constexpr int kPasses = 3;
// The sensor needs this long to store twelve parameters before it is read back.
constexpr int kStoreWaitMs = 450;
} // namespace

SendResult Session::sendSettings(const std::function<ParameterSet()>& parameters, int hardwareId,
                                 bool originalValues)
{
    ensureOpen();
    SendResult result;
    bool done = false;
    bool noAdapter = false;
    bool readBack = false;
    while (!done && result.passes < kPasses) {
        if (stopRequested()) {
            result.status = SendResult::Status::Stopped;
            return result;
        }
        events().sendPassStarting(result.passes);
        result.sent = parameters();
        FtHandle h = handle_;
        if (!h) {
            // Nothing can be written: the pass fails, so the command still ends after three.
            noAdapter = true;
            ++result.passes;
            continue;
        }
        ++result.passesStarted;
        for (int j = 0; j < kParamCount; ++j) {
            if (stopRequested()) {
                // The sensor may hold a mix of old and new values now; the next read tells.
                result.status = SendResult::Status::Stopped;
                return result;
            }
            const auto frame = requestFrame(result.sent[static_cast<size_t>(j)], static_cast<uint8_t>(j));
            FtWrite(h, frame.data(), 3);
            FtRead(h, rx_.data(), 3); // the echo
            events().parameterWritten(j);
        }
        theClock().sleepMs(kStoreWaitMs);
        events().verifying();
        const ReadAllResult verification = readAll(originalValues, ReadPurpose::Verification);
        if (verification.stopped) {
            result.status = SendResult::Status::Stopped;
            return result;
        }
        readBack = verification.accepted;
        if (!readBack) {
            ++result.passes;
            continue;
        }
        done = true;
        std::copy_n(verification.block.begin(), kParamCount, result.readBack.begin());
        const int diff = firstDifference(result.sent.data(), result.readBack.data(), hardwareId);
        result.firstDifference = diff;
        events().verificationCompared(result.sent, result.readBack, diff);
        if (diff >= 0) {
            ++result.passes;
            done = false;
        }
    }

    if (noAdapter && !done)
        result.status = SendResult::Status::NoAdapter;
    else if (!readBack)
        result.status = SendResult::Status::ReadBackFailed;
    else if (result.passes == kPasses)
        result.status = SendResult::Status::Mismatch;
    else
        result.status = SendResult::Status::Transmitted;
    return result;
}
