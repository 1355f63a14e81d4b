// Connect and disconnect: the CBUS lines switch the sensor between configuration and operating mode.
#include <QGroupBox>
#include <QPushButton>
#include <QToolButton>

#include "window/app/Colours.h"
#include "window/app/ControlGroups.h"
#include "window/app/Formmain.h"
#include "core/text/Catalogue.h"
#include "core/device/Frame.h"
#include "core/session/Outcomes.h"
#include "window/app/Services.h"
#include "ui_Formmain.h"

void TForm1::bbConnectClick()
{
    const Exchange result = session_.connect();
    if (result == Exchange::NoAdapter)
        return; // the red port box tells
    recorder_.begin(QStringLiteral("read"), QStringLiteral("connect"));
    if (result != Exchange::Done) {
        log(_("NICHT verbunden !"));
        recorder_.write(connectOutcome(result));
        return;
    }
    log(_("Mit Gerät verbunden !"));
    controls::setEnabled(this, controls::kConnected, true);
    // The window shows the sensor's data at once, without the "read" message.
    const ReadAllResult read = readDevice(ReadShow::Quietly);
    recorder_.read(read);
    recorder_.write(readOutcome(read));
}

void TForm1::bbDisconnectClick()
{
    const Exchange result = session_.disconnect();
    if (result == Exchange::NoAdapter)
        return;
    if (result == Exchange::AdapterFailed) {
        // The sensor may still be in configuration mode: the buttons stay as they are.
        log(QString::fromLatin1(kSeparator71));
        log(QStringLiteral("The sensor could not be put back into operating mode: the adapter failed to switch its lines!"));
        services().beep(kBeepExclamation);
        return;
    }
    resetBackground(ui->gbDongle);
    log(_("Verbindung getrennt, Gerät im Betriebsmodus !"));
    controls::setEnabled(this, controls::kDisconnected, false);
}

// No input while the lines switch the sensor's mode.
void TForm1::lineSequenceStarted() { setEnabled(false); }

void TForm1::lineSequenceFinished() { setEnabled(true); }
