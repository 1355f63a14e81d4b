#pragma once
// The firmware's block programming on a line-timed simulated adapter takes the line's time and the
// sensor's programming time and nothing else: from the connect byte to the echo of the end frame,
// the bytes of the exchange at 2400 baud plus the sensor's time for each block, and no fixed wait
// of the program in between.
#include <QtTest>

#include <algorithm>
#include <vector>

#include "core/clock/Clock.h"
#include "sim/SimBackend.h"

inline void checkProgrammingTakesLineTimeOnly(const std::vector<WireEvent>& wire, const VirtualClock& clock, int blocks,
                                              int programmingMs)
{
    using Bytes = std::vector<uint8_t>;
    const auto connect = std::find_if(wire.begin(), wire.end(), [](const WireEvent& e) {
        return e.kind == WireEvent::Write && e.bytes == Bytes{0xA3};
    });
    QVERIFY(connect != wire.end());
    const auto end = std::find_if(connect, wire.end(), [](const WireEvent& e) {
        return e.kind == WireEvent::Write && e.bytes == Bytes{0xEE, 0xEE};
    });
    QVERIFY(end != wire.end());
    const auto endEcho = std::next(end);
    QVERIFY(endEcho != wire.end() && endEcho->kind == WireEvent::Read && endEcho->bytes == (Bytes{0xEE, 0xEE}));

    // 10 bit times at 2400 baud: n bytes take n * 25 / 6 ms; a read returns on the next whole ms.
    const auto lineMs = [](int bytes) { return (bytes * 25 + 5) / 6; };
    const int64_t connectMs = lineMs(2);                     // echo A3, answer D4
    const int64_t blockMs = lineMs(67 + 1) + programmingMs; // frame echo, programming, answer
    const int64_t endMs = lineMs(2);                         // echo EE EE
    QCOMPARE(endEcho->atMs - connect->atMs, connectMs + blocks * blockMs + endMs);
    for (const VirtualClock::Wait& w : clock.waits())
        QVERIFY2(w.atMs <= connect->atMs || w.atMs >= endEcho->atMs, qPrintable(QString::number(w.atMs)));
}
