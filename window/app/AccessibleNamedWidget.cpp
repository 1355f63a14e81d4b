#include "window/app/AccessibleNamedWidget.h"

#include <QAccessibleWidget>
#include <QLineEdit>
#include <QPointer>
#include <QVariant>

#include "window/chart/SignalChart.h"
#include "window/params/UpDown.h"

namespace {

// The name a widget speaks through whatever interface answers for it.
QString spokenName(QWidget* w)
{
    QAccessibleInterface* iface = w ? QAccessible::queryAccessibleInterface(w) : nullptr;
    return iface ? iface->text(QAccessible::Name) : QString();
}

// The name the program gave a control by pointing at another one; empty when there is none.
QString nameFromSource(const QWidget* w)
{
    const QPointer<QWidget> source = w->property(kNameSourceProperty).value<QPointer<QWidget>>();
    return source && source != w ? spokenName(source) : QString();
}

// An up-down speaks the name of the edit it steps; the chart speaks its title.
class NamedWidgetAccessible : public QAccessibleWidget {
public:
    NamedWidgetAccessible(QWidget* w, QAccessible::Role role) : QAccessibleWidget(w, role) {}

    QString text(QAccessible::Text t) const override
    {
        if (t != QAccessible::Name)
            return QAccessibleWidget::text(t);
        QString str = widget()->accessibleName();
        if (str.isEmpty())
            str = nameFromSource(widget());
        if (str.isEmpty())
            str = ownName();
        return str.isEmpty() ? QAccessibleWidget::text(t) : str;
    }

private:
    QString ownName() const
    {
        if (auto* upDown = qobject_cast<UpDown*>(widget()))
            return spokenName(upDown->associate());
        if (auto* chart = qobject_cast<SignalChart*>(widget()))
            return chart->title();
        return {};
    }
};

} // namespace

QAccessibleInterface* namedWidgetInterface(QObject* object)
{
    if (auto* upDown = qobject_cast<UpDown*>(object))
        return new NamedWidgetAccessible(upDown, QAccessible::Client);
    if (auto* chart = qobject_cast<SignalChart*>(object))
        return new NamedWidgetAccessible(chart, QAccessible::Chart);
    return nullptr;
}
