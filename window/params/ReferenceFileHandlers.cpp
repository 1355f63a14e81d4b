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

// The file receives the stored curve, not the reference curve, along with the frequency control's
// position.
void TForm1::bbStoreReferenzClick()
{
    const QString path = services().saveFileName(
        this, FileDialogSpec{qtFilterFrom(dlgSaveRefFilter), QStringLiteral("ref"), true});
    // An empty path means the dialog was cancelled, so nothing is checked or written.
    if (path.isEmpty())
        return;
    // Nothing stored yet, or an index the curve arrays cannot hold: no file.
    if (!referenceIndexStorable(data_.storedLast))
        return;

    const bool stored = updateIniFile(this, path, [this](IniFile& ini) {
        writeReference(ini, data_.storedLast, ui->udFrequenzOn->position(), data_.storedCurve.data());
    });
    // The message appears only when updateIniFile reports that the write succeeded.
    if (stored)
        log(_("Referenzwerte wurden gespeichert."));
}

void TForm1::bbLoadReferenzClick()
{
    const QString path = services().openFileName(
        this, FileDialogSpec{qtFilterFrom(dlgOpenRefFilter), QStringLiteral("ref"), true});
    if (path.isEmpty())
        return;

    // The label is set before reading, so it names the chosen file even when loading fails or the
    // data is incompatible.
    ui->lblRefDatei->setText(QFileInfo(path).fileName());
    IniFile ini;
    if (!loadIniForReading(this, path, ini))
        return;

    const ReferenceData r = readReference(ini, ui->udFrequenzOn->position(), data_.curveLast);
    // The frequency from the file is kept even when the reference turns out to be incompatible.
    data_.refFrequencyOn = r.frequencyOn;
    if (!r.compatible) {
        clearLog();
        log(_("Referenzwerte NICHT kompatibel !"));
        data_.refLast = 0;
        services().beep(kBeepExclamation);
        return;
    }
    data_.refLast = r.index;
    // index is the last valid position, so index + 1 samples are copied: an index of 5 copies
    // samples 0 through 5.
    std::copy_n(r.samples.begin(), r.index + 1, data_.refCurve.begin());
    log(_("Referenzwerte wurden eingelesen."));
    redrawFromLabels();
}
