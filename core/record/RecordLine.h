#pragma once
// One line of the service record as it is written: a JSON object on one line, its keys in a fixed
// order, so that the bytes of a line, which the next line's hash covers, follow from its content.
//
// A line begins with its place in the hash chain (seq, prev), or with "unchained":true when it was
// written without the record's lock; then the time, who and where, and what was done.
#include <QByteArray>
#include <QDateTime>
#include <QJsonValue>
#include <QString>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "core/record/Station.h"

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

// A line's place in the hash chain.
struct ChainLink {
    qint64 seq = 1;
    QByteArray prev; // hex SHA-256 of the chained line before it, or the chain's start value
};

// What the writer adds to an entry when it writes it.
struct LineStamp {
    QDateTime time;
    Station station;
    std::optional<ChainLink> link; // none: written without the lock, outside the chain
};

// The time of a line: ISO 8601 with milliseconds and the offset from UTC ("+01:00", also "+00:00").
QString recordTime(const QDateTime& time);
// One line of the record, newline included; keys in a fixed order, empty optional parts left out.
QByteArray serviceRecordLine(const ServiceEntry& entry, const LineStamp& stamp);
