// What a screen reader gets from the windows through the accessibility interfaces: names that
// follow what the window shows.
#include <QAccessible>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include "app/Accessibility.h"
#include "chart/SignalChart.h"
#include "eeprom/Unit2.h"
#include "support/Bench.h"

namespace {

// Returns null when Qt provides no interface for the object.
QAccessibleInterface* accessible(QObject* o)
{
    return QAccessible::queryAccessibleInterface(o);
}

QString spoken(QObject* o)
{
    QAccessibleInterface* iface = accessible(o);
    // A placeholder instead of null lets a failed comparison print something readable.
    return iface ? iface->text(QAccessible::Name) : QStringLiteral("<no interface>");
}

// A control of the main window or of the EEPROM window by its component name.
QWidget* control(Bench& bench, const QString& name)
{
    // Looks at the main window itself, then searches its children recursively, then those of the
    // EEPROM window Form2.
    if (bench.form().objectName() == name)
        return &bench.form();
    if (auto* w = bench.form().findChild<QWidget*>(name))
        return w;
    return bench.form().Form2->findChild<QWidget*>(name);
}

// The text a control shows for itself, and a way to change it as the program would.
void renameShown(QWidget* w, const QString& text)
{
    // SignalChart is tried first; a button is renamed by its text only when it shows one, so a
    // picture-only button falls through and gets a new tooltip.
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

} // namespace

class TestAccessibility : public QObject {
    Q_OBJECT

private slots:
    void namesFollowWhatTheWindowShows();
    void namesFollowTheirSource_data();
    void namesFollowTheirSource();
    void handSetNameIsKept();
};

void TestAccessibility::namesFollowWhatTheWindowShows()
{
    // An adapter with the sensor in configuration mode, so the read below can fill the labels.
    Bench bench({.withAdapter = true, .configurationMode = true, .show = true});
    bench.sensor->setIdentification(23, 2, 17);
    bench.sensor->setEeprom(6, 100); // switching levels
    bench.sensor->setEeprom(7, 150);
    bench.start();
    const char* const names[] = {"Form1", "lblMin", "lblMax", "lblVersion", "lblWVer", "lblHWID", "Memo1"};
    auto heard = [&] {
        QStringList out;
        for (const char* n : names)
            out << spoken(control(bench, QLatin1String(n)));
        return out;
    };
    // Before any read the labels show their placeholders.
    QCOMPARE(heard(), (QStringList{"Tarvo-Manager V1.70", "0", "10", "V?.?", "V?.?x", "HW-ID?",
                                   "Message log"}));
    bench.selectAdapter();
    // After the read the labels, and so the spoken names, show what the sensor reported.
    QVERIFY(bench.form().bbReadClick());
    QCOMPARE(heard(), (QStringList{"Tarvo-Manager V1.70", "100", "150", "V2.3", "V1.7x", "GL-120",
                                   "Message log"}));
}

void TestAccessibility::namesFollowTheirSource_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("source"); // whose shown text names the control; empty: a fixed name
    QTest::addColumn<QString>("name");
    // name is the exact name spoken before any renaming.
    QTest::newRow("window") << "Form1" << "Form1" << "Tarvo-Manager V";
    QTest::newRow("label") << "lblVersion" << "lblVersion" << "V?.?";
    QTest::newRow("check box") << "cbTempKomp" << "cbTempKomp" << "Temperature compensation";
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

void TestAccessibility::namesFollowTheirSource()
{
    QFETCH(QString, control);
    QFETCH(QString, source);
    QFETCH(QString, name);
    // The default bench: no adapter and no read, so every control keeps its initial text.
    Bench bench;
    bench.start();
    QWidget* w = ::control(bench, control);
    QVERIFY(w);
    QCOMPARE(spoken(w), name);
    // A fixed name has no shown text to change.
    if (source.isEmpty())
        return;
    QWidget* from = ::control(bench, source);
    QVERIFY(from);
    // The name must change with the source's shown text without names being applied again.
    renameShown(from, QStringLiteral("Renamed"));
    QCOMPARE(spoken(w), QStringLiteral("Renamed"));
}

void TestAccessibility::handSetNameIsKept()
{
    // A name set by hand before applyAccessibleNames must survive it and later tooltip changes.
    QGroupBox panel(QStringLiteral("Device"));
    auto* b = new QPushButton(&panel);
    b->setObjectName(QStringLiteral("bbRead"));
    b->setToolTip(QStringLiteral("Read all"));
    b->setAccessibleName(QStringLiteral("Read everything"));
    applyAccessibleNames(&panel);
    b->setToolTip(QStringLiteral("Read all again"));
    QCOMPARE(spoken(b), QStringLiteral("Read everything"));
}

QTEST_MAIN(TestAccessibility)
#include "test_accessibility.moc"
