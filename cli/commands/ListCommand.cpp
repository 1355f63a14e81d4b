// list: the adapters as the window's search shows them, with their type and description.
#include "cli/commands/Command.h"
#include "cli/commands/CommandTable.h"
#include "cli/output/Report.h"
#include "core/text/Catalogue.h"
#include "core/text/Format.h"

namespace {
class ListCommand : public Command {
public:
    bool needsSensor() const override { return false; }
    bool headings() const override { return false; }
    QString preamble(int adapters) const override { return format(_("%d Ports gefunden:"), adapters); }
    void run(SensorJob& job) const override
    {
        const Adapter& a = job.report.adapter();
        QString line = format(QStringLiteral("%d. port-ID: %lu"), job.adapterIndex + 1, static_cast<unsigned long>(a.portId));
        line += QStringLiteral("  ") + adapterTypeName(a.type);
        if (!a.description.isEmpty())
            line += QStringLiteral("  ") + a.description;
        job.report.say(line);
        job.report.set(QStringLiteral("description"), a.description);
        job.report.set(QStringLiteral("serial"), a.serial);
    }
};
} // namespace

std::unique_ptr<Command> makeListCommand(const QStringList&, QString&) { return std::make_unique<ListCommand>(); }
