#pragma once
// Holds the station's record against the plant database's copy of it: each line the outbox counts
// as delivered must be in the table with the same content, and no line the table holds may have
// become another in the file. Lines not delivered yet are counted, not faulted.
#include <QString>
#include <optional>
#include <vector>

#include "core/record/RecordFiles.h"
#include "database/Deadline.h"
#include "database/PlantDatabase.h"

struct DatabaseComparison {
    int same = 0;     // lines the table holds as the file does
    int waiting = 0;  // lines still in the outbox
    // The first line the table lacks although it was delivered, or holds otherwise.
    std::optional<FileLine> missing;
    std::optional<FileLine> differs;
    QString error;    // the table could not be read

    bool holds() const { return error.isEmpty() && !missing && !differs; }
};

// lines: the record as readLines gives it; deliveredUpTo: the outbox's mark (empty: none);
// localHost: the host of lines that name none.
DatabaseComparison compareWithDatabase(const std::vector<FileLine>& lines, const QByteArray& deliveredUpTo,
                                       const PlantDatabase& db, const QString& localHost, const Deadline& deadline);
