#pragma once
// The service record as a table, opened from the message log's context menu: time, operator and
// host, adapter, sensor, action, outcome, and the values before and after. It shows the lines of
// the adapter selected in the main window unless "All adapters" is ticked; a click on a column's
// heading sorts by it. With a plant database set the lines are those of all stations, read on a
// thread of their own so that the window never waits for the database; without one, or when the
// database cannot be read, they come from this station's file.
#include <QDialog>
#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

#include "database/RecordSource.h"

namespace Ui {
class ServiceRecordDialog;
}

class ServiceRecordDialog : public QDialog {
    Q_OBJECT
public:
    // The most lines the table shows: the newest.
    static constexpr int kMostLines = 10000;

    // adapter: the port ID of the adapter selected in the main window.
    ServiceRecordDialog(QWidget* parent, QString recordPath, uint32_t adapter);
    ~ServiceRecordDialog() override;

private:
    // What a read gave, with the lines of this station that still wait for the plant database.
    struct Loaded {
        RecordRead read;
        int waiting = 0;
    };
    void load();
    void stopReading();
    void fill(const Loaded& loaded);

    std::unique_ptr<Ui::ServiceRecordDialog> ui;
    const QString recordPath_;
    const uint32_t adapter_;
    std::atomic<bool> stop_{false};
    std::thread reader_;
    int generation_ = 0;
};
