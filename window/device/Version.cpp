// Firmware version check and the model the sensor reports.
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include "core/text/Format.h"
#include "window/app/Formmain.h"
#include "window/app/RadioGroup.h"
#include "window/app/Services.h"
#include "core/text/Catalogue.h"
#include "core/device/Versions.h"
#include "core/device/Frame.h"
#include "window/app/ControlLock.h"
#include "ui_Formmain.h"

// Reads the sensor's firmware, hardware ID and manager version and shows them in the version
// labels and the log. bbReadVersionClick asks the session once and branches on the outcome. On
// success ShowVersionInfo fills the labels, keeps the hardware ID in data_ and shows or hides the
// level groups by model. Transfer errors and missing answers put question marks in the version
// labels instead.
void TForm1::ShowVersionInfo(uint8_t firmware, uint8_t hwId, uint8_t managerVersion)
{
    ui->lblVersion->setText(versionText(firmware));
    ui->lblWVer->setText(managerVersionText(managerVersion));
    data_.rememberedHwId = hwId;
    ui->lblHWID->setText(modelName(hwId));
    // Models without levels hide both level groups and lock the output choice.
    const bool levels = modelHasLevels(hwId);
    ui->gbPegel->setVisible(levels);
    ui->gbLevel->setVisible(levels);
    ui->rgAusgang->setEnabled(levels);
}

void TForm1::bbReadVersionClick()
{
    // Not const, so that the NoAdapter branch can call keep().
    ControlLock lock = ControlLock::disabling(ui->bbReadVersion);
    // Lets pending events run, so the disabled button is drawn before the exchange starts.
    services().processEvents();
    const VersionResult v = session_.readVersion();
    recorder_.sensorVersion(v);
    switch (v.status) {
    case Exchange::NoAdapter:
        lock.keep(); // stays disabled until a search or connect enables it
        return;
    case Exchange::Done:
        ShowVersionInfo(v.firmware, v.hardwareId, v.managerVersion);
        clearLog();
        // The version byte holds major and minor as tens and ones: 23 is logged as V2.3.
        log(format(_("Gerät V%d.%d"), v.firmware / 10, v.firmware % 10));
        // On a mismatch the message names the manager version the sensor asks for, split the same
        // way.
        if (managerCompatible(v.managerVersion))
            log(format(_("Manager-Software V%d.%d ist kompatibel"), kToolVersionMajor, kToolVersionMinor));
        else
            log(format(_("Falsche Manager-Software Version, benötige V%d.%dx !!!"), v.managerVersion / 10,
                       v.managerVersion % 10));
        break;
    case Exchange::WrongAnswer:
        log(QString::fromLatin1(kSeparator71));
        log(_("FEHLER IN DER DATENÜBERTRAGUNG !!!"));
        ui->lblVersion->setText(QStringLiteral("V?.?"));
        ui->lblHWID->setText(QStringLiteral("HW?"));
        ui->lblWVer->setText(QStringLiteral("V?.?"));
        services().beep(kBeepExclamation);
        break;
    // Any other outcome counts as no answer; the hardware label keeps its last text here.
    default:
        logNoAnswer();
        ui->lblVersion->setText(QStringLiteral("V?.?"));
        ui->lblWVer->setText(QStringLiteral("V?.?"));
        break;
    }
}
