#pragma once
// Ctrl-C: the exchange under way ends, then the command stops and says what was done. While a
// firmware update is being programmed the first Ctrl-C is refused (an interrupted update leaves
// the sensor without firmware); a second one within three seconds stops it all the same.
namespace interrupt {

// Catches SIGINT for the rest of the program, and lets writes to a closed pipe fail instead of
// ending the program.
void install();
// What a Ctrl-C does; the signal handler calls it, tests may too. Safe inside a signal handler.
void request();
// Whether the commands should stop at their next step.
bool stopRequested();
// Forgets a request (a new run in the same process).
void clear();

// While one lives (on any thread), Ctrl-C asks twice before it stops.
class UpdateGuard {
public:
    UpdateGuard();
    ~UpdateGuard();
    UpdateGuard(const UpdateGuard&) = delete;
    UpdateGuard& operator=(const UpdateGuard&) = delete;
};

} // namespace interrupt
