#pragma once
// Where a reader of the service record gets its lines: from the plant database when one is set
// (all stations), else from this station's file. A database that cannot be read gives way to the
// file, and the reader is told why.
#include <QJsonObject>
#include <QString>
#include <optional>
#include <vector>

#include "core/record/RecordFilter.h"
#include "database/Deadline.h"
#include "database/PlantDatabase.h"

struct RecordRead {
    std::vector<QJsonObject> lines; // oldest first
    bool fromDatabase = false;
    QString source;        // the database as it is shown, or the file's path
    QString databaseError; // the database was set but not read: the file's lines instead
    QString fileError;     // a file of the record could not be read
    bool limited = false;  // more lines passed the filter than the limit let through
};

// recordPath: the station's record; limit: at most the newest that many lines.
RecordRead readRecord(const RecordFilter& filter, const QString& recordPath, const DatabaseSetting& setting,
                      std::optional<int> limit, const Deadline& deadline);
