#pragma once
// Which lines of the service record a reader asks for: by adapter serial, port ID, action and
// outcome (any of the values given for each), and by time (since, inclusive; until, exclusive).
// The plant database applies the same filter in SQL (database/RecordQueries).
#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

struct RecordFilter {
    QStringList serials;
    std::vector<uint32_t> portIds;
    QStringList actions;
    QStringList outcomes;
    std::optional<QDateTime> since;
    std::optional<QDateTime> until;

    bool matches(const QJsonObject& line) const;
};

// A time as a filter takes it: "2026-12-06", "2026-12-06T09:30", "2026-12-06 09:30:15", with or
// without an offset ("+01:00", "Z"); without one, in the computer's time zone. A date alone means
// the start of that day, or with endOfDay the start of the next one (so --until 2026-12-06 takes
// in the whole of that day). None when the text is none of these.
std::optional<QDateTime> parseFilterTime(const QString& text, bool endOfDay = false);

// The time a line carries; invalid when it has none.
QDateTime lineTime(const QJsonObject& line);
