#pragma once
// How long a talk with the plant database may take, and who may call it off before then: every
// wait on the database's socket checks both, so a database that is down or slow costs at most
// the time given, and a window that closes is not held up by it.
#include <QDeadlineTimer>
#include <atomic>

class Deadline {
public:
    explicit Deadline(qint64 ms, const std::atomic<bool>* stop = nullptr) : timer_(ms), stop_(stop) {}

    bool stopped() const { return stop_ && stop_->load(); }
    bool passed() const { return timer_.hasExpired() || stopped(); }
    // The time left, in ms.
    qint64 remainingMs() const { return timer_.remainingTime(); }

private:
    QDeadlineTimer timer_;
    const std::atomic<bool>* stop_;
};
