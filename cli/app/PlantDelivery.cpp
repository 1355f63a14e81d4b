/*
 * Reads the configured plant database and, if one is set, delivers the record file's outbox to it
 * under a deadline of kAfterRunMs. Every problem is only written through console.err. A setting
 * error is shown, yet delivery still goes ahead when a database is also given. Conflicts are
 * listed one per line, and a delivery error tells how many lines still wait.
 */
#include "cli/app/PlantDelivery.h"

#include "cli/output/Console.h"
#include "core/record/ServiceRecord.h"
#include "database/Outbox.h"

namespace {
// What a run waits for the plant database at most, once its work on the sensors is done.
constexpr qint64 kAfterRunMs = 3000;
} // namespace

void deliverToPlant(const ServiceRecord& record, Console& console)
{
    const DatabaseSetting setting = configuredDatabase();
    if (!setting.error.isEmpty())
        console.err(QStringLiteral("tarvo-cli: service record: %1\n").arg(setting.error));
    if (!setting.database)
        return;
    const Delivery d = Outbox(record.path()).deliver(*setting.database, record.station().host, Deadline(kAfterRunMs));
    for (const QString& c : d.conflicts)
        console.err(QStringLiteral("tarvo-cli: service record: %1\n").arg(c));
    // The count picks the wording: 1 gives "1 line waits", 2 gives "2 lines wait".
    if (!d.error.isEmpty())
        console.err(QStringLiteral("tarvo-cli: service record: %1 line%2 wait%3 for the plant database %4 (%5); "
                                   "'tarvo-cli record sync' delivers them\n")
                        .arg(d.waiting).arg(d.waiting == 1 ? QString() : QStringLiteral("s"))
                        .arg(d.waiting == 1 ? QStringLiteral("s") : QString(), setting.database->shown, d.error));
}
