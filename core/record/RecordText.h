#pragma once
// A record line's parts as people read them, the same in tarvo-cli's record show and in the
// window's table.
#include <QJsonObject>
#include <QString>

// The time in the computer's time zone: "2026-12-06 09:05:07".
QString timeText(const QJsonObject& line);
// "anna@station-3"; either part alone when the other is unknown.
QString whoText(const QJsonObject& line);
// The serial number and the port ID: "A1B2C3 (2053046273)", or the port ID alone.
QString adapterText(const QJsonObject& line);
// "GL-L303 V2.3"; empty when the sensor is unknown.
QString sensorText(const QJsonObject& line);
// "teach open", "read"
QString actionText(const QJsonObject& line);
// "ok", or "failed: no valid answer to the read (3 attempts)"
QString outcomeText(const QJsonObject& line);
// "level_max 110 → 127"; the values before and after, one field after the other.
QString changeText(const QJsonObject& line);
