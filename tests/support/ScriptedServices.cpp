#include "support/ScriptedServices.h"

ScriptedServices::ScriptedServices() { setServices(this); }

ScriptedServices::~ScriptedServices() { setServices(nullptr); }

bool ScriptedServices::confirm(QWidget*, const QString& text)
{
    questions << text;
    if (answers_.empty()) {
        unexpected << QStringLiteral("confirmation: ") + text;
        return false;
    }
    const bool yes = answers_.front();
    answers_.pop_front();
    return yes;
}

QString ScriptedServices::nextFile(const FileDialogSpec& spec)
{
    dialogs.push_back(spec);
    if (files_.empty()) {
        unexpected << QStringLiteral("file dialog: ") + spec.filter;
        return {};
    }
    const QString path = files_.front();
    files_.pop_front();
    return path;
}

QString ScriptedServices::openFileName(QWidget*, const FileDialogSpec& spec) { return nextFile(spec); }
QString ScriptedServices::saveFileName(QWidget*, const FileDialogSpec& spec) { return nextFile(spec); }

void ScriptedServices::showError(QWidget*, const QString& text) { errors << text; }
