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

void TForm1::applyMessplatzLock()
{
    controls::setVisible(this, controls::kMeasuringStationHidden, false);
    controls::setEnabled(this, controls::kMeasuringStationDisabled, false);
}

void TForm1::bbReadEEpromClick()
{
    if (Form2)
        Form2->show();
}

void TForm1::Memo1KeyDown()
{
    const QString text = logText().toLower();
    const auto has = [&text](const char* word) { return text.contains(QLatin1String(word)); };
    const auto say = [this](const char* message) {
        clearLog();
        log(_(message));
    };

    if (has("tolvest") && has("no")) {
        say("Warnhinweise wurden deaktiviert !");
        storeMode("Warning", false);
        modes_.warning = false;
    }
    if (has("tolvest") && has("yes")) {
        say("Warnhinweise wurden aktiviert !");
        storeMode("Warning", true);
        modes_.warning = true;
    }
    if (has("brimel") && has("yes")) {
        say("Expertmodus wurde aktiviert !");
        storeMode("Expert", true);
        modes_.expert = true;
        setExpertControlsVisible(true);
    }
    if (has("brimel") && has("no")) {
        say("Expertmodus wurde deaktiviert !");
        storeMode("Expert", false);
        modes_.expert = false;
        setExpertControlsVisible(false);
    }
    if (has("vemra") && has("yes")) {
        say("Admin wurde aktiviert !");
        modes_.admin = true;
        storeMode("Admin", true);
        controls::setVisible(this, controls::kAdmin, true);
        ui->gbTemp->setVisible(ui->cbTempKomp->isChecked());
        ui->ImgGabel->setVisible(false);
        ApplyPenWidths(ui->Chart1->view3D());
    }
    if (has("vemra") && has("no")) {
        say("Admin wurde deaktiviert !");
        modes_.admin = false;
        storeMode("Admin", false);
        controls::setVisible(this, controls::kAdmin, false);
        ui->gbTemp->setVisible(false);
        ui->ImgGabel->setVisible(true);
        ApplyPenWidths(ui->Chart1->view3D());
    }
    if (has("pertolinx") && has("yes")) {
        say("Referenzform wurde aktiviert !");
        modes_.reference = true;
        ui->gbReferenz->setVisible(true);
        ui->Chart1->setView3D(false);
        ui->Chart1->setEnabled(false);
        storeMode("Referenz", true);
    }
    if (has("pertolinx") && has("no")) {
        say("Referenzform wurde deaktiviert !");
        modes_.reference = false;
        ui->gbReferenz->setVisible(false);
        ui->Chart1->setEnabled(true);
        storeMode("Referenz", false);
    }
    if (has("skavendor") && has("yes")) {
        say("Messplatz wurde aktiviert !");
        modes_.messplatz = true;
        storeMode("Messplatz", true);
        applyMessplatzLock();
    }
    if (has("skavendor") && has("no")) {
        // The lock stays in force until the program starts again.
        say("Messplatz wurde deaktiviert, Programm neu starten!");
        modes_.messplatz = false;
        storeMode("Messplatz", false);
    }
    if (has("lumo3") || has("frasp")) {
        say("Datenausgabe1 wurde temporär aktiviert !");
        modes_.dataOutput1 = true;
    }
    if (has("lumo7") || has("tirpa")) {
        say("Grafik Datenausgabe wurde temporär aktiviert !");
        modes_.graphDataOutput = true;
    }
}
