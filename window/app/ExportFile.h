#pragma once
// Saving something the window shows into a file the operator picks.
#include <QByteArray>
#include <QString>
#include <functional>

#include "window/app/Services.h"

class QWidget;

// Asks for the file through the operator services, writes what contents gives for that path to a
// temporary file beside it and renames it into place, so a failed save leaves an existing file
// whole. A failure goes to the error display; a cancelled dialog does nothing.
void exportFile(QWidget* parent, const FileDialogSpec& spec,
                const std::function<QByteArray(const QString& path)>& contents);
