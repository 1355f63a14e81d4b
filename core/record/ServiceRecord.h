#pragma once
// The service record: one JSON line per command a technician ran on a sensor, appended to a file
// of the user's state folder, so it can be shown later who set what on which sensor, and when.
//
// Each line is written with a single write() on a file opened for appending, so lines of several
// sessions, threads and processes never interleave. Writers take the record's lock (an flock on
// its folder) to give their line the next place in the hash chain; a writer that does not get the
// lock within a short wait writes its line all the same, marked unchained, rather than hold up
// the command it records. The file is rotated under the lock before it would grow past 1 MiB;
// five older files are kept (.1 newest, .5 oldest), and the chain runs on across them. A write
// that fails is reported as a value and never stops the command it records.
#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>

#include "core/record/RecordLine.h"
#include "core/record/Station.h"

// The result of an append: written, or why not.
struct RecordWrite {
    bool written = false;
    QString error;
};

class ServiceRecord {
public:
    static constexpr qint64 kRotateBytes = 1024 * 1024;
    static constexpr int kKeptFiles = 5;
    // How long a writer waits for the lock before it writes its line unchained.
    static constexpr int kLockWaitMs = 500;

    // $XDG_STATE_HOME/tarvo/service-record.jsonl; ~/.local/state when the variable is unset,
    // empty or not an absolute path.
    static QString defaultPath();

    explicit ServiceRecord(QString path = defaultPath(), qint64 rotateBytes = kRotateBytes);

    QString path() const { return path_; }
    // Where the time of a line comes from; the computer's clock unless set.
    void setClock(std::function<QDateTime()> now);
    // Who writes and where; the running user and this computer unless set.
    void setStation(Station station) { station_ = std::move(station); }
    const Station& station() const;
    void setLockWait(int ms) { lockWaitMs_ = ms; }
    // Called after each line written, on the writer's thread.
    void setWritten(std::function<void()> written) { written_ = std::move(written); }

    // Stamps the entry with the time, the station and its place in the chain, and appends it as
    // one line. Creates the folder when it is missing. Safe to call from several threads and
    // processes at once; never throws, and waits for another writer at most the lock wait.
    RecordWrite append(const ServiceEntry& entry) const;

private:
    RecordWrite appendLine(int fd, const QByteArray& line) const;

    QString path_;
    qint64 rotateBytes_;
    std::function<QDateTime()> now_;
    std::optional<Station> station_; // this computer's when unset
    int lockWaitMs_ = kLockWaitMs;
    std::function<void()> written_;
};
