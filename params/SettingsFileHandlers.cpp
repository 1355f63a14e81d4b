// Settings files: the parameter set, the hardware text and the legend saved to and loaded from INI.
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <algorithm>

#include "app/Format.h"
#include "app/Formmain.h"
#include "app/Services.h"
#include "app/Translate.h"
#include "params/IniFile.h"
#include "params/SettingsFile.h"
#include "ui_Formmain.h"

void TForm1::bbSaveClick()
{
    // The controls go into the parameter set even when the user then cancels.
    set_var(0);
    const QString path = services().saveFileName(
        this, FileDialogSpec{qtFilterFrom(dlgSaveFilter), QStringLiteral("ini"), true});
    if (path.isEmpty())
        return;

    IniFile ini;
    QString error;
    // Other sections and keys of an existing file are kept, so it is read first.
    if (ini.load(path, &error)) {
        SettingsData data;
        data.hwid = ui->lblHWID->text();
        std::copy(setup.begin(), setup.end(), data.params);
        data.legend = ui->edComment->text();
        writeSettings(ini, data);
        if (ini.save(&error))
            return;
    }
    services().showError(this, format(_("Fehler: %s"), error.toUtf8().constData()));
}

void TForm1::bbLoadClick()
{
    const QString path = services().openFileName(
        this, FileDialogSpec{qtFilterFrom(dlgOpenFilter), QStringLiteral("ini"), true});
    if (path.isEmpty())
        return;

    IniFile ini;
    QString error;
    // The file may have gone since the dialog; a missing file must not load as all zeros.
    const bool readable = QFileInfo(path).isFile() && ini.load(path, &error);
    if (!readable) {
        if (error.isEmpty())
            error = path;
        services().showError(this, _("Fehler: kann Datei nicht öffnen") + QLatin1Char('\n') + error);
        return;
    }
    const SettingsData data = readSettings(ini);
    ui->lblHWID->setText(data.hwid);
    std::copy(std::begin(data.params), std::end(data.params), setup.begin());
    ui->edComment->setText(data.legend);
    log(versionLogLine(data.version));
    SetFormA(0);
}
