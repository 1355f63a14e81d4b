#include "cli/commands/FileChecks.h"

#include <QFile>
#include <QFileInfo>

bool readableFile(const QString& path, QString& why)
{
    const QFileInfo info(path);
    if (!info.exists()) {
        why = QStringLiteral("no such file");
        return false;
    }
    if (info.isDir()) {
        why = QStringLiteral("a folder, not a file");
        return false;
    }
    if (!info.isFile()) {
        // A device or a pipe: its reading may never end, and it holds no file a script meant.
        why = QStringLiteral("not a regular file");
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        why = file.errorString();
        return false;
    }
    return true;
}
