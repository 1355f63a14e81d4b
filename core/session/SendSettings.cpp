// Sending the settings: twelve parameter writes, verified by reading the block back.
#include <algorithm>

#include "core/device/Frame.h"
#include "core/device/Versions.h"
#include "core/session/Session.h"

namespace {
// The sensor needs this long to store twelve parameters before it is read back.
constexpr int kStoreWaitMs = 450;
} // namespace

SendResult Session::sendSettings(const std::function<ParameterSet()>& parameters, int hardwareId,
                                 bool originalValues)
{
    ensureOpen();
    SendResult result;
    const auto stopped = [&result] {
        // The sensor may hold a mix of old and new values now; the next read tells.
        result.status = Exchange::Stopped;
        return result;
    };
    bool done = false;
    bool noAdapter = false;
    bool readBack = false;
    while (!done && result.passes < kSendPasses) {
        if (stopRequested())
            return stopped();
        events().sendPassStarting(result.passes);
        result.sent = parameters();
        if (!handle_) {
            // Nothing can be written: the pass fails, so the command still ends after three.
            noAdapter = true;
            ++result.passes;
            continue;
        }
        ++result.passesStarted;
        for (int j = 0; j < kParamCount; ++j) {
            if (stopRequested())
                return stopped();
            request(result.sent[static_cast<size_t>(j)], static_cast<uint8_t>(j));
            events().parameterWritten(j);
        }
        theClock().sleepMs(kStoreWaitMs);
        events().verifying();
        const ReadAllResult& verification = result.verifications.emplace_back(readAll(originalValues));
        if (verification.status == Exchange::Stopped)
            return stopped();
        readBack = verification.accepted();
        if (!readBack) {
            ++result.passes;
            continue;
        }
        done = true;
        std::copy_n(verification.block.begin(), kParamCount, result.readBack.begin());
        result.firstDifference = firstDifference(result.sent.data(), result.readBack.data(), hardwareId);
        events().verificationCompared(result.sent, result.readBack, result.firstDifference);
        if (result.firstDifference >= 0) {
            ++result.passes;
            done = false;
        }
    }

    if (noAdapter && !done)
        result.status = Exchange::NoAdapter;
    else if (!readBack)
        result.status = Exchange::NoAnswer;
    else if (result.passes == kSendPasses)
        result.status = Exchange::Differs;
    else
        result.status = Exchange::Done;
    return result;
}
