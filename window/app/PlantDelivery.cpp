// The window's lines on their way to the plant database: a worker thread delivers after each
// line written, and once at start for what earlier runs left waiting.
#include "database/DeliveryWorker.h"
#include "window/app/Formmain.h"

void TForm1::startPlantDelivery()
{
    const DatabaseSetting setting = configuredDatabase();
    if (!setting.database)
        return;
    uplink_ = std::make_unique<DeliveryWorker>(*setting.database, record_.path(), record_.station().host);
    record_.setWritten([uplink = uplink_.get()] { uplink->poke(); });
    uplink_->poke();
}
