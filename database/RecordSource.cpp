/*
 * Gives a reader the service-record lines that pass a filter: from the plant database when one is
 * set and answers, else from the station's file. readRecord asks the database for one line past
 * the limit. Any failure to connect or query leaves its reason in databaseError and falls through
 * to the file. keepNewest trims either result the same way and marks it limited.
 */
#include "database/RecordSource.h"


#include "core/record/RecordChain.h"
#include "core/record/RecordFiles.h"
#include "database/PgConnection.h"
#include "database/RecordQueries.h"

namespace {

// Lines are oldest first, so erasing from the front keeps the newest. With 101 lines and a limit
// of 100, one is dropped and limited is set; with exactly 100, nothing changes.
void keepNewest(RecordRead& read, std::optional<int> limit)
{
    if (!limit || int(read.lines.size()) <= *limit)
        return;
    read.lines.erase(read.lines.begin(), read.lines.end() - *limit);
    read.limited = true;
}

} // namespace

RecordRead readRecord(const RecordFilter& filter, const QString& recordPath, const DatabaseSetting& setting,
                      std::optional<int> limit, const Deadline& deadline)
{
    RecordRead read;
    // Starts from the setting's own error, so that error is still reported when the file is read
    // instead.
    read.databaseError = setting.error;
    if (const std::optional<PlantDatabase>& db = setting.database) {
        // open and filteredLines each write their failure into databaseError. The connection
        // closes when this block ends.
        const std::unique_ptr<PgConnection> connection = PgConnection::open(db->conninfo, deadline, read.databaseError);
        // One more than the limit tells whether there were more.
        const std::optional<int> asked = limit ? std::optional<int>(*limit + 1) : std::nullopt;
        std::optional<std::vector<QJsonObject>> lines;
        if (connection)
            lines = filteredLines(*connection, filter, asked, deadline, read.databaseError);
        if (lines) {
            read.lines = std::move(*lines);
            read.fromDatabase = true;
            read.source = db->shown;
            keepNewest(read, limit);
            return read;
        }
    }
    read.source = recordPath;
    // Every file of the record is read. A line that is not a JSON object is skipped; the filter is
    // applied here in code.
    for (const FileLine& l : readLines(recordFiles(recordPath), &read.fileError)) {
        const std::optional<QJsonObject> line = recordObject(l.bytes);
        if (line && filter.matches(*line))
            read.lines.push_back(*line);
    }
    keepNewest(read, limit);
    return read;
}
