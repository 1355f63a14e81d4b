#pragma once
// What tarvo-cli tells the shell; with several adapters the highest of their statuses.

constexpr int kExitDone = 0;
// A sensor or adapter failed: no answer, verification failed, calibration refused, firmware that
// does not fit, a difference found, or the command stopped by Ctrl-C.
constexpr int kExitFailed = 1;
// The command line is wrong, or a command that changes the sensor came without --yes.
constexpr int kExitUsage = 2;
// A file cannot be read or written, or is not valid.
constexpr int kExitFile = 3;
