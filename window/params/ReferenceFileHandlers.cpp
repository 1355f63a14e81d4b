// Reference files: the stored curve saved to an INI file, and loaded back as the reference curve.
#include <QFileInfo>
#include <QLabel>
#include <algorithm>

#include "window/app/Formmain.h"
#include "window/app/Services.h"
#include "core/text/Catalogue.h"
#include "window/params/IniFileAccess.h"
#include "core/params/ReferenceFile.h"
#include "window/params/UpDown.h"
#include "ui_Formmain.h"

void TForm1::bbStoreReferenzClick()
{
    const QString path = services().saveFileName(
        this, FileDialogSpec{qtFilterFrom(dlgSaveRefFilter), QStringLiteral("ref"), true});
    if (path.isEmpty())
        return;
    // Nothing stored yet, or an index the curve arrays cannot hold: no file.
    if (!referenceIndexStorable(storedLast))
        return;

    const bool stored = updateIniFile(this, path, [this](IniFile& ini) {
        writeReference(ini, storedLast, ui->udFrequenzOn->position(), storedCurve.data());
    });
    if (stored)
        log(_("Referenzwerte wurden gespeichert."));
}

void TForm1::bbLoadReferenzClick()
{
    const QString path = services().openFileName(
        this, FileDialogSpec{qtFilterFrom(dlgOpenRefFilter), QStringLiteral("ref"), true});
    if (path.isEmpty())
        return;

    ui->lblRefDatei->setText(QFileInfo(path).fileName());
    IniFile ini;
    if (!loadIniForReading(this, path, ini))
        return;

    const ReferenceData r = readReference(ini, ui->udFrequenzOn->position(), curveLast);
    refFrequencyOn = r.frequencyOn;
    if (!r.compatible) {
        clearLog();
        log(_("Referenzwerte NICHT kompatibel !"));
        refLast = 0;
        services().beep(kBeepExclamation);
        return;
    }
    refLast = r.index;
    std::copy_n(r.samples.begin(), r.index + 1, refCurve.begin());
    log(_("Referenzwerte wurden eingelesen."));
    redrawFromLabels();
}
