/*
 * Runs one thread that sleeps until it is poked or stopped, then has the outbox deliver in a pass
 * bounded by kPassMs. stop_ also serves as the Deadline's cancel flag, so the destructor cuts a
 * running pass short before joining.
 */
#include "database/DeliveryWorker.h"

// thread_ is declared last, so every member that run() uses is constructed before the thread
// starts.
DeliveryWorker::DeliveryWorker(PlantDatabase db, QString recordPath, QString localHost)
    : db_(std::move(db)), outbox_(std::move(recordPath)), localHost_(std::move(localHost)), thread_([this] { run(); })
{
}

DeliveryWorker::~DeliveryWorker()
{
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void DeliveryWorker::poke()
{
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        poked_ = true;
    }
    wake_.notify_one();
}

void DeliveryWorker::run()
{
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [this] { return poked_ || stop_; });
            if (stop_)
                return;
            // Cleared before the pass starts, so a poke that arrives during the pass makes another
            // pass.
            poked_ = false;
        }
        // What did not go stays in the outbox for the next pass.
        outbox_.deliver(db_, localHost_, Deadline(kPassMs, &stop_));
    }
}
