// tarvo-cli: the sensor's service functions for shells and scripts, without a window.
#include <QCoreApplication>
#include <QProcessEnvironment>

#include "adapters/AdapterSources.h"
#include "cli/app/Interrupt.h"
#include "cli/app/Invocation.h"
#include "cli/app/Runner.h"
#include "cli/output/Console.h"
#include "core/ProgramInfo.h"

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QLatin1String(kApplicationName));
    QCoreApplication::setOrganizationName(QLatin1String(kOrganisationName));
    QCoreApplication::setApplicationVersion(QLatin1String(kProgramVersion));

    const Invocation invocation = parseInvocation(QCoreApplication::arguments(), QProcessEnvironment::systemEnvironment());
    // Adapter sources are installed only when the invocation runs a command; other actions get
    // none.
    if (invocation.action == Invocation::Action::Run)
        installAdapterSources(invocation.demo, invocation.endpoints);
    // Installed before runInvocation, so a stop request during any command is seen.
    interrupt::install();
    StdConsole console;
    // runInvocation's result becomes the process's exit status.
    return runInvocation(invocation, console);
}
