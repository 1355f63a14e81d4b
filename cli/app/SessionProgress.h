#pragma once
// What a session tells while a command runs on one adapter, passed on to the progress a run shows:
// the update's progress bar or lines for people, and the progress lines for programs.
#include <cstdint>

#include "core/session/SessionObserver.h"

class ProgressLines;
class UpdateProgress;

class SessionProgress : public SessionObserver {
public:
    // Either may be null: that progress is not shown.
    SessionProgress(uint32_t portId, int adapterIndex, UpdateProgress* update, ProgressLines* lines);

    void readAttemptStarting(int attempt) override;
    void sendPassStarting(int pass) override;
    void parameterWritten(int index) override;
    void programmingStarted(int blockCount) override;
    void blockStarting(int block, int blockCount) override;
    void blockAnswered(int block, bool programmed) override;

private:
    uint32_t portId_;
    int adapterIndex_;
    UpdateProgress* update_;
    ProgressLines* lines_;
    int pass_ = 0;
    int repeats_ = 0;
};
