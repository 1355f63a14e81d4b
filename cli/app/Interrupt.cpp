#include "cli/app/Interrupt.h"

#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstring>
#include <ctime>

namespace interrupt {
namespace {
std::atomic<bool> g_stop{false};
std::atomic<int> g_updates{0};
// When the last Ctrl-C was refused, in ms of the monotonic clock; 0: none pending.
std::atomic<long long> g_refusedAtMs{0};
constexpr long long kSecondPressMs = 3000;

static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free
                  && std::atomic<long long>::is_always_lock_free,
              "the signal handler needs lock-free flags");

long long monotonicMs()
{
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

void tell(const char* text)
{
    // write(2) is what a signal handler may use; a short write only shortens the notice.
    const ssize_t ignored = ::write(STDERR_FILENO, text, std::strlen(text));
    (void)ignored;
}

void onSigint(int) { request(); }
} // namespace

void install()
{
    struct sigaction action{};
    action.sa_handler = onSigint;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, nullptr);
    // A reader that goes away (tarvo-cli ... | head) must not end the program in the middle of an
    // exchange, least of all an update: the output is then lost, the work goes on.
    std::signal(SIGPIPE, SIG_IGN);
}

void request()
{
    if (g_updates.load() > 0 && !g_stop.load()) {
        const long long now = monotonicMs();
        const long long refused = g_refusedAtMs.load();
        if (refused == 0 || now - refused > kSecondPressMs) {
            g_refusedAtMs.store(now);
            tell("\ntarvo-cli: the update goes on: an interrupted update leaves the sensor without "
                 "firmware. Press Ctrl-C again within 3 seconds to stop it all the same.\n");
            return;
        }
        g_stop.store(true);
        tell("\ntarvo-cli: stopping the update before the next block.\n");
        return;
    }
    if (!g_stop.exchange(true))
        tell("\ntarvo-cli: stopping: the exchange under way ends, then the sensor goes back into "
             "operating mode.\n");
}

bool stopRequested() { return g_stop.load(); }

void clear()
{
    g_stop.store(false);
    g_refusedAtMs.store(0);
}

UpdateGuard::UpdateGuard() { ++g_updates; }
UpdateGuard::~UpdateGuard() { --g_updates; }

} // namespace interrupt
