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
        events().sendPassStarting(result.passes);
        result.sent = parameters();
        FtHandle h = handle_;
        if (!h) {
            // Nothing can be written: the pass fails, so the command still ends after three.
            noAdapter = true;
            ++result.passes;
            continue;
        }
        for (int j = 0; j < kParamCount; ++j) {
            const auto frame = requestFrame(result.sent[static_cast<size_t>(j)], static_cast<uint8_t>(j));
            FtWrite(h, frame.data(), 3);
            FtRead(h, rx_.data(), 3); // the echo
            events().parameterWritten(j);
        }
        theClock().sleepMs(kStoreWaitMs);
        events().verifying();
        const ReadAllResult verification = readAll(originalValues, ReadPurpose::Verification);
        readBack = verification.accepted;
        if (!readBack) {
            ++result.passes;
            continue;
        }
        done = true;
        std::copy_n(verification.block.begin(), kParamCount, result.readBack.begin());
        const int diff = firstDifference(result.sent.data(), result.readBack.data(), hardwareId);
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
