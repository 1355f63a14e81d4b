// Telling the sensor to keep its current signal curve as its own reference curve.
#include <QPushButton>

#include "app/Formmain.h"
#include "app/Services.h"
#include "app/Translate.h"
#include "device/CalibrationKinds.h"
#include "device/ExchangeGuard.h"
#include "device/Frame.h"
#include "ui_Formmain.h"

void TForm1::bStoreRefClick()
{
    if (!confirmDeviceChange("ACHTUNG:\nAktuelles Signal als Referenzkurve im EEprom speichern?\n"))
        return;
    ExchangeGuard busy(this, ui->bStoreRef);
    log(_("-> Speichere aktuelles Signal als Referenz im EEprom !"));
    if (ensurePort()) {
        FtHandle h = linkState().handle;
        const auto request = requestFrame(kSelectorStoreReference, kCmdCalibrate);
        FtWrite(h, request.data(), 3);
        // The sensor confirms nothing: only the echo comes back.
        FtRead(h, rxBuf.data(), 3);
    } else {
        logNoAnswer();
    }
    FtPurge(linkState().handle, kPurgeRx | kPurgeTx);
    theClock().sleepMs(kCalibrationSettleMs);
}
