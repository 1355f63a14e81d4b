#pragma once
// The program's command line: options, their checks, the usage text.
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <optional>

#include "core/link/SensorEndpoint.h"

struct LaunchOptions {
    enum class Action { Run, Help, Version, Error };
    Action action = Action::Run;
    bool demo = false;
    std::optional<SensorEndpoint> endpoint;
    QString screenshot;   // empty: run interactively
    QString message;      // what went wrong (Error) or the text to print (Help, Version)
};

// args includes the program name first; Qt's own GUI options (-platform, -style, ...) are let
// through. Works before the application object exists. The endpoint option wins over
// TARVO_SENSOR_ENDPOINT.
LaunchOptions parseCommandLine(const QStringList& args, const QProcessEnvironment& env);

// Exit code for a command line the program does not understand.
constexpr int kUsageExitCode = 2;
