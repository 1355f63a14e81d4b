/*
 * A group box holding radio buttons in a horizontal layout, kept exclusive by one button group
 * whose ids are the items' positions; clicks reach itemClicked with that id.
 */
#include "window/app/RadioGroup.h"

#include <QHBoxLayout>
#include <QRadioButton>

RadioGroup::RadioGroup(QWidget* parent) : QGroupBox(parent)
{
    new QHBoxLayout(this);
    group_.setExclusive(true);
    connect(&group_, &QButtonGroup::idClicked, this, &RadioGroup::itemClicked);
}

QStringList RadioGroup::items() const
{
    QStringList out;
    for (QAbstractButton* b : group_.buttons())
        out << b->text();
    return out;
}

void RadioGroup::setItems(const QStringList& items)
{
    // Old buttons are taken out of the group before deletion, and ids then restart at 0.
    for (QAbstractButton* b : group_.buttons()) {
        group_.removeButton(b);
        delete b;
    }
    int id = 0;
    for (const QString& text : items) {
        auto* b = new QRadioButton(text, this);
        b->setObjectName(objectName() + QStringLiteral("_item%1").arg(id));
        group_.addButton(b, id++);
        layout()->addWidget(b);
    }
}

// Returns -1 when no item is checked.
int RadioGroup::itemIndex() const { return group_.checkedId(); }

void RadioGroup::setItemIndex(int index)
{
    if (QAbstractButton* b = group_.button(index)) {
        b->setChecked(true);
        return;
    }
    // No item: clear the selection of an exclusive group.
    if (QAbstractButton* c = group_.checkedButton()) {
        // An exclusive group will not uncheck its checked button, so exclusivity is lifted for
        // this one change.
        group_.setExclusive(false);
        c->setChecked(false);
        group_.setExclusive(true);
    }
}

void RadioGroup::setItemText(int index, const QString& text)
{
    if (QAbstractButton* b = group_.button(index))
        b->setText(text);
}
