#pragma once
// The rig of the session's suites: a Session on the adapter of one simulated sensor, on the virtual
// clock, with an observer that writes down everything the session tells. No window and no
// QApplication. What a test looks at is what the sensor sees (the bytes on the wire, the waits on
// the clock, both in their order) and what the session hands back.
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "core/link/AdapterBackend.h"
#include "core/clock/Clock.h"
#include "core/session/Session.h"
#include "core/update/HexImage.h"
#include "sim/Sensor.h"
#include "sim/SimBackend.h"

// What a session told its front end, one line of text per event, in order:
//   "adapter opened", "adapter not opened", "lines start", "lines done", "read-all", "block arrived",
//   "pass 0", "parameter 11", "verifying", "compared equal", "compared differs at 6",
//   "trace connect sent A3", "trace connect answered A3 D4", "trace block 0/3 sent 67 bytes",
//   "trace block 0/3 answered 00", "trace end 2/3 sent EE EE",
//   "programming 3 blocks", "block 0 of 3", "block 0 programmed|refused".
class EventRecorder : public SessionObserver {
public:
    QStringList events;
    // The bytes of every traced transfer of the firmware update, in order.
    std::vector<std::vector<uint8_t>> traced;
    // Runs after each event is written down: lets a test act while a long exchange runs.
    std::function<void(const QString& event)> onEvent;

    void adapterOpened(bool ok) override;
    void lineSequenceStarted() override;
    void lineSequenceFinished() override;
    void readAllStarting() override;
    void blockArrived(const uint8_t* block140) override;
    void sendPassStarting(int pass) override;
    void parameterWritten(int index) override;
    void verifying() override;
    void verificationCompared(const ParameterSet& sent, const ParameterSet& readBack, int firstDifference) override;
    void bootTrace(BootStep step, int block, int count, const uint8_t* bytes, int length) override;
    void programmingStarted(int blockCount) override;
    void blockStarting(int block, int blockCount) override;
    void blockAnswered(int block, bool programmed) override;

    // Written down in the rig's timeline too, when it is given one.
    std::function<void(const QString& event)> toTimeline;

private:
    void note(const QString& event);
};

class SensorRig {
public:
    // The simulated adapter's port ID.
    static constexpr uint32_t kPortId = 0x7A5F0001;

    struct Options {
        bool adapter = true;           // the simulated adapter is in the adapter list
        bool configurationMode = true; // the sensor answers commands (as after a connect)
    };
    SensorRig();
    explicit SensorRig(Options options);
    // Closes the session, then gives back the adapter list and the clock that were there before.
    ~SensorRig();
    SensorRig(const SensorRig&) = delete;
    SensorRig& operator=(const SensorRig&) = delete;

    // Opens the adapter, then forgets the opening (wire, waits, timeline and events).
    void open();
    // Forgets the wire, the waits, the timeline and the events so far.
    void clear();

    // Each write as "01 FE FF".
    QStringList writes() const;
    // Each wire event as its text; a read of more than eight bytes shows only its counts
    // ("read 140/140"), shorter ones their bytes too ("read 3/3 01 FE FF").
    QStringList wire() const;
    int count(WireEvent::Kind kind) const;
    // The fixed waits, in ms.
    QList<int> waits() const;
    // Wire events (as in wire()), fixed waits ("wait 250") and the session's events ("> lines done")
    // in the order they happened. With prefixes: only the entries that start with one of them.
    QStringList timeline(const QStringList& prefixes = {}) const;
    // Virtual time since the last clear (or since the rig was made).
    int64_t elapsedMs() const { return clock.nowMs() - since_; }

    VirtualClock clock;
    std::shared_ptr<sim::Sensor> sensor;
    std::shared_ptr<SimBackend> backend;
    EventRecorder observer;
    Session session;

private:
    // Something that happened between two wire events: it came after the first `wireIndex` of them.
    struct Mark {
        size_t wireIndex;
        QString text;
    };
    std::vector<Mark> marks_;
    int64_t since_ = 0;
    std::vector<std::shared_ptr<AdapterBackend>> previousBackends_;
};

// Hex text of bytes: "EE F9 E7".
QString hexText(const uint8_t* bytes, size_t count);
QString hexText(const std::vector<uint8_t>& bytes);

// A firmware image as the HEX loader leaves it: both regions preset to 0xFF, these runs of bytes
// written at their start addresses, the loaded bounds set.
FirmwareImage imageWith(const std::map<int, std::vector<uint8_t>>& runs);
// Bytes that differ from address to address and never make a block of 0xFF.
std::vector<uint8_t> pattern(int address, int count);
