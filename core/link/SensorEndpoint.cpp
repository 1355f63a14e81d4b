/*
 * Splits text at its last colon into host and port. It drops the brackets around an IPv6 host and
 * rejects empty hosts, hosts with blanks, unbracketed colons, and ports outside 1..65535.
 */
#include "core/link/SensorEndpoint.h"

std::optional<SensorEndpoint> parseSensorEndpoint(const QString& text)
{
    // The last colon, so "[::1]:5000" splits just before the port. A missing colon or an empty
    // host gives colon <= 0.
    const int colon = text.lastIndexOf(QLatin1Char(':'));
    if (colon <= 0)
        return std::nullopt;
    QString host = text.left(colon);
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
        host = host.mid(1, host.size() - 2);
    else if (host.contains(QLatin1Char(':')))
        return std::nullopt; // a bare IPv6 address is ambiguous without brackets
    const QString portText = text.mid(colon + 1);
    bool ok = false;
    const uint port = portText.toUInt(&ok, 10);
    // A leading '+' is refused as malformed even though the digits would parse.
    if (host.isEmpty() || host.contains(QLatin1Char(' ')) || !ok || port == 0 || port > 65535 ||
        portText.startsWith(QLatin1Char('+')))
        return std::nullopt;
    return SensorEndpoint{host.toStdString(), static_cast<uint16_t>(port)};
}
