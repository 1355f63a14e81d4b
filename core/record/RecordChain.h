#pragma once
// The hash chain of the service record. Each chained line carries its sequence number and the hex
// SHA-256 of the chained line before it (its bytes as written, line feed included); the first line
// of a record starts from a fixed value. A line written without the record's lock is marked
// unchained and stands outside the chain; lines written before the chain existed carry neither.
#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <optional>

#include "core/record/RecordLine.h"

// What the first chained line of a record names as the line before it.
inline constexpr char kChainStart[] = "0000000000000000000000000000000000000000000000000000000000000000";

// Hex SHA-256 of a line's bytes as written: its line feed included.
QByteArray lineHash(const QByteArray& lineWithFeed);

// Which kind of line a line of the record is, and its place in the chain.
struct LineChain {
    enum class Kind {
        Chained,     // seq and prev
        Unchained,   // written without the lock
        BeforeChain, // a record line of a version without the chain
        NotARecord,  // no JSON object, or chain marks that are not well formed
    };
    Kind kind = Kind::NotARecord;
    qint64 seq = 0;
    QByteArray prev;
};
// line: without its line feed.
LineChain lineChain(const QByteArray& line);
// The same for a line already read as JSON.
LineChain lineChain(const QJsonObject& line);
// A line of the record as JSON, with its place in the chain when asked; none when it is no record
// line (torn, or changed past reading).
std::optional<QJsonObject> recordObject(const QByteArray& line, LineChain* chain = nullptr);

// The link the next chained line of the record at path gets: after the last chained line of the
// file or, when it has none (just rotated), of the kept files before it; the chain's start when
// there is none at all.
ChainLink nextLink(const QString& path);
