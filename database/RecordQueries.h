#pragma once
// The statements tarvo sends to the plant database's table service_record (database/
// service-record.sql makes it). All values go in as parameters.
#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <optional>
#include <vector>

#include "core/record/RecordFilter.h"
#include "database/Deadline.h"

class PgConnection;

// A line to deliver: its bytes (without the line feed) and their hash as the chain makes it.
struct OutgoingLine {
    QByteArray bytes;
    QByteArray sha256;
};

struct Inserted {
    int count = 0;                 // lines the table did not hold before
    std::vector<QByteArray> held;  // the hashes of the lines given that the table holds now
};
// Inserts the lines a station wrote; a line the table holds already is left as it is. A line
// missing among those held after it holds a sequence number the table has for another line.
// localHost: the host of lines that name none (written before the chain).
std::optional<Inserted> insertLines(PgConnection& db, const std::vector<OutgoingLine>& lines, const QString& localHost,
                                    const Deadline& deadline, QString& error);

// A line as the table holds it.
struct StoredLine {
    QString host;
    std::optional<qint64> seq;
    QByteArray sha256;
    QJsonObject line;
};

// Every line of the given hosts.
std::optional<std::vector<StoredLine>> linesOfHosts(PgConnection& db, const QStringList& hosts, const Deadline& deadline,
                                                    QString& error);

// The lines of all stations that pass the filter, oldest first; with a limit, the newest that many.
std::optional<std::vector<QJsonObject>> filteredLines(PgConnection& db, const RecordFilter& filter, std::optional<int> limit,
                                                      const Deadline& deadline, QString& error);
