/*
 * Shows service-record lines from readRecord in a sortable table with a summary label beneath it.
 * load builds a filter that keeps only the main window's adapter unless the all-adapters box is
 * ticked. Without a plant database it reads and fills at once; with one, a reader thread also
 * counts this station's lines still waiting in the outbox and posts the result back to the GUI
 * thread. Each load increments generation_, so fill takes only the newest load's result, and
 * stopReading stops and joins an earlier thread before a new one starts and on destruction.
 */
#include "window/app/ServiceRecordDialog.h"

#include <QHeaderView>

#include "core/record/RecordText.h"
#include "database/Outbox.h"
#include "ui_ServiceRecordDialog.h"

namespace {

// How long the table waits for the plant database before it shows this station's file.
constexpr qint64 kReadMs = 10000;

// An item sorted by a key of its own (the time as an instant, not as the text shows it).
class KeyedItem : public QTableWidgetItem {
public:
    // The shown text and the sort key are kept apart: the key sits in Qt::UserRole.
    KeyedItem(const QString& text, const QVariant& key) : QTableWidgetItem(text) { setData(Qt::UserRole, key); }
    bool operator<(const QTableWidgetItem& other) const override
    {
        // Column 0 holds only KeyedItems, so rows sort by instant even where the shown text would
        // order them differently.
        return data(Qt::UserRole).toDateTime() < other.data(Qt::UserRole).toDateTime();
    }
};

// 1 gives "1 line"; 0 and 3 give "0 lines" and "3 lines".
QString lines(int n) { return n == 1 ? QStringLiteral("1 line") : QStringLiteral("%1 lines").arg(n); }

} // namespace

ServiceRecordDialog::ServiceRecordDialog(QWidget* parent, QString recordPath, uint32_t adapter)
    : QDialog(parent), ui(std::make_unique<Ui::ServiceRecordDialog>()), recordPath_(std::move(recordPath)), adapter_(adapter)
{
    ui->setupUi(this);
    // Set before any row exists, so when fill turns sorting on, the oldest line comes first.
    ui->tblRecord->sortByColumn(0, Qt::AscendingOrder);
    ui->tblRecord->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    ui->tblRecord->horizontalHeader()->setStretchLastSection(true);
    // A toggle reloads with the new filter; the generation check drops a thread result from the
    // old one.
    connect(ui->cbRecordAll, &QCheckBox::toggled, this, [this] { load(); });
    load();
}

// The thread's lambda uses recordPath_ and stop_ and posts to this, so it must be joined before
// the members go.
ServiceRecordDialog::~ServiceRecordDialog() { stopReading(); }

void ServiceRecordDialog::stopReading()
{
    if (!reader_.joinable())
        return;
    // stop_ reaches readRecord through the Deadline, so the read can end early; it is reset so the
    // next thread starts unstopped.
    stop_ = true;
    reader_.join();
    stop_ = false;
}

void ServiceRecordDialog::load()
{
    RecordFilter filter;
    if (!ui->cbRecordAll->isChecked())
        filter.portIds = {adapter_};
    const DatabaseSetting setting = configuredDatabase();
    // Incremented on the synchronous path too, so an older thread still running, from a time when
    // a database was set, finds its result stale.
    const int generation = ++generation_;
    if (!setting.database) {
        // This station's file alone: read at once.
        fill({readRecord(filter, recordPath_, setting, kMostLines, Deadline(kReadMs)), 0});
        return;
    }
    // Assigning to a still-joinable std::thread would call std::terminate, so any earlier reader
    // is joined first.
    stopReading();
    ui->lbRecordSource->setText(QStringLiteral("Reading the plant database %1\u2026").arg(setting.database->shown));
    reader_ = std::thread([this, filter, setting, generation] {
        Loaded loaded{readRecord(filter, recordPath_, setting, kMostLines, Deadline(kReadMs, &stop_)),
                      int(Outbox(recordPath_).waiting(*setting.database).size())};
        // A stopped read may be cut short; its result is not posted.
        if (stop_)
            return;
        // The dialog waits for this thread before it goes, so it is still there.
        QMetaObject::invokeMethod(
            this, [this, loaded, generation] {
                // A newer load has raised generation_, for example after a toggle, so this result
                // is discarded.
                if (generation == generation_)
                    fill(loaded);
            },
            Qt::QueuedConnection);
    });
}

void ServiceRecordDialog::fill(const Loaded& loaded)
{
    const RecordRead& read = loaded.read;
    QTableWidget* table = ui->tblRecord;
    // Sorting while filling would move rows under the hands that fill them.
    table->setSortingEnabled(false);
    table->clearContents();
    table->setRowCount(int(read.lines.size()));
    for (int row = 0; row < int(read.lines.size()); ++row) {
        const QJsonObject& l = read.lines[size_t(row)];
        table->setItem(row, 0, new KeyedItem(timeText(l), lineTime(l)));
        const QString cells[] = {whoText(l), adapterText(l), sensorText(l), actionText(l), outcomeText(l), changeText(l)};
        for (int c = 0; c < 6; ++c)
            table->setItem(row, c + 1, new QTableWidgetItem(cells[c]));
    }
    // Turning sorting back on sorts the filled rows at once by the current sort column.
    table->setSortingEnabled(true);

    const QString which = ui->cbRecordAll->isChecked() ? QStringLiteral("all adapters") : QStringLiteral("adapter %1").arg(adapter_);
    QString text = read.fromDatabase
                       ? QStringLiteral("%1 of %2 from all stations, in the plant database %3.").arg(lines(int(read.lines.size())), which, read.source)
                       : QStringLiteral("%1 of %2 from this station's record %3.").arg(lines(int(read.lines.size())), which, read.source);
    if (read.limited)
        text += QStringLiteral(" The newest %1 are shown.").arg(kMostLines);
    if (!read.databaseError.isEmpty())
        text += QStringLiteral(" The plant database cannot be read (%1): this station's record is shown instead.").arg(read.databaseError);
    // With 1 waiting: "1 line of this station waits to be delivered to it."; with 3: "3 lines ...
    // wait".
    if (loaded.waiting > 0)
        text += QStringLiteral(" %1 of this station wait%2 to be delivered to it.")
                    .arg(lines(loaded.waiting), loaded.waiting == 1 ? QStringLiteral("s") : QString());
    if (!read.fileError.isEmpty())
        text += QLatin1Char(' ') + read.fileError + QLatin1Char('.');
    ui->lbRecordSource->setText(text);
}
