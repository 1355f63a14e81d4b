// The update trace: each transfer of the firmware update leaves its label in the log.
#include <QLoggingCategory>

#include "app/Formmain.h"

Q_LOGGING_CATEGORY(lcTrace, "tarvo.trace", QtWarningMsg)

namespace {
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

int TForm1::TraceSend(const QString& label, FtHandle handle, const uint8_t* bytes, int count)
{
    log(label);
    qCDebug(lcTrace).noquote() << label << hexText(bytes, count < 0 ? 0 : count);
    return FtWrite(handle, bytes, count);
}

int TForm1::TraceReceivePair(const QString& label, FtHandle handle, uint8_t first, uint8_t second)
{
    uint8_t a = 0, b = 0;
    const int r1 = FtRead(handle, &a, 1);
    const int r2 = FtRead(handle, &b, 1);
    log(label);
    // Only the bytes that actually arrived, in the order they came.
    uint8_t got[2] = {};
    int n = 0;
    if (r1 == 1)
        got[n++] = a;
    if (r2 == 1)
        got[n++] = b;
    qCDebug(lcTrace).noquote() << label << hexText(got, n);
    return (r1 + r2 == 2 && a == first && b == second) ? 0 : -1;
}

int TForm1::TraceReceiveByte(const QString& label, FtHandle handle, uint8_t& expected)
{
    uint8_t got = 0;
    const int r = FtRead(handle, &got, 1);
    log(label);
    qCDebug(lcTrace).noquote() << label << hexText(&got, r == 1 ? 1 : 0);
    if (r != 1)
        return -1;
    const bool same = got == expected;
    expected = got; // a different answer goes back to the caller
    return same ? 0 : -1;
}
