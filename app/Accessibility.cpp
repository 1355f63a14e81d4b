/*
 * Gives each control under a root a spoken accessible name. Layouts run first so geometries are
 * real. Then name tries the caption, the tooltip, a label beside the widget and finally the object
 * name, and records the result in a dynamic property so later calls can refresh it.
 */
#include "app/Accessibility.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QVariant>
#include <QWidget>

#include <algorithm>
#include <limits>

namespace {

// Remembers which names this code gave, so a hand-set name is never overwritten.
constexpr const char* kGivenName = "tarvoAccessibleName";
// A label further away than this belongs to some other control.
constexpr int kNearbyPixels = 160;

// A doubled && is parked as control character 0x1, single & markers are dropped, then 0x1 becomes
// one &; e.g. "Save && &Load" becomes "Save & Load", with whitespace collapsed.
QString spoken(QString text)
{
    text.replace(QLatin1String("&&"), QString(QChar(0x1)));
    text.remove(QLatin1Char('&'));
    text.replace(QChar(0x1), QLatin1Char('&'));
    return text.simplified();
}

QString caption(QWidget* w)
{
    if (auto* b = qobject_cast<QAbstractButton*>(w))
        return spoken(b->text());
    if (auto* g = qobject_cast<QGroupBox*>(w))
        return spoken(g->title());
    if (auto* l = qobject_cast<QLabel*>(w))
        return spoken(l->text());
    if (w->isWindow())
        return spoken(w->windowTitle());
    return {};
}

// Sum of the horizontal and vertical gaps between edges, zero on an axis where they overlap; e.g.
// a label with right() 90 and a field with left() 100 on the same row gives 10.
int gap(const QRect& a, const QRect& b)
{
    const int dx = std::max({0, a.left() - b.right(), b.left() - a.right()});
    const int dy = std::max({0, a.top() - b.bottom(), b.top() - a.bottom()});
    return dx + dy;
}

QString labelBeside(QWidget* w, QWidget* root)
{
    for (QLabel* l : root->findChildren<QLabel*>()) {
        if (l->buddy() == w && !spoken(l->text()).isEmpty())
            return spoken(l->text());
    }
    QWidget* parent = w->parentWidget();
    if (!parent)
        return {};
    QString best;
    int bestGap = std::numeric_limits<int>::max();
    // Only direct siblings are candidates, and a label that is another widget's buddy is skipped.
    // The closest within kNearbyPixels wins, and the first one found wins a tie.
    for (QLabel* l : parent->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly)) {
        const QString text = spoken(l->text());
        if (text.isEmpty() || (l->buddy() && l->buddy() != w))
            continue;
        const int g = gap(l->geometry(), w->geometry());
        if (g < bestGap && g <= kNearbyPixels) {
            bestGap = g;
            best = text;
        }
    }
    return best;
}

bool isControl(QWidget* w)
{
    const QString name = w->objectName();
    if (name.isEmpty() || name.startsWith(QLatin1String("qt_")))
        return false;
    // Plain containers that only hold a layout are not spoken.
    return w->metaObject() != &QWidget::staticMetaObject;
}

void name(QWidget* w, QWidget* root)
{
    const QString current = w->accessibleName();
    // A non-empty name that differs from the recorded property was set by hand, so it is left
    // alone.
    if (!current.isEmpty() && current != w->property(kGivenName).toString())
        return;
    QString text = caption(w);
    if (text.isEmpty())
        text = spoken(w->toolTip());
    // Labels and group boxes without a caption do not borrow a neighbour's text.
    if (text.isEmpty() && !qobject_cast<QLabel*>(w) && !qobject_cast<QGroupBox*>(w))
        text = labelBeside(w, root);
    if (text.isEmpty())
        text = w->objectName();
    w->setAccessibleName(text);
    w->setProperty(kGivenName, text);
}

} // namespace

void applyAccessibleNames(QWidget* root)
{
    if (!root)
        return;
    // Widgets in layouts get their places only when the layout runs; the nearest label needs them.
    if (QLayout* layout = root->layout())
        layout->activate();
    for (QWidget* w : root->findChildren<QWidget*>()) {
        if (QLayout* layout = w->layout())
            layout->activate();
    }
    if (isControl(root) || root->isWindow())
        name(root, root);
    for (QWidget* w : root->findChildren<QWidget*>()) {
        if (isControl(w))
            name(w, root);
    }
}
