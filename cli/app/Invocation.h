#pragma once
// The command line of tarvo-cli: options (before or after the command), the command and its
// arguments. The command's own arguments are checked by the command.
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

#include "core/link/SensorEndpoint.h"

struct Invocation {
    enum class Action { Run, Help, Version, UsageError };
    Action action = Action::Run;
    // The usage error, or the text of --help and --version.
    QString message;

    bool demo = false;
    // The --sensor-endpoint options in their order, then TARVO_SENSOR_ENDPOINT; each address once.
    std::vector<SensorEndpoint> endpoints;
    std::vector<uint32_t> portIds;
    // --serial: adapters chosen by their serial number.
    QStringList serials;
    bool all = false;
    bool json = false;
    bool yes = false;
    // The run is not to be written to the service record.
    bool noRecord = false;
    // --progress json: progress lines for programs on standard error.
    bool progressJson = false;
    // record show's filters besides --serial and --port-id, as given.
    QStringList actions, outcomes, since, until;
    bool recordFiltersGiven() const
    {
        return !actions.isEmpty() || !outcomes.isEmpty() || !since.isEmpty() || !until.isEmpty();
    }
    // Those and the adapter choice, which filters the record's lines.
    bool filtersGiven() const { return recordFiltersGiven() || !serials.isEmpty() || !portIds.empty(); }

    QString command;
    QStringList arguments;
};

// args includes the program name first.
Invocation parseInvocation(const QStringList& args, const QProcessEnvironment& env);
