// Spoken names of the controls: caption, hint, the label beside, the component name.
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include "app/Accessibility.h"

class TestAccessibility : public QObject {
    Q_OBJECT

private slots:
    void namesFollowTheOrderOfSources();
    void handSetNameIsKept();
    void secondRunFollowsNewTexts();
};

namespace {

template <typename W>
W* make(QWidget* parent, const char* name, QRect where)
{
    auto* w = new W(parent);
    w->setObjectName(name);
    w->setGeometry(where);
    return w;
}

} // namespace

void TestAccessibility::namesFollowTheOrderOfSources()
{
    QWidget form;
    form.setObjectName("Form1");
    form.setWindowTitle("Tarvo-Manager V1.70");
    auto* group = make<QGroupBox>(&form, "GroupBox1", {0, 0, 400, 300});
    group->setTitle("File");
    auto* load = make<QPushButton>(group, "bbLoad", {10, 20, 80, 24});
    load->setText("&Load && go");
    auto* hinted = make<QPushButton>(group, "bbRead", {10, 50, 24, 24});
    hinted->setToolTip("All data from the device read out…");
    auto* delayLabel = make<QLabel>(group, "lblDelay", {10, 100, 60, 20});
    delayLabel->setText("Delay");
    auto* delay = make<QLineEdit>(group, "edDelay", {80, 100, 60, 20});
    auto* farLabel = make<QLabel>(group, "lblFar", {10, 260, 60, 20});
    farLabel->setText("Elsewhere");
    auto* buddyLabel = make<QLabel>(group, "lblCom", {300, 20, 60, 20});
    buddyLabel->setText("Port");
    auto* ports = make<QComboBox>(&form, "cbCom", {10, 350, 100, 20});
    buddyLabel->setBuddy(ports);
    auto* lonely = make<QLineEdit>(&form, "edComment", {200, 350, 100, 20});
    auto* container = make<QWidget>(&form, "centralwidget", {0, 0, 10, 10});
    auto* internal = new QLineEdit(&form); // no component name: part of another control

    applyAccessibleNames(&form);

    QCOMPARE(form.accessibleName(), "Tarvo-Manager V1.70");
    QCOMPARE(group->accessibleName(), "File");
    QCOMPARE(load->accessibleName(), "Load & go");
    QCOMPARE(hinted->accessibleName(), QString::fromUtf8("All data from the device read out…"));
    QCOMPARE(delayLabel->accessibleName(), "Delay");
    QCOMPARE(delay->accessibleName(), "Delay");
    QCOMPARE(ports->accessibleName(), "Port");
    QCOMPARE(lonely->accessibleName(), "edComment");
    QCOMPARE(container->accessibleName(), "");
    QCOMPARE(internal->accessibleName(), "");
}

void TestAccessibility::handSetNameIsKept()
{
    QWidget form;
    auto* b = make<QPushButton>(&form, "bbSend", {0, 0, 80, 24});
    b->setText("Transfer");
    b->setAccessibleName("Send all settings");
    applyAccessibleNames(&form);
    QCOMPARE(b->accessibleName(), "Send all settings");
}

void TestAccessibility::secondRunFollowsNewTexts()
{
    QWidget form;
    auto* b = make<QPushButton>(&form, "bbConnect", {0, 0, 80, 24});
    b->setText("&Verbinden");
    applyAccessibleNames(&form);
    QCOMPARE(b->accessibleName(), "Verbinden");
    b->setText("&Connect");
    applyAccessibleNames(&form);
    QCOMPARE(b->accessibleName(), "Connect");
}

QTEST_MAIN(TestAccessibility)
#include "test_accessibility.moc"
