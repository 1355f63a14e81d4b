/*
 * Builds the one JSON document of a run: an object per adapter from its report's fields plus
 * port_id, type, ok and error, then the whole document, with the schema version, on one line of
 * standard output.
 */
#include <QJsonArray>
#include <QJsonDocument>

#include "cli/output/Console.h"
#include "cli/output/JsonSchema.h"
#include "cli/output/Output.h"

void printJson(const std::vector<AdapterReport>& reports, const QString& error, Console& console)
{
    QJsonArray adapters;
    for (const AdapterReport& r : reports) {
        QJsonObject o = r.fields();
        o.insert(QStringLiteral("port_id"), qint64(r.adapter().portId));
        // An adapter asked for by port ID but not listed has no info to name, so its type is null.
        o.insert(QStringLiteral("type"), r.adapter().listed ? QJsonValue(adapterTypeName(r.adapter().info)) : QJsonValue::Null);
        const Outcome outcome = r.outcome();
        o.insert(QStringLiteral("ok"), outcome.ok());
        o.insert(QStringLiteral("error"), outcome.ok() ? QJsonValue::Null : QJsonValue(outcome.reason));
        adapters.append(o);
    }
    // The run's own error becomes null when empty.
    printDocument(console, {{QStringLiteral("adapters"), adapters}, {QStringLiteral("error"), nullOr(error)}});
}

void printDocument(Console& console, QJsonObject document)
{
    // Inserted last, so a schema member already in the document is replaced.
    document.insert(QStringLiteral("schema"), kJsonSchemaVersion);
    console.out(QString::fromUtf8(QJsonDocument(document).toJson(QJsonDocument::Compact)) + QLatin1Char('\n'));
}

QJsonValue nullOr(const QString& text) { return text.isEmpty() ? QJsonValue::Null : QJsonValue(text); }
