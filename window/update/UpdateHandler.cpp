// The Update button: switch the sensor into its update mode, pick a HEX file, program it.
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QToolButton>

#include "window/app/Colours.h"
#include "window/app/ControlGroups.h"
#include "window/app/Formmain.h"
#include "window/app/Services.h"
#include "core/text/Catalogue.h"
#include "core/update/BlockFrame.h"
#include "core/update/HexLoad.h"
#include "core/session/Outcomes.h"
#include "window/app/ControlLock.h"
#include "ui_Formmain.h"

void TForm1::bbUpdateClick()
{
    // Refusing the confirmation leaves everything untouched.
    if (!confirmDeviceChange("ACHTUNG:\nDas Update wird auf eigene Gefahr durchgeführt.\n\n"
                             "Wird ein laufendes Update unterbrochen,\nso ist das Gerät nicht mehr "
                             "funktionsfähig!\n\nIch erkläre mich damit einverstanden.\n"))
        return;

    const ControlLock lock = ControlLock::hiding(ui->bbUpdate, this);
    ui->lblUpdate->setVisible(true);
    // The guard hides the update label and resets the log's background on every return path below.
    const auto restore = qScopeGuard([this] {
        ui->lblUpdate->setVisible(false);
        resetBackground(ui->Memo1);
    });
    UpdateAttempt attempt;
    // Because it is declared later, this guard runs before the restore guard, so every attempt is
    // recorded, including one ended by a missing adapter or a cancelled dialog.
    const auto record = qScopeGuard([this, &attempt] {
        recorder_.update(attempt);
        recorder_.write(updateOutcome(attempt));
    });

    log(_("-> schalte Gerät in den Updatemodus !"));
    const UpdateModeResult mode = session_.enterUpdateMode();
    attempt.mode = mode;
    // A missing adapter ends the attempt without any log line or beep.
    if (mode.status == Exchange::NoAdapter)
        return;
    if (mode.status != Exchange::Done) {
        log(_("-> AUFRUF Updatemodus FEHLGESCHLAGEN!"));
        services().beep(kBeepExclamation);
        return;
    }
    // The two raw reply bytes are shown only when dataOutput1 is set.
    if (modes_.dataOutput1) {
        clearLog();
        log(QString::asprintf("Read: %d, %d", int(mode.reply[0]), int(mode.reply[1])));
    }
    log(_("Updatemodus eingeschaltet!"));

    const QString path = services().openFileName(this, FileDialogSpec{qtFilterFrom(dlgOpenHexFilter), QStringLiteral("hex"), true});
    attempt.file = path;
    // A cancelled dialog returns before reopenAfterUpdate, so the device stays in update mode, as
    // the log lines tell the user.
    if (path.isEmpty()) {
        log(_("ABBRUCH des Updatevorganges!"));
        log(_("Gerät ist noch im Updatemodus! Verlassen durch Ausschalten!"));
        return;
    }

    log(path);
    controls::setEnabled(this, controls::kUpdateLocked, false);
    setBackground(ui->Memo1, winColour(kColourYellow));

    std::optional<FirmwareImage> image = loadHexImage(path, [this](const QString& line) { log(line); });
    if (image && !hasApplicationData(image->application())) {
        // Nothing to program: sending one block of fill bytes would erase the sensor's firmware.
        QString text = _("Fehler: Datei %s ist kein gueltges Hex-File\n");
        // The path is put in by hand at the first "%s"; if the catalogue text has none, the line
        // appears without the path.
        const int at = text.indexOf(QLatin1String("%s"));
        if (at >= 0)
            text.replace(at, 2, path);
        log(text);
        // Dropping the image makes the step below skip programming.
        image.reset();
    }
    if (image) {
        attempt.program = session_.programImage(*image);
        presentProgramming(*attempt.program);
        // The regions are released only after the result has been presented.
        for (ImageRegion& region : image->regions)
            region.release();
    }
    // The session is reopened both after programming and after a file that failed to load or held
    // no application data.
    session_.reopenAfterUpdate();
}
