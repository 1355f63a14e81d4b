#pragma once
// The message log as other windows write to it.
#include <QString>

class MessageLog {
public:
    virtual ~MessageLog() = default;
    // Appends one line.
    virtual void log(const QString& line) = 0;
    virtual void clearLog() = 0;
    // A separator line and "no answer from the device".
    virtual void logNoAnswer() = 0;
};
