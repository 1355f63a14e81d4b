/*
 * Declares the makers that turn a command's arguments into a Command object, one maker per command
 * name. The makers shown return the command when the arguments pass, or null with error set to a
 * message that names the bad argument and the accepted range. Makers that take no arguments ignore
 * args and never fail.
 */
#pragma once
// The makers of the commands, one group per file; each checks its arguments.
#include <QStringList>
#include <memory>

#include "cli/commands/Command.h"

std::unique_ptr<Command> makeListCommand(const QStringList& args, QString& error);
std::unique_ptr<Command> makeReadCommand(const QStringList& args, QString& error);
std::unique_ptr<Command> makeSaveCommand(const QStringList& args, QString& error);
std::unique_ptr<Command> makeDiffCommand(const QStringList& args, QString& error);
std::unique_ptr<Command> makeSendCommand(const QStringList& args, QString& error);
std::unique_ptr<Command> makeVersionCommand(const QStringList& args, QString& error);
std::unique_ptr<Command> makeInfoCommand(const QStringList& args, QString& error);
std::unique_ptr<Command> makeTeachCommand(const QStringList& args, QString& error);
std::unique_ptr<Command> makeCalibrateCommand(const QStringList& args, QString& error);
std::unique_ptr<Command> makeStoreReferenceCommand(const QStringList& args, QString& error);
std::unique_ptr<Command> makeEepromCommand(const QStringList& args, QString& error);
std::unique_ptr<Command> makeUpdateCommand(const QStringList& args, QString& error);
