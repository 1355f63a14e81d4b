#pragma once
// Delivers the service record to the plant database on a thread of its own, so that a window
// never waits for the database: poke() after each line written; the thread delivers what waits,
// a pass at a time, each bounded in time. Destroying the worker stops a pass under way within a
// fraction of a second.
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "database/Outbox.h"

class DeliveryWorker {
public:
    static constexpr qint64 kPassMs = 10000;

    DeliveryWorker(PlantDatabase db, QString recordPath, QString localHost);
    ~DeliveryWorker();
    DeliveryWorker(const DeliveryWorker&) = delete;
    DeliveryWorker& operator=(const DeliveryWorker&) = delete;

    // Asks for a pass; several pokes before it starts make one pass.
    void poke();

private:
    void run();

    const PlantDatabase db_;
    const Outbox outbox_;
    const QString localHost_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool poked_ = false;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};
