#include "window/app/AccessibleCheckButton.h"

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QCheckBox>
#include <QKeySequence>
#include <QMetaObject>
#include <QPushButton>
#include <QToolButton>

namespace {

// Where the mnemonic '&' of a caption stands ("&&" is a plain '&'); -1 when there is none.
qsizetype mnemonicIndex(const QString& text)
{
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != QLatin1Char('&'))
            continue;
        if (text[i + 1] != QLatin1Char('&'))
            return i;
        ++i;
    }
    return -1;
}

// A caption as spoken: without its mnemonic '&', "&&" read as one '&'.
QString withoutMnemonic(QString text)
{
    if (const qsizetype at = mnemonicIndex(text); at >= 0)
        text.remove(at, 1);
    return text.replace(QLatin1String("&&"), QLatin1String("&"));
}

// The key that the caption's mnemonic gives, e.g. "Alt+C"; empty without one.
QString mnemonicKey(const QString& text)
{
    const qsizetype at = mnemonicIndex(text);
    return at < 0 ? QString() : QKeySequence(Qt::ALT).toString(QKeySequence::NativeText) + text[at + 1];
}

// Role, states, name and actions as in Qt's own interface; Toggle and Press click. The click runs
// from the event loop right after the action returns, as Qt's Press does for a push button, so an
// assistive tool never waits for a handler (one may ask the user something).
class CheckButtonAccessible : public QAccessibleWidget {
public:
    explicit CheckButtonAccessible(QAbstractButton* b) : QAccessibleWidget(b, role(b))
    {
        addControllingSignal(QStringLiteral("toggled(bool)"));
    }

    QAccessible::Role role() const override { return role(button()); }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        QAbstractButton* b = button();
        s.checkable = b->isCheckable();
        if (b->isChecked())
            s.checked = true;
        else if (auto* box = qobject_cast<QCheckBox*>(b); box && box->checkState() == Qt::PartiallyChecked)
            s.checkStateMixed = true;
        if (b->isDown())
            s.pressed = true;
        if (auto* push = qobject_cast<QPushButton*>(b); push && push->isDefault())
            s.defaultButton = true;
        if (auto* tool = qobject_cast<QToolButton*>(b)) {
            if (tool->autoRaise())
                s.hotTracked = true;
            s.focusable = true;
            s.focused = tool->hasFocus();
        }
        return s;
    }

    QString text(QAccessible::Text t) const override
    {
        QString str;
        if (t == QAccessible::Name) {
            str = widget()->accessibleName();
            if (str.isEmpty())
                str = withoutMnemonic(button()->text());
        } else if (t == QAccessible::Accelerator) {
            if (auto* push = qobject_cast<QPushButton*>(button()); push && push->isDefault())
                str = QKeySequence(Qt::Key_Enter).toString(QKeySequence::NativeText);
            else
                str = mnemonicKey(button()->text());
        }
        return str.isEmpty() ? QAccessibleWidget::text(t) : str;
    }

    QStringList actionNames() const override
    {
        QStringList names;
        if (widget()->isEnabled())
            names << toggleAction();
        return names + QAccessibleWidget::actionNames();
    }

    void doAction(const QString& action) override
    {
        if (!widget()->isEnabled())
            return;
        if (action == toggleAction() || action == pressAction())
            QMetaObject::invokeMethod(button(), &QAbstractButton::click, Qt::QueuedConnection);
        else
            QAccessibleWidget::doAction(action);
    }

private:
    QAbstractButton* button() const { return static_cast<QAbstractButton*>(widget()); }

    static QAccessible::Role role(const QAbstractButton* b)
    {
        // A tool button is a check box to Qt whether or not it is exclusive.
        if (!qobject_cast<const QToolButton*>(b) && b->autoExclusive())
            return QAccessible::RadioButton;
        return QAccessible::CheckBox;
    }
};

bool isCheckButton(QObject* o)
{
    auto* b = qobject_cast<QAbstractButton*>(o);
    if (!b || !b->isCheckable())
        return false;
    // Buttons that open a menu keep Qt's interface with its menu action.
    if (auto* push = qobject_cast<QPushButton*>(b); push && push->menu())
        return false;
    if (auto* tool = qobject_cast<QToolButton*>(b); tool && tool->menu())
        return false;
    return true;
}

} // namespace

QAccessibleInterface* checkButtonInterface(QObject* object)
{
    return isCheckButton(object) ? new CheckButtonAccessible(static_cast<QAbstractButton*>(object)) : nullptr;
}
