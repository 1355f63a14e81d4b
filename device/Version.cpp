// Firmware version check and the model the sensor reports.
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include "app/Format.h"
#include "app/Formmain.h"
#include "app/RadioGroup.h"
#include "app/Services.h"
#include "app/Translate.h"
#include "device/Frame.h"
#include "device/Versions.h"
#include "ui_Formmain.h"

void TForm1::ShowVersionInfo(uint8_t firmware, uint8_t hwId, uint8_t managerVersion)
{
    ui->lblVersion->setText(versionText(firmware));
    ui->lblWVer->setText(managerVersionText(managerVersion));
    // The hardware ID is kept because the send check passes it to firstDifference.
    rememberedHwId = hwId;
    ui->lblHWID->setText(modelName(hwId));
    const bool levels = modelHasLevels(hwId);
    // The level groups and the output choice are shown and enabled only for models that have
    // levels.
    ui->gbPegel->setVisible(levels);
    ui->gbLevel->setVisible(levels);
    ui->rgAusgang->setEnabled(levels);
}

void TForm1::bbReadVersionClick()
{
    ui->bbReadVersion->setEnabled(false);
    // Processing events lets the disabled button show before the blocking exchange.
    services().processEvents();
    if (!ensurePort())
        return; // stays disabled until a search or connect enables it
    FtHandle h = linkState().handle;
    const auto request = requestFrame(kVersionData, kCmdVersion);
    FtWrite(h, request.data(), 3);
    // The first read takes the three-byte echo of the request; the reply follows in a second read.
    FtRead(h, rxBuf.data(), 3);
    const int got = FtRead(h, rxBuf.data(), kVersionReplySize);
    if (got == kVersionReplySize && versionReplyOk(rxBuf.data())) {
        ShowVersionInfo(rxBuf[0], rxBuf[1], rxBuf[2]);
        clearLog();
        // The firmware byte holds major times ten plus minor, so 23 shows as V2.3.
        log(format(_("Gerät V%d.%d"), rxBuf[0] / 10, rxBuf[0] % 10));
        if (managerCompatible(rxBuf[2]))
            log(format(_("Manager-Software V%d.%d ist kompatibel"), kToolVersionMajor, kToolVersionMinor));
        else
            log(format(_("Falsche Manager-Software Version, benötige V%d.%dx !!!"), rxBuf[2] / 10, rxBuf[2] % 10));
    } else if (got == kVersionReplySize) {
        log(QString(71, QLatin1Char('-')));
        log(_("FEHLER IN DER DATENÜBERTRAGUNG !!!"));
        ui->lblVersion->setText(QStringLiteral("V?.?"));
        ui->lblHWID->setText(QStringLiteral("HW?"));
        ui->lblWVer->setText(QStringLiteral("V?.?"));
        services().beep(kBeepExclamation);
    } else {
        logNoAnswer();
        ui->lblVersion->setText(QStringLiteral("V?.?"));
        ui->lblWVer->setText(QStringLiteral("V?.?"));
    }
    FtPurge(h, kPurgeRx | kPurgeTx);
    ui->bbReadVersion->setEnabled(true);
}
