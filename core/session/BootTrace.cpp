/*
 * Wraps the adapter's write and reads for the firmware update so that each transfer is reported to
 * the observer with its step, block and count, then returns the adapter-style status that the
 * bootloader loop judges.
 */
#include "core/session/BootTrace.h"

int TraceSend(SessionObserver& tell, BootStep step, int block, int count, FtHandle handle,
              const uint8_t* bytes, int length)
{
    // A negative length is reported as zero bytes but is still passed on to the write unchanged.
    tell.bootTrace(step, block, count, bytes, length < 0 ? 0 : length);
    return FtWrite(handle, bytes, length);
}

int TraceReceivePair(SessionObserver& tell, BootStep step, FtHandle handle, uint8_t first, uint8_t second)
{
    uint8_t a = 0, b = 0;
    const int r1 = FtRead(handle, &a, 1);
    const int r2 = FtRead(handle, &b, 1);
    // Only the bytes that actually arrived, in the order they came.
    uint8_t got[2] = {};
    int n = 0;
    if (r1 == 1)
        got[n++] = a;
    if (r2 == 1)
        got[n++] = b;
    tell.bootTrace(step, 0, 0, got, n);
    // Both reads must return one byte each and match in order; for example, the right bytes
    // swapped still give kFtError.
    return (r1 + r2 == 2 && a == first && b == second) ? kFtDone : kFtError;
}

int TraceReceiveByte(SessionObserver& tell, BootStep step, int block, int count, FtHandle handle,
                     uint8_t& expected)
{
    uint8_t got = 0;
    const int r = FtRead(handle, &got, 1);
    tell.bootTrace(step, block, count, &got, r == 1 ? 1 : 0);
    if (r != 1)
        return kFtError;
    const bool same = got == expected;
    // This is reached only when a byte arrived; on no byte, expected keeps its value, which lets
    // the caller tell no answer from a different answer.
    expected = got; // a different answer goes back to the caller
    return same ? kFtDone : kFtError;
}
