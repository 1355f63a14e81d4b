#pragma once
// What must reach the screen while an exchange with the sensor runs, told to the front end that
// started it: the adapter opening, the line sequences, the start of each read (a window takes in
// its pending events there), the data-output dumps, and the progress of sending and of the
// firmware update. What an exchange came to is its result, not an event. Every event has a default
// that does nothing.
#include <cstdint>

#include "core/session/SessionTypes.h"

class SessionObserver {
public:
    virtual ~SessionObserver() = default;

    // The adapter was opened on demand (true), or could not be opened (false).
    virtual void adapterOpened(bool /*ok*/) {}

    // Connect and disconnect: the CBUS line sequence begins, and (connect only) ends before the
    // handshake. Nobody should act on the sensor meanwhile.
    virtual void lineSequenceStarted() {}
    virtual void lineSequenceFinished() {}

    // A read-all starts (before the adapter is opened on demand), also one within another call;
    // then each of its attempts (1..3).
    virtual void readAllStarting() {}
    virtual void readAttemptStarting(int /*attempt*/) {}
    // 140 bytes arrived in an attempt, before their checksum is judged.
    virtual void blockArrived(const uint8_t* /*block140*/) {}

    // Sending the settings: a pass starts (before its parameters are taken), a parameter frame and
    // its echo went over the line, the read-back starts, the read-back was compared.
    virtual void sendPassStarting(int /*pass*/) {}
    virtual void parameterWritten(int /*index*/) {}
    virtual void verifying() {}
    virtual void verificationCompared(const ParameterSet& /*sent*/, const ParameterSet& /*readBack*/,
                                      int /*firstDifference*/) {}

    // Firmware update through the bootloader: a traced transfer (the label's moment: before a
    // write, after a read), programming started with this many blocks, a block starts, a block's
    // answer. The bytes are the ones written or received.
    virtual void bootTrace(BootStep /*step*/, int /*block*/, int /*count*/, const uint8_t* /*bytes*/,
                           int /*length*/) {}
    virtual void programmingStarted(int /*blockCount*/) {}
    virtual void blockStarting(int /*block*/, int /*blockCount*/) {}
    virtual void blockAnswered(int /*block*/, bool /*programmed*/) {}
};
