#pragma once
// The local record as the plant database's outbox. The file stays the first copy; every line of
// it also goes into the database once. A small mark beside the file (service-record.jsonl.delivered)
// holds the hash of the last line the database took, so a run sends only what came after it; the
// database's unique (host, seq) and (host, sha256) turn a line sent twice into one. One program at
// a time delivers: the mark is locked meanwhile, and a program that finds it locked leaves the
// delivery to the one holding it.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

#include "core/record/RecordFiles.h"
#include "database/Deadline.h"
#include "database/PlantDatabase.h"

struct Delivery {
    int delivered = 0;     // lines the database took in this pass
    int waiting = 0;       // lines still waiting for it
    // Lines the database holds another line for under the same host and sequence number (a
    // record started anew, or another station with the same host name): they stay in the file.
    QStringList conflicts;
    QString error;         // why lines still wait; empty when none do
    bool busy = false;     // another program was delivering: this one left it to it
};

class Outbox {
public:
    static constexpr int kBatchLines = 500;

    explicit Outbox(QString recordPath);
    QString markPath() const { return recordPath_ + QStringLiteral(".delivered"); }

    // The lines not yet delivered to db, oldest first. A mark for another database counts as none.
    std::vector<FileLine> waiting(const PlantDatabase& db) const;
    // The hash of the last line delivered to db; empty when there is none.
    QByteArray deliveredUpTo(const PlantDatabase& db) const;

    // Delivers what waits, a batch at a time, moving the mark after each, until nothing waits, the
    // deadline passes or the database fails. Connects only when something waits. localHost
    // stands for lines that name no host.
    Delivery deliver(const PlantDatabase& db, const QString& localHost, const Deadline& deadline) const;

private:
    QString recordPath_;
};
