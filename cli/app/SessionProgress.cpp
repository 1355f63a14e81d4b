/*
 * Turns a session's observer calls into progress for one adapter. Read attempts, parameter writes
 * and block starts become progress lines under the port ID. Programming and each block's answer go
 * to the update progress under the adapter's index, and each target is skipped when its pointer is
 * null. Two counters carry state between calls: the send pass, set by sendPassStarting and
 * reported with each parameter, and the number of refusals since the last programmed block,
 * reported as the next block's retry.
 */
#include "cli/app/SessionProgress.h"

#include <QJsonObject>

#include "cli/output/ProgressLines.h"
#include "cli/output/UpdateProgress.h"
#include "core/device/DeviceBlock.h"
#include "core/session/Session.h"

SessionProgress::SessionProgress(uint32_t portId, int adapterIndex, UpdateProgress* update, ProgressLines* lines)
    : portId_(portId), adapterIndex_(adapterIndex), update_(update), lines_(lines)
{
}

void SessionProgress::readAttemptStarting(int attempt)
{
    if (lines_)
        lines_->event(portId_, QStringLiteral("read"), {{QStringLiteral("attempt"), attempt}, {QStringLiteral("attempts"), Session::kReadAttempts}});
}

// Stored one-based, so pass 0 is reported as pass 1 in the lines parameterWritten writes.
void SessionProgress::sendPassStarting(int pass) { pass_ = pass + 1; }

void SessionProgress::parameterWritten(int index)
{
    if (lines_)
        lines_->event(portId_, QStringLiteral("send"),
                      {{QStringLiteral("pass"), pass_}, {QStringLiteral("passes"), Session::kSendPasses},
                       {QStringLiteral("parameter"), index + 1}, {QStringLiteral("parameters"), kParamCount}});
}

void SessionProgress::programmingStarted(int blockCount)
{
    if (update_)
        update_->programming(adapterIndex_, blockCount);
}

void SessionProgress::blockStarting(int block, int blockCount)
{
    if (lines_)
        lines_->event(portId_, QStringLiteral("block"),
                      {{QStringLiteral("block"), block + 1}, {QStringLiteral("blocks"), blockCount},
                       {QStringLiteral("retry"), repeats_}});
}

void SessionProgress::blockAnswered(int block, bool programmed)
{
    // Counted before the null check so the retry field of the lines stays right without update
    // progress: two refusals of block 3 make its next start report retry 2, and a programmed
    // answer resets it to 0.
    repeats_ = programmed ? 0 : repeats_ + 1;
    if (!update_)
        return;
    // A taken block is passed one-based (block 0 as 1), a refused one with its index unchanged.
    if (programmed)
        update_->blockTaken(adapterIndex_, block + 1);
    else
        update_->blockRefused(adapterIndex_, block);
}
