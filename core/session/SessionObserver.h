#pragma once
// What happens during an exchange with the sensor, told to the front end that started it. Every
// event has a default that does nothing; a front end turns the ones it cares for into its own words.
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

    // Read-all: one cycle of up to three attempts starts (before the adapter is opened on demand).
    virtual void readAllStarting(ReadPurpose /*purpose*/) {}
    // 140 bytes arrived in an attempt, before their checksum is judged.
    virtual void blockArrived(const uint8_t* /*block140*/) {}
    // The attempt's block passed its checksum (told before the attempt's purge).
    virtual void blockAccepted(const uint8_t* /*block140*/) {}
    // An attempt ended (after its purge), accepted or not.
    virtual void readAttemptFinished(int /*attempt*/, bool /*accepted*/) {}
    // The cycle ended: an accepted block, or three failed attempts.
    virtual void readAllFinished(const ReadAllResult& /*result*/) {}

    // Sending the settings: a pass starts (before its parameters are taken), a parameter frame and
    // its echo went over the line, the read-back starts, the read-back was compared.
    virtual void sendPassStarting(int /*pass*/) {}
    virtual void parameterWritten(int /*index*/) {}
    virtual void verifying() {}
    virtual void verificationCompared(const ParameterSet& /*sent*/, const ParameterSet& /*readBack*/,
                                      int /*firstDifference*/) {}

    // A calibration command's reply was judged (before the refresh read of a good calibration).
    virtual void calibrationJudged(const CalibrationReply& /*reply*/) {}

    // Temperature calibration: the new offset was read back (matching or not); the calibration
    // date is read, or was written for the first time.
    virtual void temperatureOffsetChecked(bool /*matches*/) {}
    virtual void calibrationDateReading() {}
    virtual void calibrationDateRead(const CalibrationDate& /*date*/) {}
    virtual void calibrationDateWritten(const CalibrationDate& /*date*/) {}

    // Firmware update through the bootloader: a traced transfer (the label's moment: before a
    // write, after a read), programming started with this many blocks, a block starts, a block's
    // answer. The bytes are the ones written or received.
    virtual void bootTrace(BootStep /*step*/, int /*block*/, int /*count*/, const uint8_t* /*bytes*/,
                           int /*length*/) {}
    virtual void programmingStarted(int /*blockCount*/) {}
    virtual void blockStarting(int /*block*/, int /*blockCount*/) {}
    virtual void blockAnswered(int /*block*/, bool /*programmed*/) {}
};
