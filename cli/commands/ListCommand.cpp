// list: the adapters in the order the commands see them, with port ID, type and description.
#include "cli/commands/Command.h"
#include "cli/commands/CommandTable.h"
#include "cli/output/Report.h"

namespace {
// Prints one line per adapter and needs no sensor. headings() false keeps the per-adapter heading
// out, so the preamble and these lines form the list.
class ListCommand : public Command {
public:
    bool needsSensor() const override { return false; }
    bool headings() const override { return false; }
    QString preamble(int adapters) const override
    {
        if (adapters == 0)
            return QStringLiteral("No adapter found.");
        // "No adapter found.", "1 adapter found:", "3 adapters found:".
        return QStringLiteral("%1 adapter%2 found:").arg(adapters).arg(adapters == 1 ? QString() : QStringLiteral("s"));
    }
    void run(SensorJob& job) const override
    {
        const Adapter& a = job.report.adapter();
        // Numbering starts at 1: adapterIndex 0 prints as "1.".
        QString line = QStringLiteral("%1. port ID %2  %3").arg(job.adapterIndex + 1).arg(a.portId).arg(adapterTypeName(a.info));
        // Serial, USB path and description are each added only when they are not empty.
        if (!a.serial().isEmpty())
            line += QStringLiteral("  serial ") + a.serial();
        if (!a.busPath().isEmpty())
            line += QStringLiteral("  USB ") + a.busPath();
        if (!a.description().isEmpty())
            line += QStringLiteral("  ") + a.description();
        job.report.say(line);
        job.report.set(QStringLiteral("description"), a.description());
        job.report.set(QStringLiteral("serial"), a.serial());
        // bus_path becomes null when empty, while description and serial are stored as strings
        // even when empty.
        job.report.set(QStringLiteral("bus_path"), a.busPath().isEmpty() ? QJsonValue::Null : QJsonValue(a.busPath()));
        job.report.set(QStringLiteral("simulated"), a.info.simulated);
    }
};
} // namespace

std::unique_ptr<Command> makeListCommand(const QStringList&, QString&) { return std::make_unique<ListCommand>(); }
