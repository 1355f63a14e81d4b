#pragma once
// Every fixed wait of the program and every read time-out of the adapter goes through the clock,
// so tests can run the whole exchange on a virtual clock that advances instantly.
#include <cstdint>
#include <functional>
#include <vector>

class ClockTimer;

class Clock {
public:
    virtual ~Clock() = default;
    // A fixed wait of the program (Sleep in the exchanges).
    virtual void sleepMs(int ms) = 0;
    // Blocks until the given time; used by adapter backends waiting for bytes or a time-out.
    virtual void waitUntil(int64_t timeMs) = 0;
    virtual int64_t nowMs() const = 0;
    // Timer plumbing: a ClockTimer asks its clock to call it back at a due time.
    virtual void armTimer(ClockTimer* timer, int64_t dueMs) = 0;
    virtual void disarmTimer(ClockTimer* timer) = 0;
};

// The clock the program uses now (not named clock(): that is the C library's); the real clock unless a test installed another.
Clock& theClock();
// Installs a clock (not owned); nullptr restores the real clock.
void setClock(Clock* c);

// The production clock: sleeps for real, timers run on the Qt event loop.
class RealClock : public Clock {
public:
    RealClock();
    ~RealClock() override;
    void sleepMs(int ms) override;
    void waitUntil(int64_t timeMs) override;
    int64_t nowMs() const override;
    void armTimer(ClockTimer* timer, int64_t dueMs) override;
    void disarmTimer(ClockTimer* timer) override;
private:
    struct Impl;
    Impl* d;
};

// The test clock: time moves only when someone waits; every fixed wait is recorded.
class VirtualClock : public Clock {
public:
    struct Wait {
        int64_t atMs;
        int ms;
    };
    void sleepMs(int ms) override;
    void waitUntil(int64_t timeMs) override;
    int64_t nowMs() const override { return now_; }
    void armTimer(ClockTimer* timer, int64_t dueMs) override;
    void disarmTimer(ClockTimer* timer) override;

    // Lets time pass as the event loop would: fires due timers in order, up to now + ms.
    void run(int64_t ms);
    // The fixed waits so far (sleepMs only, not read time-outs).
    const std::vector<Wait>& waits() const { return waits_; }
    void clearWaits() { waits_.clear(); }
    // Called on every fixed wait, after it is recorded (lets tests interleave waits with wire events).
    std::function<void(int ms)> onSleep;

private:
    struct Armed {
        ClockTimer* timer;
        int64_t due;
    };
    int64_t now_ = 0;
    std::vector<Wait> waits_;
    std::vector<Armed> armed_;
};

// A periodic timer whose ticks come from the current clock.
class ClockTimer {
public:
    explicit ClockTimer(std::function<void()> onTimeout);
    ~ClockTimer();
    ClockTimer(const ClockTimer&) = delete;
    ClockTimer& operator=(const ClockTimer&) = delete;

    void setInterval(int ms) { interval_ = ms; }
    int interval() const { return interval_; }
    void setEnabled(bool on);
    bool enabled() const { return enabled_; }

    // Called by the clock when the timer is due.
    void fire();

private:
    std::function<void()> onTimeout_;
    int interval_ = 1000;
    bool enabled_ = false;
};
