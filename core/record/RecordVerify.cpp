/*
 * Checks record lines against the hash chain and reports either counts or the first fault found.
 * verifyChain keeps the last accepted chained line in Previous and compares the seq and prev of
 * each new chained line with it. Unchained lines are collected, before-chain lines are counted,
 * and the walk stops at the first fault. nextChained looks ahead to tell an inserted line from a
 * changed predecessor.
 */
#include "core/record/RecordVerify.h"

#include <QFileInfo>

#include "core/record/RecordChain.h"

namespace {

struct Previous {
    qint64 seq = 0;
    QByteArray hash;
    // The line's place in lines, so that a Changed fault can name that line rather than the one
    // that exposed the mismatch.
    size_t index = 0;
};

// The first chained line after index, with its place in the chain.
std::optional<std::pair<size_t, LineChain>> nextChained(const std::vector<FileLine>& lines, size_t index)
{
    for (size_t i = index + 1; i < lines.size(); ++i) {
        const LineChain chain = lineChain(lines[i].bytes);
        if (chain.kind == LineChain::Kind::Chained)
            return std::make_pair(i, chain);
    }
    return std::nullopt;
}

} // namespace

QString linePlace(const FileLine& line)
{
    return QStringLiteral("%1 line %2").arg(QFileInfo(line.file).fileName()).arg(line.number);
}

QString faultKindName(ChainFault::Kind kind)
{
    switch (kind) {
    case ChainFault::Kind::Changed: return QStringLiteral("changed");
    case ChainFault::Kind::Removed: return QStringLiteral("removed");
    case ChainFault::Kind::Inserted: return QStringLiteral("inserted");
    case ChainFault::Kind::NotARecord: return QStringLiteral("not a record line");
    }
    return {};
}

ChainReport verifyChain(const std::vector<FileLine>& lines)
{
    ChainReport report;
    std::optional<Previous> previous;
    // Stores the fault and returns the report as it stands; lines then includes the faulty line,
    // while chained does not.
    const auto fault = [&report](ChainFault::Kind kind, const FileLine& line, const QString& detail) {
        report.fault = ChainFault{kind, line, detail};
        return report;
    };
    for (size_t i = 0; i < lines.size(); ++i) {
        const FileLine& line = lines[i];
        ++report.lines;
        const LineChain chain = lineChain(line.bytes);
        switch (chain.kind) {
        case LineChain::Kind::NotARecord:
            return fault(ChainFault::Kind::NotARecord, line, QStringLiteral("no record line: changed, or torn by a failed write"));
        case LineChain::Kind::BeforeChain:
            // Every writer since the chain marks its lines one way or the other.
            if (previous)
                return fault(ChainFault::Kind::Inserted, line, QStringLiteral("a line without the chain's marks after the chain began"));
            // Lines without chain marks are accepted only before the first chained line.
            ++report.beforeChain;
            continue;
        case LineChain::Kind::Unchained:
            // Unchained lines leave previous untouched, so the chained line after them is compared
            // with the chained line before them.
            report.unchained.push_back(line);
            continue;
        case LineChain::Kind::Chained:
            break;
        }
        if (!previous) {
            // A seq of 1 must name kChainStart. A first line with a higher seq is taken to
            // continue lines that were not read, so its prev cannot be checked.
            if (chain.seq == 1 && chain.prev != kChainStart)
                return fault(ChainFault::Kind::Changed, line, QStringLiteral("the first line does not start from the chain's start value"));
            report.startsMidway = chain.seq > 1;
            report.firstSeq = chain.seq;
        } else if (chain.seq <= previous->seq) {
            return fault(ChainFault::Kind::Inserted, line,
                         QStringLiteral("its sequence number %1 does not follow %2").arg(chain.seq).arg(previous->seq));
        } else if (chain.seq > previous->seq + 1) {
            const qint64 from = previous->seq + 1, to = chain.seq - 1;
            return fault(ChainFault::Kind::Removed, line,
                         from == to ? QStringLiteral("the line with sequence number %1 before it is missing").arg(from)
                                    : QStringLiteral("the lines with sequence numbers %1 to %2 before it are missing").arg(from).arg(to));
        } else if (chain.prev != previous->hash) {
            // Either the line before was changed, or this one stands in the place of another: then
            // the next line still holds the hash of the line before.
            const auto next = nextChained(lines, i);
            // For example, after seq 7 comes X with seq 8 and a wrong prev, and then a line with
            // seq 8 whose prev is the hash of 7; X is the inserted line.
            if (next && next->second.seq == chain.seq && next->second.prev == previous->hash)
                return fault(ChainFault::Kind::Inserted, line, QStringLiteral("the next line follows the line before it"));
            // Otherwise the earlier line is named, since its bytes no longer hash to the value
            // this line holds.
            return fault(ChainFault::Kind::Changed, lines[previous->index],
                         QStringLiteral("%1 holds another hash of it").arg(linePlace(line)));
        }
        // The hash covers the bytes plus their line feed, the same form nextLink hashes when a
        // line is written.
        previous = Previous{chain.seq, lineHash(line.withFeed()), i};
        report.lastSeq = chain.seq;
        ++report.chained;
    }
    return report;
}
