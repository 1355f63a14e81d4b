/*
 * Formats wire events and bytes as text for the session suites, records each session callback as
 * one line of text, builds the rig around one simulated sensor, and makes firmware images from
 * runs of bytes. The recorder's note() feeds its event list and, through toTimeline, the rig's
 * marks. Each mark stores how many wire events existed when it happened, and timeline() uses that
 * count to merge the marks with the backend's wire. The rig installs its virtual clock and adapter
 * list when it is made, and its destructor closes the session before giving the previous ones
 * back.
 */
#include "support/SensorRig.h"

#include <algorithm>

#include "core/update/TextSource.h"
#include "support/HexRecords.h"

namespace {
// Reads longer than this show only their counts in wireText, and bootTrace uses the same limit to
// show "N bytes" instead of hex.
constexpr size_t kShownReadBytes = 8;

QString wireText(const WireEvent& e)
{
    // A long read shows only its byte count and value, so a 140-byte block stays on one short
    // line; shorter reads use WireEvent::text().
    if (e.kind == WireEvent::Read && e.bytes.size() > kShownReadBytes)
        return QStringLiteral("read %1/%2").arg(e.bytes.size()).arg(e.value);
    return QString::fromStdString(e.text());
}
} // namespace

// Two upper-case hex digits per byte, joined by single spaces: {0xEE, 0x09} gives "EE 09", and no
// bytes give an empty string.
QString hexText(const uint8_t* bytes, size_t count)
{
    QStringList parts;
    for (size_t i = 0; i < count; ++i)
        parts << QStringLiteral("%1").arg(bytes[i], 2, 16, QLatin1Char('0')).toUpper();
    return parts.join(QLatin1Char(' '));
}

QString hexText(const std::vector<uint8_t>& bytes) { return hexText(bytes.data(), bytes.size()); }

// ---- the recording observer ----

void EventRecorder::note(const QString& event)
{
    // The event goes into events first, then to the timeline, then to onEvent, so a test's onEvent
    // already finds it in both.
    events << event;
    if (toTimeline)
        toTimeline(event);
    if (onEvent)
        onEvent(event);
}

void EventRecorder::adapterOpened(bool ok) { note(ok ? "adapter opened" : "adapter not opened"); }
void EventRecorder::lineSequenceStarted() { note("lines start"); }
void EventRecorder::lineSequenceFinished() { note("lines done"); }
void EventRecorder::readAllStarting() { note("read-all"); }
void EventRecorder::blockArrived(const uint8_t*) { note("block arrived"); }

void EventRecorder::sendPassStarting(int pass) { note(QStringLiteral("pass %1").arg(pass)); }
void EventRecorder::parameterWritten(int index) { note(QStringLiteral("parameter %1").arg(index)); }
void EventRecorder::verifying() { note("verifying"); }

void EventRecorder::verificationCompared(const ParameterSet&, const ParameterSet&, int firstDifference)
{
    // A negative index means the sent and read-back sets matched.
    note(firstDifference < 0 ? QStringLiteral("compared equal")
                             : QStringLiteral("compared differs at %1").arg(firstDifference));
}

void EventRecorder::bootTrace(BootStep step, int block, int count, const uint8_t* bytes, int length)
{
    // The whole transfer is kept in traced even when the text shows only its length: 67 bytes give
    // "67 bytes", while two give "A3 D4".
    traced.emplace_back(bytes, bytes + length);
    const QString shown = length > int(kShownReadBytes) ? QStringLiteral("%1 bytes").arg(length)
                                                         : hexText(bytes, size_t(length));
    const QString at = QStringLiteral("%1/%2").arg(block).arg(count);
    switch (step) {
    case BootStep::ConnectSent:
        note("trace connect sent " + shown);
        return;
    case BootStep::ConnectAnswered:
        // An answer of no bytes leaves shown empty, and trimmed() drops the trailing space to give
        // "trace connect answered".
        note(("trace connect answered " + shown).trimmed());
        return;
    case BootStep::BlockSent:
        note("trace block " + at + " sent " + shown);
        return;
    case BootStep::BlockAnswered:
        note(("trace block " + at + " answered " + shown).trimmed());
        return;
    case BootStep::EndSent:
        note("trace end " + at + " sent " + shown);
        return;
    }
}

void EventRecorder::programmingStarted(int blockCount) { note(QStringLiteral("programming %1 blocks").arg(blockCount)); }

void EventRecorder::blockStarting(int block, int blockCount)
{
    note(QStringLiteral("block %1 of %2").arg(block).arg(blockCount));
}

void EventRecorder::blockAnswered(int block, bool programmed)
{
    note(QStringLiteral("block %1 %2").arg(block).arg(programmed ? "programmed" : "refused"));
}

// ---- the rig ----

SensorRig::SensorRig() : SensorRig(Options{}) {}

// previousBackends_ is taken in the initialiser list, before the constructor body replaces the
// adapter list, so the destructor can restore it.
SensorRig::SensorRig(Options options)
    : sensor(std::make_shared<sim::Sensor>()),
      backend(std::make_shared<SimBackend>(sensor, kPortId)),
      session(kPortId),
      previousBackends_(adapterBackends())
{
    setClock(&clock);
    if (options.configurationMode)
        sensor->setMode(sim::Mode::Configuration);
    // With adapter off, the list is empty and the session finds no adapter to open.
    setAdapterBackends(options.adapter ? std::vector<std::shared_ptr<AdapterBackend>>{backend}
                                       : std::vector<std::shared_ptr<AdapterBackend>>{});
    session.setObserver(&observer);
    // A mark stores the wire's length at that moment, so a wait shown after two wire events lands
    // before the third in timeline().
    clock.onSleep = [this](int ms) { marks_.push_back({backend->wire().size(), QStringLiteral("wait %1").arg(ms)}); };
    observer.toTimeline = [this](const QString& event) { marks_.push_back({backend->wire().size(), "> " + event}); };
}

SensorRig::~SensorRig()
{
    // The session is closed while the rig's clock and backend are still installed, and it is
    // detached from the observer before the observer goes.
    session.close();
    session.setObserver(nullptr);
    clock.onSleep = nullptr;
    setAdapterBackends(previousBackends_);
    setClock(nullptr);
}

void SensorRig::open()
{
    session.ensureOpen();
    clear();
}

void SensorRig::clear()
{
    backend->clearWire();
    clock.clearWaits();
    marks_.clear();
    observer.events.clear();
    observer.traced.clear();
    // Later elapsedMs() calls count from this point.
    since_ = clock.nowMs();
}

QStringList SensorRig::writes() const
{
    QStringList out;
    for (const auto& w : backend->writes())
        out << hexText(w);
    return out;
}

QStringList SensorRig::wire() const
{
    QStringList out;
    for (const WireEvent& e : backend->wire())
        out << wireText(e);
    return out;
}

int SensorRig::count(WireEvent::Kind kind) const
{
    const auto& w = backend->wire();
    return int(std::count_if(w.begin(), w.end(), [kind](const WireEvent& e) { return e.kind == kind; }));
}

QList<int> SensorRig::waits() const
{
    QList<int> out;
    for (const auto& w : clock.waits())
        out << w.ms;
    return out;
}

QStringList SensorRig::timeline(const QStringList& prefixes) const
{
    QStringList all;
    const auto& w = backend->wire();
    size_t mark = 0;
    // The loop runs one step past the last wire event so that marks made after it still come out.
    // A mark with wireIndex i is placed before wire event i.
    for (size_t i = 0; i <= w.size(); ++i) {
        for (; mark < marks_.size() && marks_[mark].wireIndex <= i; ++mark)
            all << marks_[mark].text;
        if (i < w.size())
            all << wireText(w[i]);
    }
    if (prefixes.isEmpty())
        return all;
    QStringList kept;
    for (const QString& entry : all)
        if (std::any_of(prefixes.begin(), prefixes.end(), [&](const QString& p) { return entry.startsWith(p); }))
            kept << entry;
    return kept;
}

// ---- firmware images ----

std::vector<uint8_t> pattern(int address, int count)
{
    std::vector<uint8_t> out;
    for (int i = 0; i < count; ++i)
        out.push_back(uint8_t(((address + i) * 7 + 3) & 0xFF));
    return out;
}

FirmwareImage imageWith(const std::map<int, std::vector<uint8_t>>& runs)
{
    std::string text;
    for (const auto& [address, bytes] : runs)
        for (size_t at = 0; at < bytes.size(); at += 16) {
            const size_t n = std::min<size_t>(16, bytes.size() - at);
            const QByteArray chunk(reinterpret_cast<const char*>(bytes.data() + at), qsizetype(n));
            text += record(0, address + int(at), chunk).toStdString() + "\n";
        }
    // The Intel HEX end-of-file record closes the text.
    text += ":00000001FF\n";
    FirmwareImage image;
    // Both regions are created and filled with 0xFF before loading, so addresses that no run
    // covers read as 0xFF.
    image.regions[FirmwareImage::kApplication].create(FirmwareImage::kApplicationFirst,
                                                      FirmwareImage::kApplicationLast, 0xFFFFFFFFu, 0xFF);
    image.regions[FirmwareImage::kUpper].create(FirmwareImage::kUpperFirst, FirmwareImage::kUpperLast, 0xFFFFFFFFu,
                                                0xFF);
    MemoryTextSource source(text);
    hex2bin(source, FirmwareImage::kRegionCount, image.regions, nullptr);
    return image;
}
