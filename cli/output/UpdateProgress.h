#pragma once
// The progress of firmware updates, shown while they run: a bar rewritten in place on a terminal,
// plain lines otherwise. Updates on several adapters share one display.
#include <QString>
#include <QStringList>
#include <mutex>
#include <vector>

class Console;

class UpdateProgress {
public:
    // labels: one per adapter worked on (its port ID), shown when there are several. With JSON on
    // standard output the progress goes to standard error.
    UpdateProgress(Console& console, bool toStandardError, QStringList labels);

    void programming(int adapter, int blocks);
    // A block was taken (done: blocks taken so far) or refused and is sent again.
    void blockTaken(int adapter, int done);
    void blockRefused(int adapter, int block);
    // The adapter's programming ended, however it ended.
    void finished(int adapter);

private:
    struct Entry {
        int done = 0;
        int blocks = 0;
        bool running = false;
    };
    void write(const QString& text);
    void drawBar();
    QString prefix(int adapter) const;

    Console& console_;
    bool toStandardError_;
    bool bar_;
    bool barShown_ = false;
    QStringList labels_;
    std::vector<Entry> entries_;
    std::mutex mutex_;
};
