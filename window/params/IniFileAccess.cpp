#include "window/params/IniFileAccess.h"

#include <QFileInfo>

#include "core/text/Format.h"
#include "window/app/Services.h"
#include "core/text/Catalogue.h"

bool loadIniForReading(QWidget* parent, const QString& path, IniFile& ini)
{
    QString error;
    // The file may have gone since the dialog; a missing file must not load as all zeros.
    if (QFileInfo(path).isFile() && ini.load(path, &error))
        return true;
    if (error.isEmpty())
        error = path;
    services().showError(parent, _("Fehler: kann Datei nicht öffnen") + QLatin1Char('\n') + error);
    return false;
}

bool updateIniFile(QWidget* parent, const QString& path, const std::function<void(IniFile&)>& write)
{
    IniFile ini;
    QString error;
    if (ini.load(path, &error)) {
        write(ini);
        if (ini.save(&error))
            return true;
    }
    services().showError(parent, format(_("Fehler: %s"), error.toUtf8().constData()));
    return false;
}
