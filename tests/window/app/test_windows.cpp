// The two windows as start-up leaves them: the main window in English with spoken names, the
// EEPROM window German, fixed in size, its up-downs within the sensor's address and data ranges.
#include <QAccessible>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include "core/text/Catalogue.h"
#include "window/app/FormTranslation.h"
#include "window/chart/SignalChart.h"
#include "window/eeprom/Unit2.h"
#include "window/params/UpDown.h"
#include "support/Bench.h"

// Each test builds its own Bench and windows, so nothing carries over from one slot to the next;
// each _data slot feeds rows to the test of the same name.
class TestWindows : public QObject {
    Q_OBJECT

private slots:
    void eepromWindowKeepsGermanTexts();
    void eepromUpDowns_data();
    void eepromUpDowns();
    void eepromWindowIsFixedWithCloseBoxOnly();
    void mainWindowIsEnglish_data();
    void mainWindowIsEnglish();
    void dialogFiltersAreEnglish();
    void everyNamedControlHasASpokenName();
};

// Walks the window the main form keeps as Form2 and compares each control's caption, found by
// object name, with the expected text.
void TestWindows::eepromWindowKeepsGermanTexts()
{
    Bench bench;
    TForm1& form = bench.start();
    TForm2* eeprom = form.Form2;
    QVERIFY(eeprom);
    QCOMPARE(eeprom->windowTitle(), "EEprom");
    // Pairs of object name and expected caption, looked up anywhere inside the EEPROM window, one
    // object per name.
    const struct {
        const char* name;
        const char* text;
    } captions[] = {{"gbWrite", "WriteEEprom"}, {"GroupBox1", "ReadEEprom"}, {"Label1", "Adress"},
                    {"Label2", "Data"},         {"Label3", "from"},          {"Label4", "to"},
                    {"bWrite", "Write"},        {"bRead", "Read"},           {"bReadAll", "Read All"}};
    for (const auto& c : captions) {
        QObject* o = eeprom->findChild<QObject*>(c.name);
        QVERIFY2(o, c.name);
        QString text;
        // Group boxes show their title, and labels and push buttons their text; any other type
        // leaves text empty, and since every expected caption is non-empty the comparison then
        // fails.
        if (auto* g = qobject_cast<QGroupBox*>(o))
            text = g->title();
        else if (auto* l = qobject_cast<QLabel*>(o))
            text = l->text();
        else if (auto* b = qobject_cast<QPushButton*>(o))
            text = b->text();
        QCOMPARE(text, QString::fromLatin1(c.text));
    }
    // The main window's form translation leaves the window it owns alone.
    translateForm(&form);
    // The main window has a GroupBox1 of its own, captioned File after start-up, so this shows
    // that a same-named box in the owned window is not renamed with it.
    QCOMPARE(eeprom->findChild<QGroupBox*>("GroupBox1")->title(), "ReadEEprom");
}

// Address tops out at 248, the other three at 255; each up-down is paired with the line edit it
// drives.
void TestWindows::eepromUpDowns_data()
{
    QTest::addColumn<QString>("upDown");
    QTest::addColumn<QString>("edit");
    QTest::addColumn<int>("maximum");
    QTest::newRow("address") << "udAdress" << "edAdress" << 248;
    QTest::newRow("data") << "udData" << "edData" << 255;
    QTest::newRow("from") << "udAdrStart" << "edAdrStart" << 255;
    QTest::newRow("to") << "udAdrEnd" << "edAdrEnd" << 255;
}

void TestWindows::eepromUpDowns()
{
    QFETCH(QString, upDown);
    QFETCH(QString, edit);
    QFETCH(int, maximum);
    Bench bench;
    TForm1& form = bench.start();
    // A fresh window built on the running form's session and recorder, separate from form.Form2,
    // so the start values checked below are those of construction.
    TForm2 eeprom(nullptr, form, form.session(), form.recorder());
    auto* ud = eeprom.findChild<UpDown*>(upDown);
    auto* ed = eeprom.findChild<QLineEdit*>(edit);
    QVERIFY(ud && ed);
    QCOMPARE(ud->minimum(), 0);
    QCOMPARE(ud->maximum(), maximum);
    QCOMPARE(ud->position(), 0);
    // The edit is the up-down's associate and shows the position as text, "0" at start.
    QCOMPARE(ud->associate(), ed);
    QCOMPARE(ed->text(), "0");
    // A typed number beyond the range never reaches the wire as such.
    ed->setText(QString::number(maximum + 7));
    // Return and then the loss of focus give the edit both chances to pass its text on; for the
    // address row 248 + 7 = 255 is typed, and the position must still end between 0 and 248,
    // whether the value was clamped or refused.
    QTest::keyClick(ed, Qt::Key_Return);
    ed->clearFocus();
    QVERIFY(ud->position() >= 0 && ud->position() <= maximum);
}

void TestWindows::eepromWindowIsFixedWithCloseBoxOnly()
{
    Bench bench;
    TForm1& form = bench.start();
    TForm2 eeprom(nullptr, form, form.session(), form.recorder());
    // Shown and waited on, so the flags and size limits are those of a real top-level window.
    eeprom.show();
    QVERIFY(QTest::qWaitForWindowExposed(&eeprom));
    // Equal minimum and maximum sizes leave the user nothing to resize.
    QCOMPARE(eeprom.minimumSize(), eeprom.maximumSize());
    const Qt::WindowFlags f = eeprom.windowFlags();
    QVERIFY(f.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!f.testFlag(Qt::WindowMaximizeButtonHint));
    QVERIFY(!f.testFlag(Qt::WindowMinimizeButtonHint));
    // Closing only hides: the values stay for the next opening.
    eeprom.findChild<UpDown*>("udData")->setPosition(200);
    eeprom.close();
    QVERIFY(!eeprom.isVisible());
    QCOMPARE(eeprom.findChild<UpDown*>("udData")->position(), 200);
}

void TestWindows::mainWindowIsEnglish_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("english");
    QTest::newRow("group caption") << "GroupBox1" << "File";
    // Texts are compared exactly, so the blank after Temperature is part of the caption.
    QTest::newRow("trailing blank") << "gbTemp" << "Temperature ";
    QTest::newRow("odd spelling") << "gbRef" << "Reference values";
    QTest::newRow("button") << "bbLoad" << "Load";
    QTest::newRow("edit text") << "edComment" << "Default values";
    QTest::newRow("label") << "lblUpdate" << "Do not disconnect the device!";
}

// Looks the control up by object name in the main window and reads its caption the way its type
// shows it.
void TestWindows::mainWindowIsEnglish()
{
    QFETCH(QString, name);
    QFETCH(QString, english);
    Bench bench;
    bench.start();
    QObject* o = bench.form().findChild<QObject*>(name);
    QVERIFY2(o, qPrintable(name));
    QString text;
    // Unlike the EEPROM check, any QAbstractButton counts here, and line edits are read too, for
    // bbLoad and edComment.
    if (auto* g = qobject_cast<QGroupBox*>(o))
        text = g->title();
    else if (auto* l = qobject_cast<QLabel*>(o))
        text = l->text();
    else if (auto* b = qobject_cast<QAbstractButton*>(o))
        text = b->text();
    else if (auto* e = qobject_cast<QLineEdit*>(o))
        text = e->text();
    QCOMPARE(text, english);
}

void TestWindows::dialogFiltersAreEnglish()
{
    Bench bench;
    TForm1& form = bench.start();
    // Filters are pipe-separated pairs of description and pattern; the open filter carries the
    // settings pair twice.
    QCOMPARE(form.dlgSaveFilter, "Settings (*.ini)|*.ini");
    QCOMPARE(form.dlgOpenFilter, "Settings (*.ini)|*.ini|Settings (*.ini)|*.ini");
    QCOMPARE(form.dlgSaveRefFilter, "Settings (*.ref)|*.ref");
    QCOMPARE(form.dlgOpenRefFilter, "Settings (*.ref)|*.ref");
    auto* chart = form.findChild<SignalChart*>("Chart1");
    QVERIFY(chart);
    QCOMPARE(chart->title(), "Reference value");
}

void TestWindows::everyNamedControlHasASpokenName()
{
    Bench bench;
    TForm1& form = bench.start();
    TForm2* eeprom = form.Form2;
    QVERIFY(eeprom);
    // Both windows are searched through every descendant widget, not only their direct children.
    for (QWidget* root : {static_cast<QWidget*>(&form), static_cast<QWidget*>(eeprom)}) {
        for (QWidget* w : root->findChildren<QWidget*>()) {
            const QString name = w->objectName();
            // Unnamed widgets, Qt's own qt_-prefixed helpers and widgets whose exact class is
            // plain QWidget are skipped; any subclass of QWidget is still checked.
            if (name.isEmpty() || name.startsWith("qt_") ||
                w->metaObject() == &QWidget::staticMetaObject)
                continue;
            QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
            // The failure message names the control, so a missing spoken name points straight to
            // it.
            QVERIFY2(iface && !iface->text(QAccessible::Name).isEmpty(), qPrintable(name));
        }
    }
    // spoken() reads the name without a null check and relies on both widgets having passed the
    // loop above.
    auto spoken = [](QWidget* w) { return QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name); };
    // edAdress speaks "Adress", the caption Label1 shows in the EEPROM window.
    QCOMPARE(spoken(eeprom->findChild<QLineEdit*>("edAdress")), "Adress");
    QCOMPARE(spoken(form.findChild<QWidget*>("bbLoad")), "Load");
}

QTEST_MAIN(TestWindows)
#include "test_windows.moc"
