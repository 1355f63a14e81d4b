// Block programming: the image's application region to the sensor's bootloader, block by block.
#include <QGroupBox>
#include <QLabel>
#include <QPalette>
#include <QLoggingCategory>
#include <QProgressBar>

#include "window/app/Colours.h"
#include "core/text/Format.h"
#include "window/app/Formmain.h"
#include "window/app/Services.h"
#include "core/text/Catalogue.h"
#include "core/update/BlockFrame.h"
#include "core/update/HexImage.h"
#include "ui_Formmain.h"

Q_LOGGING_CATEGORY(lcTrace, "tarvo.trace", QtWarningMsg)

namespace {
void setBarColour(QProgressBar* bar, unsigned bgr)
{
    QPalette p = bar->palette();
    p.setColor(QPalette::Highlight, winColour(bgr));
    bar->setPalette(p);
}

// The bytes of a transfer as lower-case hexadecimal pairs; they go to the trace category only,
// so the log keeps one readable line per transfer.
QString hexText(const uint8_t* bytes, int count)
{
    QString out;
    for (int i = 0; i < count; ++i) {
        out += QStringLiteral("%1").arg(bytes[i], 2, 16, QLatin1Char('0'));
        if (i + 1 < count)
            out += QLatin1Char(' ');
    }
    return out;
}
} // namespace

void TForm1::bootTrace(BootStep step, int block, int count, const uint8_t* bytes, int length)
{
    // The update trace is always on: each transfer leaves its label in the log.
    QString label;
    switch (step) {
    case BootStep::ConnectSent:
        label = _("Verbindungsaufbau");
        break;
    case BootStep::ConnectAnswered:
        label = _("Antwort");
        break;
    case BootStep::BlockSent:
    case BootStep::EndSent:
        label = format(_("Block %d von %d"), block, count);
        break;
    case BootStep::BlockAnswered:
        label = _("Warte auf Blockprogrammierung:");
        break;
    }
    log(label);
    qCDebug(lcTrace).noquote() << label << hexText(bytes, length < 0 ? 0 : length);
}

void TForm1::programmingStarted(int blockCount)
{
    QProgressBar* bar = ui->pbAktiv;
    bar->setMaximum(blockCount);
    bar->setVisible(true);
    setBarColour(bar, kColourRed);
}

void TForm1::blockStarting(int block, int)
{
    ui->pbAktiv->setValue(block);
    services().processEvents();
    const bool even = block % 2 == 0;
    setBarColour(ui->pbAktiv, even ? kColourYellow : kColourRed);
    setBackground(ui->lblUpdate, winColour(even ? kColourYellow : kColourLime));
}

void TForm1::blockAnswered(int, bool programmed)
{
    log(programmed ? _("Block ok") : _("Block fehlerhaft!"));
}

void TForm1::presentProgramming(const ProgramResult& result)
{
    QProgressBar* bar = ui->pbAktiv;
    const auto abort = [this](const QString& text) { log(format(_("Fehler: %s"), text.toUtf8().constData())); };
    switch (result.status) {
    case Exchange::Done:
        clearLog();
        if (result.repeatedBlocks) {
            // Taken in the end, but a block the sensor refused makes the run a failure.
            log(_("Programmierung fehlgeschlagen!"));
            services().beep(kBeepHand);
        } else {
            log(_("Programmierung erfolgreich!\nBitte neu verbinden!"));
            services().beep(kBeepExclamation);
            resetBackground(ui->gbDongle);
        }
        bar->setVisible(false);
        setBarColour(bar, kColourBlue);
        break;
    case Exchange::Refused:
        abort(_("Block fehlerhaft!"));
        break;
    case Exchange::Stopped:
        break; // the window never asks the programming to stop
    default:
        if (result.lastBlock < 0)
            abort(_("Ungültige oder keine Antwort beim Verbindungsaufbau"));
        else
            abort(QStringLiteral("Unbekannte Blockantwort")); // shown as it stands: no catalogue entry
        break;
    }
}
