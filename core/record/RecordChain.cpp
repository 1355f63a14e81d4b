/*
 * Classifies record lines by their chain marks and finds the link that a new chained line must
 * carry. recordObject parses a line as JSON and hands the object to the object form of lineChain,
 * which sorts it into chained, unchained, before-chain or not a record. The byte form of lineChain
 * is a thin wrapper over recordObject. nextLink scans the current file from its end, then the kept
 * files newest first, and falls back to the chain's start value.
 */
#include "core/record/RecordChain.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>

#include "core/record/RecordFiles.h"
#include "core/record/ServiceRecord.h"

namespace {

// Only lowercase hex of exactly 64 characters passes, the form lineHash produces; an uppercase
// digit or a wrong length makes the line not a record.
bool isHash(const QString& text)
{
    if (text.size() != 64)
        return false;
    return std::all_of(text.begin(), text.end(), [](QChar c) {
        return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'));
    });
}

// A whole number a double holds exactly.
std::optional<qint64> wholeNumber(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double d = value.toDouble();
    // 3.0 passes as 3, while 1.5 or 1e300 is refused, so a seq that is not such a whole number
    // makes the line not a record.
    if (d != std::trunc(d) || std::fabs(d) > 9007199254740992.0)
        return std::nullopt;
    return static_cast<qint64>(d);
}

// The link after the last chained line of a file; none when it holds no chained line. Reads from
// the end, a growing piece at a time: the line looked for is nearly always the last one.
std::optional<ChainLink> linkAfterLastLine(const QString& name)
{
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const qint64 size = file.size();
    // The pieces grow from 16 KiB to 64 KiB, 256 KiB and so on; once a piece reaches the file's
    // start, from is 0 and this pass is the last.
    for (qint64 piece = 16 * 1024;; piece *= 4) {
        const qint64 from = std::max<qint64>(0, size - piece);
        if (!file.seek(from))
            return std::nullopt;
        const QList<QByteArray> lines = file.read(size - from).split('\n');
        // The last piece has no line feed after it: no whole line. The first is cut off unless the
        // file's start was read.
        for (qsizetype i = lines.size() - 2; i >= (from == 0 ? 0 : 1); --i) {
            const LineChain chain = lineChain(lines[i]);
            // The next link takes seq plus one and the hash of the bytes with their line feed, as
            // they were written.
            if (chain.kind == LineChain::Kind::Chained)
                return ChainLink{chain.seq + 1, lineHash(lines[i] + '\n')};
        }
        // The whole file was read without finding a chained line, as in an empty file or one
        // holding only unchained lines.
        if (from == 0)
            return std::nullopt;
    }
}

} // namespace

QByteArray lineHash(const QByteArray& lineWithFeed)
{
    return QCryptographicHash::hash(lineWithFeed, QCryptographicHash::Sha256).toHex();
}

LineChain lineChain(const QByteArray& line)
{
    LineChain chain;
    recordObject(line, &chain);
    return chain;
}

std::optional<QJsonObject> recordObject(const QByteArray& line, LineChain* chain)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(line, &error);
    // A torn or altered line lands here; the caller's LineChain is reset, so it reads NotARecord.
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        if (chain)
            *chain = LineChain{};
        return std::nullopt;
    }
    QJsonObject o = doc.object();
    const LineChain found = lineChain(o);
    if (chain)
        *chain = found;
    // A line that is valid JSON is still refused when its chain marks are malformed.
    if (found.kind == LineChain::Kind::NotARecord)
        return std::nullopt;
    return o;
}

LineChain lineChain(const QJsonObject& o)
{
    LineChain chain;
    const bool hasSeq = o.contains(QLatin1String("seq"));
    const bool hasPrev = o.contains(QLatin1String("prev"));
    const bool hasMark = o.contains(QLatin1String("unchained"));
    // Either chain key makes the line claim a place in the chain. Then seq must be a whole number
    // of at least 1, prev must be a hash, and the unchained mark must be absent, or the default
    // NotARecord is returned; a seq of 0 fails, for example.
    if (hasSeq || hasPrev) {
        const std::optional<qint64> seq = wholeNumber(o.value(QLatin1String("seq")));
        const QString prev = o.value(QLatin1String("prev")).toString();
        if (hasMark || !seq || *seq < 1 || !isHash(prev))
            return chain;
        chain.kind = LineChain::Kind::Chained;
        chain.seq = *seq;
        chain.prev = prev.toLatin1();
    } else if (hasMark) {
        // Only the literal true counts; "unchained":false or a string makes the line not a record.
        if (o.value(QLatin1String("unchained")) != QJsonValue(true))
            return chain;
        chain.kind = LineChain::Kind::Unchained;
    } else if (o.value(QLatin1String("action")).isString() && o.value(QLatin1String("time")).isString()) {
        chain.kind = LineChain::Kind::BeforeChain;
    }
    return chain;
}

ChainLink nextLink(const QString& path)
{
    if (const std::optional<ChainLink> link = linkAfterLastLine(path))
        return *link;
    // When the current file holds no chained line, the kept files are tried from path.1, the
    // newest, outward.
    for (int n = 1; n <= ServiceRecord::kKeptFiles; ++n)
        if (const std::optional<ChainLink> link = linkAfterLastLine(keptFile(path, n)))
            return *link;
    return ChainLink{1, QByteArray(kChainStart)};
}
