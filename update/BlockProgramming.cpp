// Block programming: the image's application region to the sensor's bootloader, block by block.
#include <QGroupBox>
#include <QLabel>
#include <QPalette>
#include <QProgressBar>

#include "app/Colours.h"
#include "app/Format.h"
#include "app/Formmain.h"
#include "app/Services.h"
#include "app/Translate.h"
#include "update/BlockFrame.h"
#include "update/HexImage.h"
#include "ui_Formmain.h"

namespace {
// The connect byte goes out alone, and TraceReceivePair must return 0 for the exchange to go on;
// any other result aborts before a block is sent.
constexpr uint8_t kBootConnect = 0xA3;
constexpr uint8_t kBootConnectAnswer = 0xD4;
constexpr uint8_t kBlockProgrammed = 0x00;
constexpr uint8_t kBlockFaulty = 0xFF;
constexpr uint8_t kEndFrame[2] = {0xEE, 0xEE};
// A block the sensor keeps refusing will not get better by sending it forever.
constexpr int kMaxBlockRepeats = 10;

// Stops the exchange at once; the text is logged as it stands inside "Fehler: %s".
struct ExchangeAbort {
    QString text;
};

// Recolours only the filled part of the bar (the Highlight role), converting the BGR value through
// winColour.
void setBarColour(QProgressBar* bar, unsigned bgr)
{
    QPalette p = bar->palette();
    p.setColor(QPalette::Highlight, winColour(bgr));
    bar->setPalette(p);
}
} // namespace

void TForm1::programBlocks(FtHandle handle, const FirmwareImage& image)
{
    QProgressBar* bar = ui->pbAktiv;
    try {
        TraceSend(_("Verbindungsaufbau"), handle, &kBootConnect, 1);
        if (TraceReceivePair(_("Antwort"), handle, kBootConnect, kBootConnectAnswer) != 0)
            throw ExchangeAbort{_("Ungültige oder keine Antwort beim Verbindungsaufbau")};

        const ImageRegion& app = image.application();
        const int count = blockCount(app);
        bar->setMaximum(count);
        bar->setVisible(true);
        setBarColour(bar, kColourRed);
        bool failed = false;
        int repeats = 0;
        QString label;
        // b advances only when a block is accepted, so a refused block is built and sent again
        // with the same index.
        for (int b = 0; b < count;) {
            bar->setValue(b);
            services().processEvents();
            // The colours alternate per block: block 0 shows a yellow bar and yellow label, block
            // 1 a red bar and lime label, block 2 yellow again.
            const bool even = b % 2 == 0;
            setBarColour(bar, even ? kColourYellow : kColourRed);
            setBackground(ui->lblUpdate, winColour(even ? kColourYellow : kColourLime));

            const auto frame = blockFrame(app, b);
            // label outlives the loop and names the end frame's trace as well, so it then reads
            // "Block count-1 von count"; with zero blocks it stays empty.
            label = format(_("Block %d von %d"), b, count);
            TraceSend(label, handle, frame.data(), kBlockFrameSize);
            FtRead(handle, rxBuf.data(), kBlockFrameSize); // the echo
            // Preset to the accepted value, so a read that stores nothing cannot be taken for
            // 0xFF.
            uint8_t answer = kBlockProgrammed;
            if (TraceReceiveByte(_("Warte auf Blockprogrammierung:"), handle, answer) == 0) {
                log(_("Block ok"));
                ++b;
                repeats = 0;
                continue;
            }
            // Set on the first refusal and never cleared, so a block that is accepted on a later
            // try still ends in the failure message.
            failed = true;
            // No byte at all leaves the expected 0x00 in place, which is no 0xFF either.
            if (answer != kBlockFaulty)
                throw ExchangeAbort{QStringLiteral("Unbekannte Blockantwort")};
            log(_("Block fehlerhaft!"));
            // Counts refusals of the current block only, since acceptance resets it: the 11th
            // refusal in a row makes repeats 11, which exceeds 10, so a block goes out at most 11
            // times.
            if (++repeats > kMaxBlockRepeats)
                throw ExchangeAbort{_("Block fehlerhaft!")};
        }

        // Sent after the loop whether or not a block was refused; an abort skips it.
        TraceSend(label, handle, kEndFrame, 2);
        FtRead(handle, rxBuf.data(), 2); // the echo

        clearLog();
        if (!failed) {
            log(_("Programmierung erfolgreich!\nBitte neu verbinden!"));
            services().beep(kBeepExclamation);
            // Only a clean run resets the dongle group's background.
            resetBackground(ui->gbDongle);
        } else {
            log(_("Programmierung fehlgeschlagen!"));
            services().beep(kBeepHand);
        }
        bar->setVisible(false);
        setBarColour(bar, kColourBlue);
    } catch (const ExchangeAbort& abort) {
        log(format(_("Fehler: %s"), abort.text.toUtf8().constData()));
    }
}
