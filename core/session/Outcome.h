#pragma once
// How a command on the sensor ended, in one value: what the technician is told (the window's
// message, the command line's exit status and error) and what the service record keeps are both
// made from it, so they cannot tell different stories.
#include <QString>
#include <utility>

struct Outcome {
    enum class Status {
        Ok,        // done as asked
        Failed,    // the sensor or the adapter failed, or the sensor refused
        Cancelled, // the technician ended it on the way (a file dialog closed)
        Stopped,   // stopped on request before the next exchange (Ctrl-C)
    };
    Status status = Status::Ok;
    QString reason; // in a few plain English words; empty when done

    bool ok() const { return status == Status::Ok; }
    static Outcome done() { return {}; }
    static Outcome failed(QString why) { return {Status::Failed, std::move(why)}; }
    static Outcome cancelled(QString why) { return {Status::Cancelled, std::move(why)}; }
    static Outcome stopped(QString why) { return {Status::Stopped, std::move(why)}; }
};

// "ok", "failed", "cancelled", "stopped": the word the service record writes.
QString outcomeName(Outcome::Status status);
