// Telling the sensor to keep its current signal curve as its own reference curve.
#include <QPushButton>

#include "window/app/Formmain.h"
#include "core/text/Catalogue.h"
#include "core/session/Outcomes.h"
#include "window/device/ExchangeGuard.h"
#include "ui_Formmain.h"

void TForm1::bStoreRefClick()
{
    if (!confirmDeviceChange("ACHTUNG:\nAktuelles Signal als Referenzkurve im EEprom speichern?\n"))
        return;
    ExchangeGuard busy(this, ui->bStoreRef);
    log(_("-> Speichere aktuelles Signal als Referenz im EEprom !"));
    const bool stored = session_.storeReferenceCurve();
    recorder_.storeReference();
    recorder_.write(storeReferenceOutcome(stored));
    if (!stored)
        logNoAnswer();
}
