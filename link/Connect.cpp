// Connect and disconnect: the CBUS lines switch the sensor between configuration and operating mode.
#include <QGroupBox>
#include <QPushButton>
#include <QToolButton>

#include "app/Colours.h"
#include "app/Formmain.h"
#include "app/Translate.h"
#include "ui_Formmain.h"

namespace {
constexpr uint8_t kAllOutputs = 0x0F;
constexpr uint8_t kLine3Low = 0x80;
constexpr uint8_t kLine3High = 0x88;
constexpr uint8_t kLine2Low = 0x40;
constexpr uint8_t kLine2High = 0x44;

// Both sequences start alike: lines 3 and 2 low, held for 500 ms. What line 3 does while line 2
// rises afterwards decides the sensor's mode.
void holdBothLinesLow(FtHandle h)
{
    FtSetCbusLines(h, kAllOutputs, kLine3Low);
    FtSetCbusLines(h, kAllOutputs, kLine2Low);
    theClock().sleepMs(500);
}
} // namespace

void TForm1::bbConnectClick()
{
    if (!ensurePort())
        return;
    FtHandle h = linkState().handle;
    // The window stays disabled while the lines change and is enabled again before the handshake.
    setEnabled(false);
    holdBothLinesLow(h);
    FtSetCbusLines(h, kAllOutputs, kLine3High);
    FtSetCbusLines(h, kAllOutputs, kLine2High);
    theClock().sleepMs(250);
    FtSetCbusLines(h, kAllOutputs, kLine3Low);
    // The purge drops whatever arrived during the line changes, so the handshake reads start
    // empty.
    FtPurge(h, kPurgeRx | kPurgeTx);
    setEnabled(true);
    theClock().sleepMs(50);

    const uint8_t handshake[3] = {0xEE, 0xF9, 0xE7};
    FtWrite(h, handshake, 3);
    FtRead(h, rxBuf.data(), 3);
    // After the three-byte echo, a connected sensor answers one byte equal to the handshake's last
    // byte, 0xE7.
    const int got = FtRead(h, rxBuf.data(), 1);
    if (got != 1 || rxBuf[0] != 0xE7) {
        log(_("NICHT verbunden !"));
        // On failure no button is enabled, and the buttons keep their earlier state.
        return;
    }
    log(_("Mit Gerät verbunden !"));
    // bbSend is not among these, while disconnecting disables it together with the rest.
    for (QWidget* w : {static_cast<QWidget*>(ui->bbRead), static_cast<QWidget*>(ui->sbAbfrage),
                       static_cast<QWidget*>(ui->bbReadVersion), static_cast<QWidget*>(ui->bbUpdate),
                       static_cast<QWidget*>(ui->bbTempAbgleich), static_cast<QWidget*>(ui->bbLevel),
                       static_cast<QWidget*>(ui->bbLevel0), static_cast<QWidget*>(ui->bbLevel1),
                       static_cast<QWidget*>(ui->bbAbgleichMax), static_cast<QWidget*>(ui->bbAbgleichMin)})
        w->setEnabled(true);
    // The window shows the sensor's data at once, without the "read" message.
    quiet = true;
    bbReadClick();
}

void TForm1::bbDisconnectClick()
{
    if (!ensurePort())
        return;
    FtHandle h = linkState().handle;
    setEnabled(false);
    holdBothLinesLow(h);
    FtSetCbusLines(h, kAllOutputs, kLine2High);
    // The dongle group's background is reset as the sensor goes back to operating mode.
    resetBackground(ui->gbDongle);
    log(_("Verbindung getrennt, Gerät im Betriebsmodus !"));
    for (QWidget* w : {static_cast<QWidget*>(ui->bbRead), static_cast<QWidget*>(ui->sbAbfrage),
                       static_cast<QWidget*>(ui->bbReadVersion), static_cast<QWidget*>(ui->bbSend),
                       static_cast<QWidget*>(ui->bbUpdate), static_cast<QWidget*>(ui->bbTempAbgleich),
                       static_cast<QWidget*>(ui->bbLevel), static_cast<QWidget*>(ui->bbLevel0),
                       static_cast<QWidget*>(ui->bbLevel1), static_cast<QWidget*>(ui->bbAbgleichMax),
                       static_cast<QWidget*>(ui->bbAbgleichMin)})
        w->setEnabled(false);
    setEnabled(true);
}
