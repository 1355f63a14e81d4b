#pragma once
// Colours of the window given as 0x00BBGGRR values, as the sensor tool has always named them.
#include <QColor>
#include <QPalette>

class QWidget;

inline QColor winColour(unsigned bgr)
{
    return QColor(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF),
                  static_cast<int>((bgr >> 16) & 0xFF));
}

// Paints a widget's background (the edit or box face) in a colour.
void setBackground(QWidget* w, const QColor& c);
// Returns a widget to the system colours.
void resetBackground(QWidget* w);
// The background colour a widget shows now.
QColor backgroundOf(const QWidget* w);
