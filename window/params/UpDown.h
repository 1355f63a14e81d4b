#pragma once
// An up-down control: two arrows that step a position within a range, optionally showing the
// position in an associated edit. "changing" runs before a change and may veto it; "clicked"
// runs after an arrow changed the position.
#include <QLineEdit>
#include <QPointer>
#include <QWidget>

class QToolButton;

class UpDown : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int minimum READ minimum WRITE setMinimum)
    Q_PROPERTY(int maximum READ maximum WRITE setMaximum)
    Q_PROPERTY(int position READ position WRITE setPosition)
    Q_PROPERTY(int increment READ increment WRITE setIncrement)
public:
    explicit UpDown(QWidget* parent = nullptr);

    int minimum() const { return min_; }
    int maximum() const { return max_; }
    void setMinimum(int m);
    void setMaximum(int m);
    void setRange(int min, int max);
    int position() const { return pos_; }
    // Sets the position directly (clamped into the range); runs neither event.
    void setPosition(int p);
    int increment() const { return inc_; }
    void setIncrement(int i) { inc_ = i > 0 ? i : 1; }

    // The edit shows the bare number; a number typed into it is taken over (clamped).
    void setAssociate(QLineEdit* edit);
    QLineEdit* associate() const { return edit_; }

    // What an arrow press does: the "changing" question, the change, then "clicked".
    void stepUp();
    void stepDown();
    // Takes a number typed into the associate over (clamped into the range); other text gives way
    // to the position. Handlers that read the position of an edit's up-down call this first.
    void takeTypedText();

    QSize sizeHint() const override;

signals:
    void changing(int newPosition, bool* allow);
    void clicked();

private:
    void step(int delta);
    void showInAssociate();
    int clamp(int p) const;

    int min_ = 0;
    int max_ = 100;
    int pos_ = 0;
    int inc_ = 1;
    QPointer<QLineEdit> edit_;
    QToolButton* up_;
    QToolButton* down_;
};
