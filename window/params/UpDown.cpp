/*
 * An up-down widget that keeps an integer position clamped into min_..max_ and mirrors it as plain
 * decimal text into an optional line edit. Every route that changes the position (setRange,
 * setPosition, takeTypedText, step) clamps it and then rewrites the associate's text. An arrow
 * press goes through step, which first takes over any typed number, then emits changing so a
 * handler can veto, and only then sets the position and emits clicked.
 */
#include "window/params/UpDown.h"

#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

// The buttons auto-repeat, so holding one steps again and again; NoFocus leaves keyboard focus in
// the associated edit.
UpDown::UpDown(QWidget* parent) : QWidget(parent), up_(new QToolButton(this)), down_(new QToolButton(this))
{
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    up_->setArrowType(Qt::UpArrow);
    down_->setArrowType(Qt::DownArrow);
    for (QToolButton* b : {up_, down_}) {
        b->setAutoRepeat(true);
        b->setFocusPolicy(Qt::NoFocus);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        box->addWidget(b);
    }
    up_->setAccessibleName(QStringLiteral("up"));
    down_->setAccessibleName(QStringLiteral("down"));
    connect(up_, &QToolButton::clicked, this, &UpDown::stepUp);
    connect(down_, &QToolButton::clicked, this, &UpDown::stepDown);
}

QSize UpDown::sizeHint() const { return {17, 21}; }

// Raising the minimum drags the maximum along: with a range of 0..100, setMinimum(150) gives
// 150..150.
void UpDown::setMinimum(int m) { setRange(m, std::max(m, max_)); }
void UpDown::setMaximum(int m) { setRange(std::min(m, min_), m); }

// The current position is clamped again, so a position of 80 becomes 50 after setRange(0, 50).
void UpDown::setRange(int min, int max)
{
    min_ = min;
    max_ = std::max(min, max);
    setPosition(pos_);
}

int UpDown::clamp(int p) const { return std::clamp(p, min_, max_); }

void UpDown::setPosition(int p)
{
    pos_ = clamp(p);
    showInAssociate();
}

void UpDown::setAssociate(QLineEdit* edit)
{
    edit_ = edit;
    if (!edit_)
        return;
    // A typed number is taken over when editing finishes, not on each keystroke.
    connect(edit_, &QLineEdit::editingFinished, this, &UpDown::takeTypedText);
    showInAssociate();
}

void UpDown::showInAssociate()
{
    if (edit_)
        edit_->setText(QString::number(pos_));
}

void UpDown::takeTypedText()
{
    if (!edit_ || edit_->isReadOnly())
        return;
    bool ok = false;
    // Parsing as long long lets very large input clamp rather than fail: "99999999999" with a
    // range of 0..100 gives 100.
    const long long typed = edit_->text().trimmed().toLongLong(&ok);
    // Text that is no number falls back to the position in force; numbers are kept in range.
    if (ok)
        pos_ = static_cast<int>(std::clamp<long long>(typed, min_, max_));
    showInAssociate();
}

void UpDown::stepUp() { step(inc_); }
void UpDown::stepDown() { step(-inc_); }

void UpDown::step(int delta)
{
    // Steps count from the number just typed, not from the older position.
    takeTypedText();
    const int target = clamp(pos_ + delta);
    // At an end of the range no event runs: a position of 100 with a maximum of 100 stays put.
    if (target == pos_)
        return;
    bool allow = true;
    emit changing(target, &allow);
    if (!allow)
        return;
    setPosition(target);
    emit clicked();
}
