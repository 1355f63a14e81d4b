#pragma once
// The service record's files as readers see them: the kept older files and the current one, read
// oldest first, so that the lines come in the order they were written.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

// One line as it stands in its file.
struct FileLine {
    QString file;
    int number = 0;   // from 1 within its file
    QByteArray bytes; // without the line feed

    // The bytes as written, which the next line's hash covers.
    QByteArray withFeed() const { return bytes + '\n'; }
};

// The older file of the record at path numbered n (path.1 is the newest of them).
QString keptFile(const QString& path, int n);
// The files of the record at path that exist, oldest first: path.5 ... path.1, path.
QStringList recordFiles(const QString& path);
// The lines of the files in the given order; a file that cannot be read sets error (and its
// lines are missing), an empty line is skipped.
std::vector<FileLine> readLines(const QStringList& files, QString* error = nullptr);
