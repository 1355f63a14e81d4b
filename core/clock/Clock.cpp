/*
 * Implements the swappable clock: theClock returns an installed clock or a RealClock built on
 * first use, and ClockTimer arms itself on whichever clock is current at each call. RealClock
 * counts time from its construction and backs each ClockTimer with its own single-shot QTimer,
 * created on first arm and deleted on disarm. VirtualClock keeps time as a counter moved only by
 * sleepMs, waitUntil and run, and keeps armed timers in a list that run fires in due order. An
 * enabled ClockTimer re-arms itself on each firing, which makes it periodic.
 */
#include "core/clock/Clock.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <map>

namespace {
Clock* g_clock = nullptr;
}

Clock& theClock()
{
    if (g_clock)
        return *g_clock;
    static RealClock real;
    return real;
}

void setClock(Clock* c) { g_clock = c; }

struct RealClock::Impl {
    QElapsedTimer elapsed;
    std::map<ClockTimer*, QTimer*> timers;
};

RealClock::RealClock() : d(new Impl) { d->elapsed.start(); }

RealClock::~RealClock()
{
    for (auto& [t, q] : d->timers)
        delete q;
    delete d;
}

void RealClock::sleepMs(int ms)
{
    if (ms > 0)
        QThread::msleep(static_cast<unsigned long>(ms));
}

void RealClock::waitUntil(int64_t timeMs)
{
    const int64_t left = timeMs - nowMs();
    if (left > 0)
        QThread::msleep(static_cast<unsigned long>(left));
}

int64_t RealClock::nowMs() const { return d->elapsed.elapsed(); }

void RealClock::armTimer(ClockTimer* timer, int64_t dueMs)
{
    // operator[] inserts a null entry for a new timer, so its QTimer is created once and reused on
    // later arms.
    QTimer*& q = d->timers[timer];
    if (!q) {
        q = new QTimer;
        q->setSingleShot(true);
        QObject::connect(q, &QTimer::timeout, [timer] { timer->fire(); });
    }
    // A due time already past starts the timer at 0 ms.
    q->start(static_cast<int>(std::max<int64_t>(0, dueMs - nowMs())));
}

void RealClock::disarmTimer(ClockTimer* timer)
{
    auto it = d->timers.find(timer);
    if (it != d->timers.end()) {
        delete it->second;
        d->timers.erase(it);
    }
}

void VirtualClock::sleepMs(int ms)
{
    if (ms < 0)
        ms = 0;
    // Example: at time 100, sleepMs(-5) records {100, 0} and leaves time unchanged.
    waits_.push_back({now_, ms});
    now_ += ms;
    if (onSleep)
        onSleep(ms);
}

void VirtualClock::waitUntil(int64_t timeMs)
{
    // Time never moves backwards.
    if (timeMs > now_)
        now_ = timeMs;
}

void VirtualClock::armTimer(ClockTimer* timer, int64_t dueMs)
{
    // Clearing first keeps at most one armed entry per timer.
    disarmTimer(timer);
    armed_.push_back({timer, dueMs});
}

void VirtualClock::disarmTimer(ClockTimer* timer)
{
    armed_.erase(std::remove_if(armed_.begin(), armed_.end(),
                                [timer](const Armed& a) { return a.timer == timer; }),
                 armed_.end());
}

void VirtualClock::run(int64_t ms)
{
    const int64_t end = now_ + ms;
    for (;;) {
        auto next = std::min_element(armed_.begin(), armed_.end(),
                                     [](const Armed& a, const Armed& b) { return a.due < b.due; });
        // Example: at 0, run(1000) with a 400 ms periodic timer fires at 400 and 800; its re-arm
        // at 1200 lies past end and stops the loop, and time then becomes 1000.
        if (next == armed_.end() || next->due > end)
            break;
        ClockTimer* t = next->timer;
        if (next->due > now_)
            now_ = next->due;
        // Erased before fire, because fire re-arms and pushes onto armed_, which would invalidate
        // next.
        armed_.erase(next);
        t->fire();
    }
    if (end > now_)
        now_ = end;
}

ClockTimer::ClockTimer(std::function<void()> onTimeout) : onTimeout_(std::move(onTimeout)) {}

ClockTimer::~ClockTimer()
{
    // setEnabled(false) already disarmed a disabled timer, so only an enabled one needs removing.
    if (enabled_)
        theClock().disarmTimer(this);
}

void ClockTimer::setEnabled(bool on)
{
    if (on == enabled_)
        return;
    enabled_ = on;
    // A changed interval takes effect at the next arm, not on the pending tick.
    if (on)
        theClock().armTimer(this, theClock().nowMs() + interval_);
    else
        theClock().disarmTimer(this);
}

void ClockTimer::fire()
{
    if (!enabled_)
        return;
    // Periodic: re-arm before the handler, which may disable the timer again.
    theClock().armTimer(this, theClock().nowMs() + interval_);
    if (onTimeout_)
        onTimeout_();
}
