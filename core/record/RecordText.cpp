/*
 * Turns the fields of a parsed record line into short display strings. Each function reads its
 * keys directly and falls back to empty or partial text when they are missing. changeText merges
 * the before and after objects into one list of field changes.
 */
#include "core/record/RecordText.h"

#include <QJsonValue>
#include <QStringList>

#include "core/record/RecordFilter.h"

namespace {

QString text(const QJsonObject& o, const char* key) { return o.value(QLatin1String(key)).toString(); }

QString valueText(const QJsonValue& value)
{
    // A number shows in g form with up to 17 significant digits, so 127 reads as 127 and fractions
    // keep their precision; arrays and objects give empty text.
    if (value.isDouble())
        return QString::number(value.toDouble(), 'g', 17);
    if (value.isBool())
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return value.toString();
}

} // namespace

QString timeText(const QJsonObject& line)
{
    const QDateTime time = lineTime(line);
    // A time that does not parse is shown as written instead of being dropped.
    return time.isValid() ? time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : text(line, "time");
}

QString whoText(const QJsonObject& line)
{
    const QString who = text(line, "operator"), where = text(line, "host");
    // With one part empty, the concatenation gives the other part alone, or empty text when both
    // parts are empty.
    if (who.isEmpty() || where.isEmpty())
        return who + where;
    return who + QLatin1Char('@') + where;
}

QString adapterText(const QJsonObject& line)
{
    // A missing port_id reads as 0.
    const QString id = QString::number(qint64(line.value(QLatin1String("port_id")).toDouble()));
    const QString serial = text(line, "adapter_serial");
    return serial.isEmpty() ? id : QStringLiteral("%1 (%2)").arg(serial, id);
}

QString sensorText(const QJsonObject& line)
{
    const QJsonObject sensor = line.value(QLatin1String("sensor")).toObject();
    if (sensor.isEmpty())
        return {};
    // trimmed drops the space left over when the model or the firmware is empty.
    return QStringLiteral("%1 %2").arg(text(sensor, "model"), text(sensor, "firmware")).trimmed();
}

QString actionText(const QJsonObject& line)
{
    const QString detail = text(line, "detail");
    return detail.isEmpty() ? text(line, "action") : text(line, "action") + QLatin1Char(' ') + detail;
}

QString outcomeText(const QJsonObject& line)
{
    const QString reason = text(line, "reason");
    return reason.isEmpty() ? text(line, "outcome") : QStringLiteral("%1: %2").arg(text(line, "outcome"), reason);
}

QString changeText(const QJsonObject& line)
{
    const QJsonObject before = line.value(QLatin1String("before")).toObject();
    const QJsonObject after = line.value(QLatin1String("after")).toObject();
    // The fields before the change, then those only after it has, each in the order of their names.
    QStringList fields = before.keys();
    for (const QString& key : after.keys())
        if (!fields.contains(key))
            fields << key;
    QStringList parts;
    // A field only in before shows its old value alone, as in "level_max 110"; a field only in
    // after shows an arrow and then its new value.
    for (const QString& field : fields) {
        if (!after.contains(field))
            parts << QStringLiteral("%1 %2").arg(field, valueText(before.value(field)));
        else if (!before.contains(field))
            parts << QStringLiteral("%1 \u2192 %2").arg(field, valueText(after.value(field)));
        else
            parts << QStringLiteral("%1 %2 \u2192 %3").arg(field, valueText(before.value(field)), valueText(after.value(field)));
    }
    return parts.join(QStringLiteral(", "));
}
