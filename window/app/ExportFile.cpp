/*
 * Asks for a path, builds the bytes only after a path is chosen, and writes them through
 * QSaveFile, showing any failure.
 */
#include "window/app/ExportFile.h"

#include <QSaveFile>

void exportFile(QWidget* parent, const FileDialogSpec& spec,
                const std::function<QByteArray(const QString& path)>& contents)
{
    const QString path = services().saveFileName(parent, spec);
    if (path.isEmpty())
        return;
    const QByteArray bytes = contents(path);
    QSaveFile file(path);
    // A short write also counts as a failure.
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit())
        return;
    services().showError(parent, QStringLiteral("Cannot save %1: %2").arg(path, file.errorString()));
}
