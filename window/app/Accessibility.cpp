/*
 * Lets the program's own accessible interfaces answer before Qt's and keeps picture-only buttons
 * named after their hints. programFactory tries the check-button interface, then the named-widget
 * one; a nullptr from both leaves the control to Qt's own interface. applyAccessibleNames walks a
 * window's buttons once and attaches a HintName to each button that qualifies. The HintName then
 * follows the button's hint until the accessible name is changed by anyone else.
 */
#include "window/app/Accessibility.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QEvent>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include "window/app/AccessibleCheckButton.h"
#include "window/app/AccessibleNamedWidget.h"

namespace {

QAccessibleInterface* programFactory(const QString&, QObject* object)
{
    if (QAccessibleInterface* iface = checkButtonInterface(object))
        return iface;
    return namedWidgetInterface(object);
}

// Keeps a picture-only button's name equal to its hint while nobody else renamed it.
class HintName : public QObject {
public:
    explicit HintName(QAbstractButton* button) : QObject(button), button_(button)
    {
        follow();
        button->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* e) override
    {
        // A name set elsewhere no longer equals given_, so from then on a hint change leaves it
        // alone.
        if (watched == button_ && e->type() == QEvent::ToolTipChange &&
            button_->accessibleName() == given_)
            follow();
        return QObject::eventFilter(watched, e);
    }

private:
    void follow()
    {
        given_ = button_->toolTip().simplified();
        button_->setAccessibleName(given_);
    }

    QAbstractButton* button_;
    QString given_;
};

bool showsOnlyAPicture(const QAbstractButton* b)
{
    return b->text().trimmed().isEmpty() && !b->toolTip().trimmed().isEmpty();
}

} // namespace

void installAccessibleInterfaces()
{
    // The static local makes the factory go in once per process, although every
    // applyAccessibleNames call comes through here.
    static const bool installed = (QAccessible::installFactory(programFactory), true);
    Q_UNUSED(installed);
}

void applyAccessibleNames(QWidget* root)
{
    installAccessibleInterfaces();
    if (!root)
        return;
    for (QAbstractButton* b : root->findChildren<QAbstractButton*>()) {
        const QString name = b->objectName();
        // A name already there was set by hand or by an earlier call, which follows the hint.
        if (name.isEmpty() || name.startsWith(QLatin1String("qt_")) || !showsOnlyAPicture(b) ||
            !b->accessibleName().isEmpty())
            continue;
        // Parented to the button, so it is deleted with it.
        new HintName(b);
    }
}

void nameAfter(QWidget* control, QWidget* source)
{
    // A QPointer reads as null once source is destroyed, so the control falls back to its own
    // name.
    control->setProperty(kNameSourceProperty, QVariant::fromValue(QPointer<QWidget>(source)));
}
