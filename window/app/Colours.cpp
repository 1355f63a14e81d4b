/*
 * Paints and reads a widget's background through the palette role that kind of widget fills: Base
 * for text edits, Button for combo boxes, Window for anything else.
 */
#include "window/app/Colours.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QWidget>

namespace {
QPalette::ColorRole roleOf(const QWidget* w)
{
    if (qobject_cast<const QLineEdit*>(w) || qobject_cast<const QPlainTextEdit*>(w))
        return QPalette::Base;
    if (qobject_cast<const QComboBox*>(w))
        return QPalette::Button;
    return QPalette::Window;
}
} // namespace

void setBackground(QWidget* w, const QColor& c)
{
    QPalette p = w->palette();
    const QPalette::ColorRole role = roleOf(w);
    p.setColor(role, c);
    // Base gets the colour too, so a combo box shows it through either role.
    if (role == QPalette::Button)
        p.setColor(QPalette::Base, c);
    w->setPalette(p);
    // Only a Window-role widget needs auto-fill to paint its background.
    w->setAutoFillBackground(role == QPalette::Window);
}

void resetBackground(QWidget* w)
{
    // A fresh palette drops every colour set on the widget, not only the background.
    w->setPalette(QPalette());
    w->setAutoFillBackground(false);
}

QColor backgroundOf(const QWidget* w) { return w->palette().color(roleOf(w)); }
