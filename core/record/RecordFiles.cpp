/*
 * Names the record's kept files and reads the lines of all files in order. recordFiles lists the
 * files that exist, from the highest kept number down to the current file, and readLines reads
 * each one whole and splits it into numbered lines.
 */
#include "core/record/RecordFiles.h"

#include <QFile>
#include <QFileInfo>

#include "core/record/ServiceRecord.h"

QString keptFile(const QString& path, int n) { return path + QLatin1Char('.') + QString::number(n); }

QStringList recordFiles(const QString& path)
{
    QStringList files;
    for (int n = ServiceRecord::kKeptFiles; n >= 1; --n)
        if (QFileInfo::exists(keptFile(path, n)))
            files << keptFile(path, n);
    if (QFileInfo::exists(path))
        files << path;
    return files;
}

std::vector<FileLine> readLines(const QStringList& files, QString* error)
{
    std::vector<FileLine> lines;
    for (const QString& name : files) {
        QFile file(name);
        // An unreadable file is skipped; only the first failure is reported.
        if (!file.open(QIODevice::ReadOnly)) {
            if (error && error->isEmpty())
                *error = QStringLiteral("cannot read %1: %2").arg(name, file.errorString());
            continue;
        }
        const QByteArray bytes = file.readAll();
        int number = 0;
        for (const QByteArray& line : bytes.split('\n')) {
            // Empty lines are still counted, so a line's number stays its place in its file.
            ++number;
            if (!line.isEmpty())
                lines.push_back({name, number, line});
        }
    }
    return lines;
}
