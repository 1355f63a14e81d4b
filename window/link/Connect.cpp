// Connect and disconnect: the CBUS lines switch the sensor between configuration and operating mode.
#include <QGroupBox>
#include <QPushButton>
#include <QToolButton>

#include "window/app/Colours.h"
#include "window/app/ControlGroups.h"
#include "window/app/Formmain.h"
#include "core/text/Catalogue.h"
#include "ui_Formmain.h"

void TForm1::bbConnectClick()
{
    const ConnectResult result = session_.connect();
    if (result == ConnectResult::NoAdapter)
        return; // the red port box tells
    if (result == ConnectResult::NotConnected) {
        log(_("NICHT verbunden !"));
        return;
    }
    log(_("Mit Gerät verbunden !"));
    controls::setEnabled(this, controls::kConnected, true);
    // The window shows the sensor's data at once, without the "read" message.
    data_.quiet = true;
    recorder_.read(readDevice(), QStringLiteral("connect"));
}

void TForm1::bbDisconnectClick()
{
    if (!session_.disconnect())
        return;
    resetBackground(ui->gbDongle);
    log(_("Verbindung getrennt, Gerät im Betriebsmodus !"));
    controls::setEnabled(this, controls::kDisconnected, false);
    setEnabled(true);
}

// No input while the lines switch the sensor's mode.
void TForm1::lineSequenceStarted() { setEnabled(false); }

void TForm1::lineSequenceFinished() { setEnabled(true); }
