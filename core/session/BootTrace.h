#pragma once
// The firmware update's traced transfers: every transfer is announced to the observer with its
// step, which the front end shows as one line (before a write, after the reads).
#include <cstdint>

#include "core/link/Ft.h"
#include "core/session/SessionObserver.h"

// Announces the step, then writes; the adapter layer's write result (0, -1, -2).
int TraceSend(SessionObserver& tell, BootStep step, int block, int count, FtHandle handle,
              const uint8_t* bytes, int length);
// Reads one byte and one more, then announces the step with the bytes that arrived; 0 when both
// arrived and are the expected ones, else -1.
int TraceReceivePair(SessionObserver& tell, BootStep step, FtHandle handle, uint8_t first, uint8_t second);
// Reads one byte, then announces the step; whenever exactly one byte arrived it is handed back in
// expected. 0 when it arrived and equals what was expected, else -1.
int TraceReceiveByte(SessionObserver& tell, BootStep step, int block, int count, FtHandle handle,
                     uint8_t& expected);
