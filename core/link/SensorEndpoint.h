#pragma once
// The address of a sensor endpoint: another process that plays the sensor over TCP.
#include <QString>
#include <cstdint>
#include <optional>
#include <string>

struct SensorEndpoint {
    std::string host;
    uint16_t port = 0;
};

// HOST:PORT, [IPv6]:PORT; port 1..65535. Empty when malformed.
std::optional<SensorEndpoint> parseSensorEndpoint(const QString& text);
