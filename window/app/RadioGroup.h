#pragma once
// A radio group: a titled box of radio buttons with one item index (-1 when none is selected).
#include <QButtonGroup>
#include <QGroupBox>
#include <QStringList>

class RadioGroup : public QGroupBox {
    Q_OBJECT
    Q_PROPERTY(QStringList items READ items WRITE setItems)
    Q_PROPERTY(int itemIndex READ itemIndex WRITE setItemIndex)
public:
    explicit RadioGroup(QWidget* parent = nullptr);
    QStringList items() const;
    void setItems(const QStringList& items);
    int itemIndex() const;
    void setItemIndex(int index);
    void setItemText(int index, const QString& text);

signals:
    void itemClicked(int index);

private:
    QButtonGroup group_;
};
