/*
 * Sends the statements on service_record and turns their rows into values. insertLines passes a
 * batch as two parallel text arrays, one of line texts and one of hashes, and then asks which of
 * those hashes the table holds under the hosts involved. linesOfHosts and filteredLines read rows
 * back as parsed JSON objects. Each of them returns none and leaves the reason in error as soon as
 * one exec fails.
 */
#include "database/RecordQueries.h"

#include <QJsonDocument>
#include <QStringList>
#include <algorithm>

#include "core/record/RecordLine.h"
#include "database/PgConnection.h"

namespace {

// The columns come from the line itself, so that they can never say something else than it.
constexpr char kInsert[] = R"SQL(
INSERT INTO service_record (host, seq, time, operator, adapter_serial, port_id, action, outcome, sha256, line)
SELECT coalesce(j.l->>'host', $1), (j.l->>'seq')::bigint, (j.l->>'time')::timestamptz, j.l->>'operator',
       j.l->>'adapter_serial', (j.l->>'port_id')::bigint, j.l->>'action', j.l->>'outcome', u.h, j.l
FROM unnest($2::text[], $3::text[]) AS u(t, h), LATERAL (SELECT u.t::jsonb AS l) AS j
ON CONFLICT DO NOTHING
)SQL";

// Only the hosts the batch names are searched, so the same hash stored under another host does not
// count as held.
constexpr char kHeld[] = R"SQL(
SELECT sha256 FROM service_record WHERE host = ANY($1::text[]) AND sha256 = ANY($2::text[])
)SQL";

// seq can be NULL in the table. The line is cast to text so that QJsonDocument can parse it.
constexpr char kOfHosts[] = R"SQL(
SELECT host, seq, sha256, line::text FROM service_record WHERE host = ANY($1::text[])
)SQL";

// A filter left empty is NULL and lets every line through.
constexpr char kFiltered[] = R"SQL(
SELECT line::text FROM (
    SELECT line, time, host, seq FROM service_record
    WHERE ($1::text[] IS NULL OR adapter_serial = ANY($1::text[]))
      AND ($2::bigint[] IS NULL OR port_id = ANY($2::bigint[]))
      AND ($3::text[] IS NULL OR action = ANY($3::text[]))
      AND ($4::text[] IS NULL OR outcome = ANY($4::text[]))
      AND ($5::timestamptz IS NULL OR time >= $5::timestamptz)
      AND ($6::timestamptz IS NULL OR time < $6::timestamptz)
    ORDER BY time DESC, host DESC, seq DESC NULLS LAST
    LIMIT $7::bigint
) AS newest
ORDER BY time, host, seq NULLS FIRST
)SQL";

// The order is kept, so the result stays index-aligned with the input list.
std::vector<QByteArray> utf8(const QStringList& texts)
{
    std::vector<QByteArray> out;
    for (const QString& t : texts)
        out.push_back(t.toUtf8());
    return out;
}

// NULL for an empty list.
QByteArray listParameter(const QStringList& texts) { return texts.isEmpty() ? QByteArray() : pgTextArray(utf8(texts)); }

// No time becomes a null QByteArray, which exec sends as SQL NULL and which turns that bound off.
// A set time goes in as recordTime text and the statement casts it to timestamptz.
QByteArray timeParameter(const std::optional<QDateTime>& time)
{
    return time ? recordTime(*time).toUtf8() : QByteArray();
}

// Text that does not parse, or that is not a JSON object, gives an empty QJsonObject.
QJsonObject object(const QByteArray& json) { return QJsonDocument::fromJson(json).object(); }

} // namespace

std::optional<Inserted> insertLines(PgConnection& db, const std::vector<OutgoingLine>& lines, const QString& localHost,
                                    const Deadline& deadline, QString& error)
{
    // texts and hashes must stay index-aligned, because unnest pairs the i-th text with the i-th
    // hash.
    std::vector<QByteArray> texts, hashes;
    // localHost is always searched, because lines that name no host are inserted under it.
    QStringList hosts{localHost};
    for (const OutgoingLine& l : lines) {
        texts.push_back(l.bytes);
        hashes.push_back(l.sha256);
        // This is the same host the statement takes with l->>'host'. An empty host adds nothing,
        // since localHost already covers it.
        const QString host = object(l.bytes).value(QLatin1String("host")).toString();
        if (!host.isEmpty() && !hosts.contains(host))
            hosts << host;
    }
    const QByteArray textArray = pgTextArray(texts), hashArray = pgTextArray(hashes);
    // The insert runs before the lookup so that the lookup sees this batch's new rows. ON CONFLICT
    // with no target skips a clash on any unique constraint. For example, take three lines where
    // one is already stored and one reuses a stored (host, seq): count is 1 and held has 2 hashes.
    // An empty batch sends "{}" and inserts nothing.
    const std::optional<PgRows> inserted = db.exec(kInsert, {localHost.toUtf8(), textArray, hashArray}, deadline, error);
    if (!inserted)
        return std::nullopt;
    const std::optional<PgRows> held = db.exec(kHeld, {pgTextArray(utf8(hosts)), hashArray}, deadline, error);
    if (!held)
        return std::nullopt;
    Inserted out;
    // affected counts only the rows actually inserted, since the skipped ones touch nothing.
    out.count = inserted->affected();
    // The statement has no ORDER BY, so held is in no set order; match it by hash.
    for (int r = 0; r < held->count(); ++r)
        out.held.push_back(held->value(r, 0));
    return out;
}

std::optional<std::vector<StoredLine>> linesOfHosts(PgConnection& db, const QStringList& hosts, const Deadline& deadline,
                                                    QString& error)
{
    // The rows come back in no set order.
    const std::optional<PgRows> rows = db.exec(kOfHosts, {pgTextArray(utf8(hosts))}, deadline, error);
    if (!rows)
        return std::nullopt;
    std::vector<StoredLine> out;
    for (int r = 0; r < rows->count(); ++r) {
        StoredLine s;
        s.host = QString::fromUtf8(rows->value(r, 0));
        // A NULL seq stays unset, where reading its empty value would give 0.
        if (!rows->isNull(r, 1))
            s.seq = rows->value(r, 1).toLongLong();
        s.sha256 = rows->value(r, 2);
        s.line = object(rows->value(r, 3));
        out.push_back(std::move(s));
    }
    return out;
}

std::optional<std::vector<QJsonObject>> filteredLines(PgConnection& db, const RecordFilter& filter, std::optional<int> limit,
                                                      const Deadline& deadline, QString& error)
{
    // Port ids go in as decimal text inside a text array literal, which the statement casts to
    // bigint[]. An empty set is NULL and lets every port through.
    std::vector<QByteArray> ids;
    for (uint32_t id : filter.portIds)
        ids.push_back(QByteArray::number(id));
    // The entries follow $1 to $7. No limit is NULL, and LIMIT NULL in PostgreSQL takes all rows.
    // With a limit of 100, the inner query keeps the newest 100 and the outer one returns them
    // oldest first.
    const std::vector<QByteArray> params{listParameter(filter.serials),
                                         ids.empty() ? QByteArray() : pgTextArray(ids),
                                         listParameter(filter.actions),
                                         listParameter(filter.outcomes),
                                         timeParameter(filter.since),
                                         timeParameter(filter.until),
                                         limit ? QByteArray::number(*limit) : QByteArray()};
    const std::optional<PgRows> rows = db.exec(kFiltered, params, deadline, error);
    if (!rows)
        return std::nullopt;
    std::vector<QJsonObject> out;
    for (int r = 0; r < rows->count(); ++r)
        out.push_back(object(rows->value(r, 0)));
    return out;
}
