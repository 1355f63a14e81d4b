// The message log's console: mode words typed into the log switch the service modes.
#include <QCheckBox>
#include <QComboBox>
#include <QPlainTextEdit>

#include "window/app/ControlGroups.h"
#include "window/app/Formmain.h"
#include "core/text/Catalogue.h"
#include "window/chart/SignalChart.h"
#include "window/eeprom/Unit2.h"
#include "ui_Formmain.h"

void TForm1::setExpertControlsVisible(bool visible)
{
    controls::setVisible(this, controls::kExpert, visible);
}

// Nothing in this file shows or enables these controls again.
void TForm1::applyMessplatzLock()
{
    controls::setVisible(this, controls::kMeasuringStationHidden, false);
    controls::setEnabled(this, controls::kMeasuringStationDisabled, false);
}

void TForm1::bbReadEEpromClick()
{
    // Does nothing when Form2 is null.
    if (Form2)
        Form2->show();
}

void TForm1::Memo1KeyDown()
{
    // The console's commands in the order they are tested: a command holds when its word and its
    // second word both stand in the log (or, for the trace outputs, either of the two words), part
    // of a longer word too. Every command that holds runs: it clears the log and says so first.
    struct Command {
        const char* word;
        const char* other;
        bool either;
        const char* message;
        void (*run)(TForm1& f);
    };
    // Each command's lambda stores its mode by name through storeMode and sets the flag in modes_
    // for this run. Order matters when a yes and a no both hold: both run and the later one wins.
    // E.g. a log reading "brimel yes no" ends with Expert mode off.
    static const Command kCommands[] = {
        {"tolvest", "no", false, "Warnhinweise wurden deaktiviert !",
         [](TForm1& f) {
             f.storeMode("Warning", false);
             f.modes_.warning = false;
         }},
        {"tolvest", "yes", false, "Warnhinweise wurden aktiviert !",
         [](TForm1& f) {
             f.storeMode("Warning", true);
             f.modes_.warning = true;
         }},
        {"brimel", "yes", false, "Expertmodus wurde aktiviert !",
         [](TForm1& f) {
             f.storeMode("Expert", true);
             f.modes_.expert = true;
             f.setExpertControlsVisible(true);
         }},
        {"brimel", "no", false, "Expertmodus wurde deaktiviert !",
         [](TForm1& f) {
             f.storeMode("Expert", false);
             f.modes_.expert = false;
             f.setExpertControlsVisible(false);
         }},
        {"vemra", "yes", false, "Admin wurde aktiviert !", [](TForm1& f) { f.setAdminMode(true); }},
        {"vemra", "no", false, "Admin wurde deaktiviert !", [](TForm1& f) { f.setAdminMode(false); }},
        {"pertolinx", "yes", false, "Referenzform wurde aktiviert !",
         [](TForm1& f) {
             f.modes_.reference = true;
             f.ui->gbReferenz->setVisible(true);
             // The chart is put into 2D and disabled. The "no" command enables it again but leaves
             // it in 2D.
             f.ui->Chart1->setView3D(false);
             f.ui->Chart1->setEnabled(false);
             f.storeMode("Referenz", true);
         }},
        {"pertolinx", "no", false, "Referenzform wurde deaktiviert !",
         [](TForm1& f) {
             f.modes_.reference = false;
             f.ui->gbReferenz->setVisible(false);
             f.ui->Chart1->setEnabled(true);
             f.storeMode("Referenz", false);
         }},
        {"skavendor", "yes", false, "Messplatz wurde aktiviert !",
         [](TForm1& f) {
             // The lock is applied at once, after the mode is stored.
             f.modes_.messplatz = true;
             f.storeMode("Messplatz", true);
             f.applyMessplatzLock();
         }},
        // The lock stays in force until the program starts again.
        {"skavendor", "no", false, "Messplatz wurde deaktiviert, Programm neu starten!",
         [](TForm1& f) {
             f.modes_.messplatz = false;
             f.storeMode("Messplatz", false);
         }},
        {"lumo3", "frasp", true, "Datenausgabe1 wurde temporär aktiviert !",
         [](TForm1& f) { f.modes_.dataOutput1 = true; }},
        {"lumo7", "tirpa", true, "Grafik Datenausgabe wurde temporär aktiviert !",
         [](TForm1& f) { f.modes_.graphDataOutput = true; }},
    };

    // Lower-cased so that "BRIMEL YES" counts too; every command word is in lower case.
    const QString text = logText().toLower();
    const auto has = [&text](const char* word) { return text.contains(QLatin1String(word)); };
    for (const Command& c : kCommands) {
        const bool holds = c.either ? has(c.word) || has(c.other) : has(c.word) && has(c.other);
        if (!holds)
            continue;
        // Clearing also removes the words that matched, so a later call on the same log finds
        // nothing. An earlier command's message is cleared by the next command that holds.
        clearLog();
        log(_(c.message));
        c.run(*this);
    }
}

void TForm1::setAdminMode(bool on)
{
    modes_.admin = on;
    storeMode("Admin", on);
    controls::setVisible(this, controls::kAdmin, on);
    // The temperature group is shown only in Admin mode and with temperature compensation checked.
    ui->gbTemp->setVisible(on && ui->cbTempKomp->isChecked());
    // The fork picture and Admin mode exclude each other.
    ui->ImgGabel->setVisible(!on);
    // Pen widths are applied again for the chart's current 2D or 3D view.
    ApplyPenWidths(ui->Chart1->view3D());
}
