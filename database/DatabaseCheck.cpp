/*
 * Compares the station's record file, line by line, with what the plant database holds for the
 * hosts the file names. Each parsable line is keyed by host and line hash, and the stored lines
 * are indexed by that key and by host and sequence number. A line that matches both key and
 * content counts as same. A keyed line with other content, or a chained line whose sequence slot
 * is taken, differs. A delivered line found neither way is missing, and any later line is waiting.
 * Only the first missing or differing line is kept.
 */
#include "database/DatabaseCheck.h"

#include <QHash>
#include <QJsonObject>

#include "core/record/RecordChain.h"
#include "database/PgConnection.h"
#include "database/RecordQueries.h"

DatabaseComparison compareWithDatabase(const std::vector<FileLine>& lines, const QByteArray& deliveredUpTo,
                                       const PlantDatabase& db, const QString& localHost, const Deadline& deadline)
{
    DatabaseComparison result;
    struct Line {
        const FileLine* file;
        QJsonObject object;
        QString host;
        LineChain chain;
        QByteArray hash;
    };
    std::vector<Line> record;
    QStringList hosts{localHost};
    size_t delivered = 0; // lines before this index count as delivered
    for (const FileLine& l : lines) {
        LineChain chain;
        std::optional<QJsonObject> object = recordObject(l.bytes, &chain);
        if (!object)
            continue; // never delivered; the chain walk names it
        Line line{&l, std::move(*object), {}, chain, lineHash(l.withFeed())};
        line.host = line.object.value(QLatin1String("host")).toString(localHost);
        if (!hosts.contains(line.host))
            hosts << line.host;
        record.push_back(std::move(line));
        if (!deliveredUpTo.isEmpty() && record.back().hash == deliveredUpTo)
            delivered = record.size();
    }

    const std::unique_ptr<PgConnection> connection = PgConnection::open(db.conninfo, deadline, result.error);
    if (!connection)
        return result;
    const std::optional<std::vector<StoredLine>> stored = linesOfHosts(*connection, hosts, deadline, result.error);
    if (!stored)
        return result;
    QHash<QByteArray, const StoredLine*> byHash;
    QHash<QString, const StoredLine*> bySeq;
    for (const StoredLine& s : *stored) {
        // Host and hash are joined with a space, so the same hash under two hosts stays two
        // entries.
        byHash.insert(s.host.toUtf8() + ' ' + s.sha256, &s);
        if (s.seq)
            bySeq.insert(s.host + QLatin1Char(' ') + QString::number(*s.seq), &s);
    }
    for (size_t i = 0; i < record.size(); ++i) {
        const Line& line = record[i];
        const StoredLine* held = byHash.value(line.host.toUtf8() + ' ' + line.hash);
        const bool chained = line.chain.kind == LineChain::Kind::Chained;
        if (held && held->line == line.object) {
            ++result.same;
            continue;
        }
        // The table's copy was changed, or the file's line since it was delivered.
        if (held || (chained && bySeq.contains(line.host + QLatin1Char(' ') + QString::number(line.chain.seq)))) {
            if (!result.differs && !result.missing)
                result.differs = *line.file;
            continue;
        }
        if (i < delivered) {
            if (!result.differs && !result.missing)
                result.missing = *line.file;
            continue;
        }
        ++result.waiting;
    }
    return result;
}
