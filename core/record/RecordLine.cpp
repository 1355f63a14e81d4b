/*
 * Serialises a ServiceEntry and its LineStamp into one line of JSON by hand, so that its bytes
 * depend only on its content and the key order. Members writes the braces on construction and
 * destruction and a comma between keys. appendValue and appendString encode single values.
 * serviceRecordLine lays out the keys in a fixed sequence, and recordTime renders the stamp's time
 * with its offset.
 */
#include "core/record/RecordLine.h"

#include <cmath>
#include <cstdlib>

#include "core/ProgramInfo.h"

namespace {

void appendString(QByteArray& out, const QString& text)
{
    out += '"';
    // Escaping works on UTF-8 bytes. Bytes of multibyte characters are all at or above 0x80 and
    // pass through unchanged; only the quote, the backslash and control bytes are escaped.
    for (const char c : text.toUtf8()) {
        const auto u = static_cast<unsigned char>(c);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (u < 0x20)
                out += QByteArray("\\u00") + QByteArray::number(u, 16).rightJustified(2, '0');
            else
                out += c;
        }
    }
    out += '"';
}

void appendValue(QByteArray& out, const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::Bool:
        out += value.toBool() ? "true" : "false";
        break;
    case QJsonValue::Double: {
        const double d = value.toDouble();
        // JSON has no NaN or infinity, so these are written as null.
        if (!std::isfinite(d))
            out += "null";
        else if (d == std::trunc(d) && std::fabs(d) < 1e15)
            out += QByteArray::number(static_cast<qint64>(d));
        else
            out += QByteArray::number(d, 'g', 17);
        break;
    }
    case QJsonValue::String:
        appendString(out, value.toString());
        break;
    // Arrays, objects, null and undefined values are all written as null.
    default:
        out += "null";
    }
}

// Writes the members of an object one after another: "key":value, ...
class Members {
public:
    // The object opens when a Members is built and closes when it is destroyed, so scope decides
    // where each object ends; nested objects depend on that order.
    explicit Members(QByteArray& out) : out_(out) { out_ += '{'; }
    ~Members() { out_ += '}'; }
    Members(const Members&) = delete;
    Members& operator=(const Members&) = delete;

    // The name is written without escaping, so it must be a plain literal key.
    void key(const char* name)
    {
        if (!first_)
            out_ += ',';
        first_ = false;
        out_ += '"';
        out_ += name;
        out_ += "\":";
    }
    void add(const char* name, const QJsonValue& value)
    {
        key(name);
        appendValue(out_, value);
    }
    // Left out when empty.
    void text(const char* name, const QString& value)
    {
        if (!value.isEmpty())
            add(name, value);
    }
    // Field names here come from data and are escaped; an empty list writes no key at all.
    void values(const char* name, const RecordValues& values)
    {
        if (values.empty())
            return;
        key(name);
        out_ += '{';
        bool first = true;
        for (const auto& [field, value] : values) {
            if (!first)
                out_ += ',';
            first = false;
            appendString(out_, field);
            out_ += ':';
            appendValue(out_, value);
        }
        out_ += '}';
    }

private:
    QByteArray& out_;
    bool first_ = true;
};

} // namespace

QString recordTime(const QDateTime& time)
{
    // offsetFromUtc is in seconds: -16200 gives 270 minutes, written as -04:30, and an offset of
    // zero is written as +00:00.
    const int offset = time.offsetFromUtc();
    const int minutes = std::abs(offset) / 60;
    return time.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + (offset < 0 ? QLatin1Char('-') : QLatin1Char('+')) +
           QStringLiteral("%1:%2").arg(minutes / 60, 2, 10, QLatin1Char('0')).arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

QByteArray serviceRecordLine(const ServiceEntry& entry, const LineStamp& stamp)
{
    QByteArray out;
    out.reserve(512);
    {
        Members line(out);
        if (stamp.link) {
            // seq passes through a double, since JSON values hold numbers that way; appendValue
            // writes it back as a whole number.
            line.add("seq", static_cast<double>(stamp.link->seq));
            line.add("prev", QString::fromLatin1(stamp.link->prev));
        } else {
            line.add("unchained", true);
        }
        line.add("time", recordTime(stamp.time));
        line.text("operator", stamp.station.operatorName);
        line.text("host", stamp.station.host);
        line.add("program_version", QString::fromLatin1(kProgramVersion));
        line.text("source", entry.source);
        line.add("port_id", static_cast<double>(entry.portId));
        line.text("adapter_serial", entry.adapterSerial);
        if (entry.simulated)
            line.add("simulated", true);
        // The sensor object opens after its key and closes at the end of this block, before action
        // is written.
        if (entry.sensor) {
            line.key("sensor");
            Members sensor(out);
            sensor.add("firmware", entry.sensor->firmware);
            sensor.add("hardware_id", entry.sensor->hardwareId);
            sensor.add("model", entry.sensor->model);
        }
        line.add("action", entry.action);
        line.text("detail", entry.detail);
        line.add("outcome", entry.outcome);
        line.text("reason", entry.reason);
        line.values("before", entry.before);
        line.values("after", entry.after);
    }
    out += '\n';
    return out;
}

