/*
 * Decides whether a parsed record line passes a RecordFilter, and turns typed times into bounds
 * for it. Each list criterion is skipped when it is empty. The time bounds compare against
 * lineTime, which parses the line's ISO time.
 */
#include "core/record/RecordFilter.h"

#include <QRegularExpression>
#include <algorithm>

bool RecordFilter::matches(const QJsonObject& line) const
{
    if (!serials.isEmpty() && !serials.contains(line.value(QLatin1String("adapter_serial")).toString()))
        return false;
    if (!portIds.empty()) {
        // A missing or non-numeric port_id becomes -1, which equals no uint32_t, so such a line
        // fails whenever port IDs are given.
        const double id = line.value(QLatin1String("port_id")).toDouble(-1);
        if (std::none_of(portIds.begin(), portIds.end(), [id](uint32_t p) { return double(p) == id; }))
            return false;
    }
    if (!actions.isEmpty() && !actions.contains(line.value(QLatin1String("action")).toString()))
        return false;
    if (!outcomes.isEmpty() && !outcomes.contains(line.value(QLatin1String("outcome")).toString()))
        return false;
    if (since || until) {
        const QDateTime time = lineTime(line);
        // Once either bound is set, a line without a readable time is dropped.
        if (!time.isValid() || (since && time < *since) || (until && time >= *until))
            return false;
    }
    return true;
}

std::optional<QDateTime> parseFilterTime(const QString& text, bool endOfDay)
{
    static const QRegularExpression dateOnly(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d$"));
    if (dateOnly.match(text).hasMatch()) {
        const QDate date = QDate::fromString(text, Qt::ISODate);
        // The pattern checks only the shape, so a date such as 2026-02-30 matches it and is
        // refused here.
        if (!date.isValid())
            return std::nullopt;
        return (endOfDay ? date.addDays(1) : date).startOfDay();
    }
    static const QRegularExpression dateTime(
        QStringLiteral("^\\d{4}-\\d\\d-\\d\\d[T ]\\d\\d:\\d\\d(:\\d\\d(\\.\\d{1,3})?)?(Z|[+-]\\d\\d:\\d\\d)?$"));
    if (!dateTime.match(text).hasMatch())
        return std::nullopt;
    QString iso = text;
    // Index 10 separates date from time. The pattern allows a space there, but Qt's ISO parser
    // needs T.
    iso[10] = QLatin1Char('T');
    const QDateTime time = QDateTime::fromString(iso, Qt::ISODateWithMs);
    if (!time.isValid())
        return std::nullopt;
    return time;
}

QDateTime lineTime(const QJsonObject& line)
{
    return QDateTime::fromString(line.value(QLatin1String("time")).toString(), Qt::ISODateWithMs);
}
