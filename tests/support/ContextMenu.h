#pragma once
// The context menus of the main window's controls, opened as a right click opens them.
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPlainTextEdit>

#include "support/Bench.h"

// Opens the context menu of the chart or the log as a right click does; null when none opens.
inline QMenu* openMenu(Bench& bench, const QString& widget)
{
    for (QMenu* old : bench.form().findChildren<QMenu*>())
        delete old;
    QWidget* target = bench.widget(qPrintable(widget));
    if (auto* edit = qobject_cast<QPlainTextEdit*>(target))
        target = edit->viewport();
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(20, 20), target->mapToGlobal(QPoint(20, 20)));
    QApplication::sendEvent(target, &event);
    return bench.form().findChild<QMenu*>(QStringLiteral("pm") + widget);
}

// Chooses a menu entry by its name; false when the menu has no such entry.
inline bool choose(Bench& bench, const QString& widget, const char* entry)
{
    QMenu* menu = openMenu(bench, widget);
    QAction* action = menu ? menu->findChild<QAction*>(QLatin1String(entry)) : nullptr;
    if (!action)
        return false;
    action->trigger();
    menu->close();
    return true;
}
