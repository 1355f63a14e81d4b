// What a screen reader gets from the windows through the accessibility interfaces: names that
// follow what the window shows, and actions that work like the mouse.
#include <QAccessible>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

#include "window/app/Accessibility.h"
#include "window/chart/SignalChart.h"
#include "window/eeprom/Unit2.h"
#include "support/Bench.h"

namespace {

// The frame that bench.writes() records for one read-all request. The live query sends it, so each
// expected list holds it once per attempt.
const QString kReadAll = QStringLiteral("01 FE FF");
// The line cbTempKomp's handler logs. actionsClickTheButton counts it to tell whether the handler
// ran after an accessible action.
const QString kFrequencyWarning = QStringLiteral("To high frequency for output drivers!!!");

// Qt hands out one interface per object. After installAccessibleInterfaces, objects that had none
// before get the program's interfaces. The result can be null, so callers that dereference it rely
// on the control having one.
QAccessibleInterface* accessible(QObject* o)
{
    return QAccessible::queryAccessibleInterface(o);
}

// A missing interface yields a marker text instead of a crash, so the QCOMPARE fails and shows the
// text.
QString spoken(QObject* o)
{
    QAccessibleInterface* iface = accessible(o);
    return iface ? iface->text(QAccessible::Name) : QStringLiteral("<no interface>");
}

// A control of the main window or of the EEPROM window by its component name.
QWidget* control(Bench& bench, const QString& name)
{
    // findChild searches only descendants, so the form's own name is checked first. The main
    // window is searched before Form2's, so a name used in both resolves to the main window's
    // widget. A name found nowhere gives null.
    if (bench.form().objectName() == name)
        return &bench.form();
    if (auto* w = bench.form().findChild<QWidget*>(name))
        return w;
    return bench.form().Form2->findChild<QWidget*>(name);
}

// The text a control shows for itself, and a way to change it as the program would.
void renameShown(QWidget* w, const QString& text)
{
    // The most specific case is tried first. Buttons with empty text, such as picture-only ones
    // like bbRead, fall through to the tool tip, since that is what names them. Top-level widgets
    // use their title, and anything else gets a tool tip.
    if (auto* chart = qobject_cast<SignalChart*>(w))
        chart->setTitle(text);
    else if (auto* label = qobject_cast<QLabel*>(w))
        label->setText(text);
    else if (auto* group = qobject_cast<QGroupBox*>(w))
        group->setTitle(text);
    else if (auto* b = qobject_cast<QAbstractButton*>(w); b && !b->text().isEmpty())
        b->setText(text);
    else if (w->isWindow())
        w->setWindowTitle(text);
    else
        w->setToolTip(text);
}

// Lists only these eleven flags, always in the same order, so two interfaces with equal flags give
// equal strings. Any other state bit is not compared. The bool() casts turn the bitfields into
// plain values for the pairs.
QStringList stateNames(const QAccessible::State& s)
{
    QStringList out;
    const std::pair<bool, const char*> flags[] = {
        {bool(s.checkable), "checkable"},   {bool(s.checked), "checked"},
        {bool(s.checkStateMixed), "mixed"}, {bool(s.pressed), "pressed"},
        {bool(s.disabled), "disabled"},     {bool(s.invisible), "invisible"},
        {bool(s.focusable), "focusable"},   {bool(s.focused), "focused"},
        {bool(s.defaultButton), "default"}, {bool(s.hotTracked), "hotTracked"},
        {bool(s.hasPopup), "hasPopup"},
    };
    for (const auto& [on, name] : flags)
        if (on)
            out << QLatin1String(name);
    return out;
}

// Everything a screen reader learns about a button, in one line.
QString described(QAccessibleInterface* iface)
{
    // actionInterface can be null for a role without actions, which gives an empty actions field.
    // The first arg fills %1 with the role as a number; the multi-argument arg fills %2 to %6 in
    // order.
    QAccessibleActionInterface* actions = iface->actionInterface();
    return QStringLiteral("role %1 | name %2 | description %3 | key %4 | states %5 | actions %6")
        .arg(int(iface->role()))
        .arg(iface->text(QAccessible::Name), iface->text(QAccessible::Description),
             iface->text(QAccessible::Accelerator), stateNames(iface->state()).join(','),
             actions ? actions->actionNames().join(',') : QString());
}

// Used as a test data column and as a map key. Enum class values compare with < directly, which is
// what QMap needs.
enum class Kind { CheckBox, Radio, ToolButton, PushButton };

// The parent owns the new button. Every kind is made checkable, so the Toggle action has a state
// to flip even on tool and push buttons.
QAbstractButton* makeButton(Kind kind, QWidget* parent)
{
    QAbstractButton* b = nullptr;
    switch (kind) {
    case Kind::CheckBox: b = new QCheckBox(parent); break;
    case Kind::Radio: b = new QRadioButton(parent); break;
    case Kind::ToolButton: b = new QToolButton(parent); break;
    case Kind::PushButton: b = new QPushButton(parent); break;
    }
    b->setCheckable(true);
    return b;
}

} // namespace

// QTest::addColumn<Kind> and QFETCH need Kind registered as a metatype, and this must sit at
// global scope.
Q_DECLARE_METATYPE(Kind)

class TestAccessibility : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void namesFollowWhatTheWindowShows();
    void namesFollowTheirSource_data();
    void namesFollowTheirSource();
    void handSetNameIsKept();
    void checkButtonsLookAsQtShowsThem_data();
    void checkButtonsLookAsQtShowsThem();
    void actionsClickTheButton_data();
    void actionsClickTheButton();
    void releaseAfterFailedReadsRunsNoHandler();

private:
    // Buttons that Qt's own interfaces answer for, made before the program's were installed.
    QGroupBox qtPanel_;
    // The pointers stay valid as long as qtPanel_, which owns the buttons and lives as long as the
    // test object. Each data row reuses them.
    QMap<Kind, QAbstractButton*> qtButtons_;
};

// The order of steps here decides which implementation answers for which button.
void TestAccessibility::initTestCase()
{
    qtPanel_.setTitle(QStringLiteral("Group"));
    for (Kind k : {Kind::CheckBox, Kind::Radio, Kind::ToolButton, Kind::PushButton}) {
        qtButtons_[k] = makeButton(k, &qtPanel_);
        QVERIFY(accessible(qtButtons_[k])); // Qt keeps this interface for the button's life
    }
    // This must come after the queries above. Installed first, the reference buttons would get the
    // program's interfaces, and checkButtonsLookAsQtShowsThem would compare the program with
    // itself.
    installAccessibleInterfaces();
}

void TestAccessibility::namesFollowWhatTheWindowShows()
{
    // Before any read the labels show placeholders. The identification and EEPROM cells 6 and 7
    // set here decide what they show after the read-all, for example 100 and 150 in lblMin and
    // lblMax.
    Bench bench({.withAdapter = true, .configurationMode = true, .show = true});
    bench.sensor->setIdentification(23, 2, 17);
    bench.sensor->setEeprom(6, 100); // switching levels
    bench.sensor->setEeprom(7, 150);
    bench.start();
    // The order of these names fixes the order of both expected lists below.
    const char* const names[] = {"Form1", "lblMin", "lblMax", "lblVersion", "lblWVer", "lblHWID", "Memo1"};
    auto heard = [&] {
        QStringList out;
        for (const char* n : names)
            out << spoken(control(bench, QLatin1String(n)));
        return out;
    };
    QCOMPARE(heard(), (QStringList{"Tarvo-Manager V1.70", "0", "10", "V?.?", "V?.?x", "HW-ID?",
                                   "Message log"}));
    // The read-all needs an adapter chosen; bbReadClick returns whether the read succeeded.
    bench.selectAdapter();
    QVERIFY(bench.form().bbReadClick());
    QCOMPARE(heard(), (QStringList{"Tarvo-Manager V1.70", "100", "150", "V2.3", "V1.7x", "GL-120",
                                   "Message log"}));
}

void TestAccessibility::namesFollowTheirSource_data()
{
    QTest::addColumn<QString>("control");
    // The empty-source rows only check the name given at start.
    QTest::addColumn<QString>("source"); // whose shown text names the control; empty: a fixed name
    QTest::addColumn<QString>("name");
    QTest::newRow("window") << "Form1" << "Form1" << "Tarvo-Manager V";
    QTest::newRow("label") << "lblVersion" << "lblVersion" << "V?.?";
    QTest::newRow("check box") << "cbTempKomp" << "cbTempKomp" << "Temperature compensation";
    // Controls without text of their own borrow the shown text of a neighbour: a label, a legend,
    // or the group around them.
    QTest::newRow("edit after its label") << "edHysterese" << "lblHysterese" << "Hysteresis";
    QTest::newRow("edit after the legend") << "edComment" << "Comment" << "Description";
    QTest::newRow("edit in its group") << "edMinTime" << "gbMinTime" << "Output min.time";
    QTest::newRow("up-down with an associate") << "udRef0" << "lblRef0" << "Min";
    QTest::newRow("up-down beside its edit") << "udFrequenzOn" << "lblPuls" << "Pulse";
    QTest::newRow("up-down beside an edit in a group") << "udMinTime" << "gbMinTime" << "Output min.time";
    QTest::newRow("up-down of the EEPROM window") << "udAdress" << "Label1" << "Adress";
    QTest::newRow("slider in its group") << "tbLevel" << "gbLevel" << "Level";
    QTest::newRow("chart") << "Chart1" << "Chart1" << "Reference value";
    QTest::newRow("picture-only button") << "bbRead" << "bbRead" << "All data from the device read out…";
    QTest::newRow("picture-only toggle button") << "sbAbfrage" << "sbAbfrage" << "Decive continuously read out…";
    QTest::newRow("message log") << "Memo1" << "" << "Message log";
    QTest::newRow("progress bar") << "pbAktiv" << "" << "Progress";
    QTest::newRow("fork picture") << "ImgGabel" << "" << "Fork light barrier";
}

// First the name at start is checked, then the source's text is changed the way the program would
// change it. The name must follow without any further call, so names are not fixed when installed.
void TestAccessibility::namesFollowTheirSource()
{
    QFETCH(QString, control);
    QFETCH(QString, source);
    QFETCH(QString, name);
    Bench bench;
    bench.start();
    QWidget* w = ::control(bench, control);
    QVERIFY(w);
    QCOMPARE(spoken(w), name);
    if (source.isEmpty())
        return;
    QWidget* from = ::control(bench, source);
    QVERIFY(from);
    renameShown(from, QStringLiteral("Renamed"));
    QCOMPARE(spoken(w), QStringLiteral("Renamed"));
}

// A name set by hand before applyAccessibleNames must survive both that call and a later tool tip
// change. The object name bbRead matches a button whose name would otherwise follow its tool tip.
void TestAccessibility::handSetNameIsKept()
{
    QGroupBox panel(QStringLiteral("Device"));
    auto* b = new QPushButton(&panel);
    b->setObjectName(QStringLiteral("bbRead"));
    b->setToolTip(QStringLiteral("Read all"));
    b->setAccessibleName(QStringLiteral("Read everything"));
    applyAccessibleNames(&panel);
    b->setToolTip(QStringLiteral("Read all again"));
    QCOMPARE(spoken(b), QStringLiteral("Read everything"));
}

void TestAccessibility::checkButtonsLookAsQtShowsThem_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("hint");
    QTest::addColumn<bool>("checked");
    QTest::addColumn<bool>("enabled");
    // "&Temp && more" carries a mnemonic and an escaped ampersand, so the name and accelerator
    // texts are compared as well as the plain text.
    QTest::newRow("check box") << Kind::CheckBox << "&Temp && more" << "hint" << false << true;
    QTest::newRow("check box, checked") << Kind::CheckBox << "Temp" << "" << true << true;
    QTest::newRow("check box, disabled") << Kind::CheckBox << "Temp" << "" << true << false;
    QTest::newRow("radio button") << Kind::Radio << "N&O" << "" << true << true;
    QTest::newRow("toggle button, picture only") << Kind::ToolButton << "" << "Read on" << false << true;
    QTest::newRow("toggle button, down") << Kind::ToolButton << "" << "Read on" << true << true;
    QTest::newRow("toggle button, disabled") << Kind::ToolButton << "" << "" << false << false;
    QTest::newRow("checkable push button") << Kind::PushButton << "&Hold" << "" << true << true;
}

void TestAccessibility::checkButtonsLookAsQtShowsThem()
{
    QFETCH(Kind, kind);
    QFETCH(QString, text);
    QFETCH(QString, hint);
    QFETCH(bool, checked);
    QFETCH(bool, enabled);
    QGroupBox panel(QStringLiteral("Group"));
    QAbstractButton* ours = makeButton(kind, &panel);
    QAbstractButton* qts = qtButtons_[kind];
    // qtButtons_ keep their state between rows, so every property is set on each row to clear what
    // the previous row left.
    for (QAbstractButton* b : {ours, qts}) {
        b->setText(text);
        b->setToolTip(hint);
        b->setChecked(checked);
        b->setEnabled(enabled);
    }
    // Compared as one line, so a mismatch shows every field of both interfaces at once.
    QCOMPARE(described(accessible(ours)), described(accessible(qts)));

    // The Toggle action is a click: the state flips and the click handlers run.
    QSignalSpy clicks(ours, &QAbstractButton::clicked);
    accessible(ours)->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    // Lets any queued effects of the action land before the state is read.
    QCoreApplication::processEvents();
    // Enabled and checked: the action unchecks it and clicked fires once. Disabled: nothing
    // changes and no click is reported.
    QCOMPARE(ours->isChecked(), enabled ? !checked : checked);
    QCOMPARE(clicks.count(), enabled ? 1 : 0);
}

void TestAccessibility::actionsClickTheButton_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("warning");       // the frequency warning of cbTempKomp's handler
    // Read after the virtual clock has run 300 ms.
    QTest::addColumn<QStringList>("writes"); // 300 ms later (the live query's first read)
    const QString toggle = QAccessibleActionInterface::toggleAction();
    const QString press = QAccessibleActionInterface::pressAction();
    // The live query rows expect one read-all and no warning. The cbTempKomp rows expect the
    // warning and no writes.
    QTest::newRow("live query, Toggle") << "sbAbfrage" << toggle << true << false << QStringList{kReadAll};
    QTest::newRow("live query, Press") << "sbAbfrage" << press << true << false << QStringList{kReadAll};
    QTest::newRow("live query, disabled") << "sbAbfrage" << toggle << false << false << QStringList{};
    QTest::newRow("temperature compensation, Toggle") << "cbTempKomp" << toggle << true << true << QStringList{};
    QTest::newRow("temperature compensation, Press") << "cbTempKomp" << press << true << true << QStringList{};
}

void TestAccessibility::actionsClickTheButton()
{
    QFETCH(QString, control);
    QFETCH(QString, action);
    QFETCH(bool, enabled);
    QFETCH(bool, warning);
    QFETCH(QStringList, writes);
    Bench bench;
    bench.start();
    bench.selectAdapter();
    auto* b = bench.form().findChild<QAbstractButton*>(control);
    QVERIFY(b);
    // Checked without its handler, as loading a parameter set does: unchecking it warns, since
    // the output minimum time is 0 and pulse plus pause are short.
    bench.w<QCheckBox>("cbTempKomp")->setChecked(true);
    b->setEnabled(enabled);
    bench.form().clearLog();
    // Recorded after the forced check. For cbTempKomp it starts true, so the action must make it
    // false and log the warning once.
    const bool before = b->isChecked();

    accessible(b)->actionInterface()->doAction(action);
    QCoreApplication::processEvents();
    QCOMPARE(b->isChecked(), enabled ? !before : before);
    // The interface must report the widget's state after the change, not a stale one.
    QCOMPARE(bool(accessible(b)->state().checked), b->isChecked());
    QCOMPARE(bench.log().count(kFrequencyWarning), warning ? 1 : 0);
    // Advances the virtual clock far enough for the live query's first read to fall due.
    bench.clock.run(300);
    QCOMPARE(bench.writes(), writes);
}

// With the sensor silent, the live query's read is tried three times. The program then releases
// the button itself, without a click.
void TestAccessibility::releaseAfterFailedReadsRunsNoHandler()
{
    Bench bench;
    bench.start();
    bench.selectAdapter();
    bench.sensor->setFault(sim::Fault::NoAnswer);
    auto* live = bench.w<QToolButton>("sbAbfrage");
    live->setEnabled(true);
    accessible(live)->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    QCoreApplication::processEvents();
    // A running Timer1 shows that the accessible action started the live query.
    QVERIFY(bench.form().Timer1.enabled());
    bench.clock.run(300);
    // Three attempts, all unanswered, within the first 300 ms.
    QCOMPARE(bench.writes(), (QStringList{kReadAll, kReadAll, kReadAll}));
    // Released by the program: the button is up, but the window stays locked as the live query
    // left it, which the release handler would have undone.
    QVERIFY(!live->isChecked());
    QVERIFY(!accessible(live)->state().checked);
    QVERIFY(!bench.form().Timer1.enabled());
    // QVERIFY2 names the widget that is still enabled.
    for (const char* name : {"bbLoad", "gbSetup", "gbDongle", "tbLevel"})
        QVERIFY2(!bench.widget(name)->isEnabled(), name);
}

// QTEST_MAIN with widgets included creates a QApplication, which the windows and buttons here
// need.
QTEST_MAIN(TestAccessibility)
#include "test_accessibility.moc"
