// Settings files: the parameter set, the hardware text and the legend saved to and loaded from INI.
#include <QLabel>
#include <QLineEdit>
#include <algorithm>

#include "window/app/Formmain.h"
#include "window/app/Services.h"
#include "core/text/Catalogue.h"
#include "window/params/IniFileAccess.h"
#include "core/params/SettingsFile.h"
#include "ui_Formmain.h"

void TForm1::bbSaveClick()
{
    // The controls go into the parameter set even when the user then cancels.
    set_var(0);
    const QString path = services().saveFileName(
        this, FileDialogSpec{qtFilterFrom(dlgSaveFilter), QStringLiteral("ini"), true});
    if (path.isEmpty())
        return;

    SettingsData data;
    data.hwid = ui->lblHWID->text();
    std::copy(data_.setup.begin(), data_.setup.end(), data.params);
    data.legend = ui->edComment->text();
    updateIniFile(this, path, [&data](IniFile& ini) { writeSettings(ini, data); });
}

void TForm1::bbLoadClick()
{
    const QString path = services().openFileName(
        this, FileDialogSpec{qtFilterFrom(dlgOpenFilter), QStringLiteral("ini"), true});
    if (path.isEmpty())
        return;

    IniFile ini;
    if (!loadIniForReading(this, path, ini))
        return;
    const SettingsData data = readSettings(ini);
    ui->lblHWID->setText(data.hwid);
    std::copy(std::begin(data.params), std::end(data.params), data_.setup.begin());
    ui->edComment->setText(data.legend);
    log(versionLogLine(data.version));
    SetFormA(0);
}
