/*
 * Writes one compact JSON line per event to standard error, adding schema, event name, port ID and
 * the time since construction.
 */
#include "cli/output/ProgressLines.h"

#include <QJsonDocument>

#include "cli/output/Console.h"
#include "cli/output/JsonSchema.h"

ProgressLines::ProgressLines(Console& console) : console_(console) { since_.start(); }

void ProgressLines::event(uint32_t portId, const QString& name, QJsonObject fields)
{
    fields.insert(QStringLiteral("schema"), kJsonSchemaVersion);
    fields.insert(QStringLiteral("event"), name);
    fields.insert(QStringLiteral("port_id"), qint64(portId));
    // The time is read under the lock, so lines from several adapter threads come out whole and in
    // time_ms order.
    const std::lock_guard<std::mutex> lock(mutex_);
    fields.insert(QStringLiteral("time_ms"), since_.elapsed());
    console_.err(QString::fromUtf8(QJsonDocument(fields).toJson(QJsonDocument::Compact)) + QLatin1Char('\n'));
}
