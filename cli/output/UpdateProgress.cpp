/*
 * Shows firmware update progress for one or more adapters on a shared console, each adapter
 * tracked by an Entry of blocks taken, total blocks and whether it runs. Every public call takes
 * the mutex, so reports from several threads never interleave their output. On a terminal one line
 * of bars is redrawn in place on each change and ended with a newline once no adapter runs;
 * otherwise each taken or refused block prints its own line. programming should come first for an
 * adapter, since it sets the block total the other calls print.
 */
#include "cli/output/UpdateProgress.h"

#include "cli/output/Console.h"

namespace {
constexpr int kBarWidth = 30;

QString blockLine(int block, int blocks) { return QStringLiteral("Block %1 of %2").arg(block).arg(blocks); }
} // namespace

UpdateProgress::UpdateProgress(Console& console, bool toStandardError, QStringList labels)
    : console_(console),
      toStandardError_(toStandardError),
      bar_(toStandardError ? console.errIsTerminal() : console.outIsTerminal()),
      labels_(std::move(labels)),
      entries_(size_t(labels_.size()))
{
}

void UpdateProgress::write(const QString& text)
{
    if (toStandardError_)
        console_.err(text);
    else
        console_.out(text);
}

QString UpdateProgress::prefix(int adapter) const
{
    // Labels appear only with more than one adapter; value gives an empty string for an index past
    // the labels.
    return labels_.size() > 1 ? labels_.value(adapter) + QStringLiteral(": ") : QString();
}

void UpdateProgress::drawBar()
{
    QStringList parts;
    for (size_t i = 0; i < entries_.size(); ++i) {
        const Entry& e = entries_[i];
        // Adapters not yet programming have no block total: they are left out of the bar, which
        // also keeps the division below from dividing by zero.
        if (e.blocks <= 0)
            continue;
        // Example: 15 of 60 blocks gives 15 * 30 / 60 = 7 filled marks, integer division rounding
        // down.
        const int filled = e.done * kBarWidth / e.blocks;
        parts << QStringLiteral("%1[%2%3] %4/%5")
                     .arg(prefix(int(i)), QString(filled, QLatin1Char('#')), QString(kBarWidth - filled, QLatin1Char('.')))
                     .arg(e.done)
                     .arg(e.blocks);
    }
    // Back to the start of the line, the bar, and the rest of an older, longer line cleared.
    write(QStringLiteral("\r") + parts.join(QStringLiteral("  ")) + QStringLiteral("\x1b[K"));
    barShown_ = true;
}

void UpdateProgress::programming(int adapter, int blocks)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    entries_[size_t(adapter)] = {0, blocks, true};
    if (bar_)
        drawBar();
}

void UpdateProgress::blockTaken(int adapter, int done)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    Entry& e = entries_[size_t(adapter)];
    e.done = done;
    if (bar_)
        drawBar();
    else
        write(prefix(adapter) + blockLine(done, e.blocks) + QLatin1Char('\n'));
}

void UpdateProgress::blockRefused(int adapter, int block)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    if (!bar_)
        write(prefix(adapter) + blockLine(block + 1, entries_[size_t(adapter)].blocks)
              + QStringLiteral(": refused, sent again\n"));
}

void UpdateProgress::finished(int adapter)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    entries_[size_t(adapter)].running = false;
    bool anyRunning = false;
    for (const Entry& e : entries_)
        anyRunning = anyRunning || e.running;
    // barShown_ keeps a second finished call from printing another newline.
    if (bar_ && barShown_ && !anyRunning) {
        write(QStringLiteral("\n"));
        barShown_ = false;
    }
}
