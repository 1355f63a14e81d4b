#pragma once
// The service record: one JSON line per command a technician ran on a sensor, appended to a file
// of the user's state folder, so it can be shown later what was set on which sensor and when.
//
// Each line is written with a single write() on a file opened for appending, so lines of several
// sessions, threads and processes never interleave. The file is rotated before it would grow past
// 1 MiB; five older files are kept (.1 newest, .5 oldest). A write that fails is reported as a
// value and never stops the command it records.
#include <QByteArray>
#include <QDateTime>
#include <QJsonValue>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

// Values in the order they are written: {"level_max", 200}, {"file", "x.hex"}.
using RecordValues = std::vector<std::pair<QString, QJsonValue>>;

// What the sensor said it is.
struct SensorIdentification {
    QString firmware;   // "V2.3"
    int hardwareId = 0;
    QString model;      // from the model table, or the ID in decimal
};

struct ServiceEntry {
    QString source;     // the front end: "window" or "cli"
    uint32_t portId = 0;
    QString adapterSerial;                       // empty: the adapter has none, or it is gone
    bool simulated = false;                      // the sensor was a simulated one
    std::optional<SensorIdentification> sensor;  // unknown when the command did not learn it
    QString action;     // "read", "send", "teach", "calibrate", "store-reference", "eeprom-write", "update"
    QString detail;     // e.g. "open", "covered", "min", "max", "temperature", "connect"; empty: none
    QString outcome;    // "ok", "failed", "cancelled"
    QString reason;     // why it was not ok, in a few words
    RecordValues before; // the sensor's values before a changing command; empty: not written
    RecordValues after;
};

// The result of an append: written, or why not.
struct RecordWrite {
    bool written = false;
    QString error;
};

// The time of a line: ISO 8601 with milliseconds and the offset from UTC ("+01:00", also "+00:00").
QString recordTime(const QDateTime& time);
// One line of the record, newline included; keys in a fixed order, empty optional parts left out.
QByteArray serviceRecordLine(const ServiceEntry& entry, const QDateTime& time);

class ServiceRecord {
public:
    static constexpr qint64 kRotateBytes = 1024 * 1024;
    static constexpr int kKeptFiles = 5;

    // $XDG_STATE_HOME/tarvo/service-record.jsonl; ~/.local/state when the variable is unset,
    // empty or not an absolute path.
    static QString defaultPath();

    explicit ServiceRecord(QString path = defaultPath(), qint64 rotateBytes = kRotateBytes);

    QString path() const { return path_; }
    // Where the time of a line comes from; the computer's clock unless set.
    void setClock(std::function<QDateTime()> now);

    // Stamps the entry with the time and appends it as one line. Creates the folder when it is
    // missing. Safe to call from several threads and processes at once; never throws, never waits
    // for another writer.
    RecordWrite append(const ServiceEntry& entry) const;

private:
    RecordWrite appendLine(const QByteArray& line) const;
    void rotate(qint64 incoming) const;

    QString path_;
    qint64 rotateBytes_;
    std::function<QDateTime()> now_;
};
