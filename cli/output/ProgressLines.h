#pragma once
// Progress for programs (--progress json): one JSON object a line on standard error while a
// command runs, for a station to show its own progress for each sensor. Every line carries the
// schema version, the event, the adapter's port ID and the time in ms since the run began (a
// monotonic clock). Written from the adapters' threads at once: each line goes out whole.
#include <QElapsedTimer>
#include <QJsonObject>
#include <QString>
#include <cstdint>
#include <mutex>

class Console;

class ProgressLines {
public:
    explicit ProgressLines(Console& console);
    void event(uint32_t portId, const QString& name, QJsonObject fields = {});

private:
    Console& console_;
    QElapsedTimer since_;
    std::mutex mutex_;
};
