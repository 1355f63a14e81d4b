/*
 * Prints each adapter's report as text: an optional preamble sized by the report count, then per
 * adapter its lines and its errors. With headings, each block starts with an adapter title and its
 * lines are indented two spaces. Errors go to standard error, tagged with the adapter's port ID.
 */
#include "cli/commands/Command.h"
#include "cli/output/Console.h"
#include "cli/output/Output.h"

void printText(const Command& command, const std::vector<AdapterReport>& reports, Console& console)
{
    const QString preamble = command.preamble(int(reports.size()));
    if (!preamble.isEmpty())
        console.out(preamble + QLatin1Char('\n'));
    for (size_t i = 0; i < reports.size(); ++i) {
        const AdapterReport& r = reports[i];
        QString block;
        if (command.headings()) {
            // A blank line separates headed blocks, but none comes before the first one.
            if (i > 0)
                block += QLatin1Char('\n');
            block += QStringLiteral("Adapter %1\n").arg(adapterTitle(r.adapter()));
        }
        const QString indent = command.headings() ? QStringLiteral("  ") : QString();
        for (const QString& line : r.lines())
            block += indent + line + QLatin1Char('\n');
        console.out(block);
        for (const QString& error : r.errors())
            console.err(QStringLiteral("tarvo-cli: %1: %2\n").arg(r.adapter().portId).arg(error));
    }
}
