/*
 * Turns raw setting positions into the texts the controls show, and turns a label's caption back
 * into a number.
 */
#include "window/params/ControlTexts.h"

QString pulsePauseText(int n)
{
    // Position 0 gives 6us, and each step adds 5.
    return QString::number(n * 5 + 6) + QLatin1String("us");
}

QString delayText(int n)
{
    return QString::number(n * 5) + QLatin1String("ms");
}

QString minTimeText(int n)
{
    if (n == 0)
        return QStringLiteral("Aus");
    return QString::number(n * 5) + QLatin1String("ms");
}

// Positions count 5 ms steps: 100 gives 500 ms, matching its caption.
const MinTimePreset kMinTimePresets[kMinTimePresetCount] = {
    {"B0", "Aus", 0}, {"b50", "50", 10}, {"b100", "100", 20}, {"b250", "250", 50}, {"b500", "500", 100},
};

int captionNumber(const QString& caption)
{
    bool ok = false;
    const int v = caption.trimmed().toInt(&ok);
    return ok ? v : 0;
}
