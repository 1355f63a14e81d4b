#pragma once
// The text of --help: the options, the commands as the command table declares them, the exit
// statuses.
#include <QString>

QString usageText();
