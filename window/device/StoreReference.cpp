// Telling the sensor to keep its current signal curve as its own reference curve.
#include <QPushButton>

#include "window/app/Formmain.h"
#include "core/text/Catalogue.h"
#include "core/session/Outcomes.h"
#include "window/app/ControlLock.h"
#include "ui_Formmain.h"

void TForm1::bStoreRefClick()
{
    if (!confirmDeviceChange("ACHTUNG:\nAktuelles Signal als Referenzkurve im EEprom speichern?\n"))
        return;
    const ControlLock lock = ControlLock::hiding(ui->bStoreRef, this);
    log(_("-> Speichere aktuelles Signal als Referenz im EEprom !"));
    const Exchange stored = session_.storeReferenceCurve();
    recorder_.storeReference();
    recorder_.write(storeReferenceOutcome(stored));
    if (stored != Exchange::Done)
        logNoAnswer();
}
