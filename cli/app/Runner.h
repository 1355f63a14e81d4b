#pragma once
// One run of tarvo-cli over the adapters the program lists: the command is checked, its files
// loaded, the adapters chosen, and each chosen adapter worked on by a session of its own: the
// sensor connected, the command's work done, the sensor put back into operating mode. Several
// adapters run at once, one thread each; their blocks are printed in list order at the end.
#include "cli/app/Invocation.h"

class Console;

// Returns the exit status. The adapter list must be installed (installAdapterSources or a test's).
int runInvocation(const Invocation& invocation, Console& console);
