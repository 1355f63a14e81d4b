// The per-user preferences: port, chart view, service modes, reference line width, parameter set.
#include <QSettings>

#include "core/ProgramInfo.h"
#include "core/text/Format.h"
#include "window/app/ControlGroups.h"
#include "window/app/Formmain.h"
#include "window/app/Services.h"
#include "core/text/Catalogue.h"
#include "window/chart/SignalChart.h"
#include "window/params/UpDown.h"
#include "ui_Formmain.h"

namespace {
QSettings store()
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QLatin1String(kOrganisationName),
                     QLatin1String(kApplicationName));
}

// A stored value counts only when it is an integer; anything else is treated as missing.
bool readInt(const QSettings& s, const char* name, int& out)
{
    const QVariant v = s.value(QLatin1String(name));
    if (!v.isValid())
        return false;
    bool ok = false;
    const qlonglong n = v.toLongLong(&ok);
    if (!ok)
        return false;
    out = static_cast<int>(static_cast<uint32_t>(n));
    return true;
}

// Writes what the store holds in memory; a store that cannot be written reaches the error display,
// so the operator knows that the values will be gone at the next start.
bool flush(QSettings& s, QWidget* window)
{
    s.sync();
    if (s.status() == QSettings::NoError)
        return true;
    const QString reason = QStringLiteral("the preferences cannot be stored in %1").arg(s.fileName());
    services().showError(window, format(_("Fehler: %s"), reason.toUtf8().constData()));
    return false;
}
} // namespace

void TForm1::LoadPreferences()
{
    QSettings s = store();
    int v = 0;
    session_.setPortId(readInt(s, "ComPort", v) ? static_cast<uint32_t>(v) : 1u);
    comPortIndex_ = readInt(s, "ComPortIndex", v) ? v : 0;
    if (readInt(s, "View3D", v)) {
        ui->Chart1->setView3D(v != 0);
        ApplyPenWidths(v != 0);
    } else {
        ApplyPenWidths(false);
        ui->Chart1->setView3D(false);
    }
    modes_.warning = readInt(s, "Warning", v) ? v != 0 : true;
    modes_.expert = readInt(s, "Expert", v) ? v != 0 : false;
    if (readInt(s, "Referenz", v)) {
        modes_.reference = v != 0;
        if (modes_.reference) {
            ui->Chart1->setView3D(false);
            ui->Chart1->setEnabled(false);
            ui->gbReferenz->setVisible(true);
        }
    } else {
        modes_.reference = false;
        ui->gbReferenz->setVisible(false);
    }
    if (readInt(s, "Referenzlinie", v))
        ui->udLineReferenz->setPosition(v);
    if (readInt(s, "Admin", v) && v != 0) {
        controls::setVisible(this, controls::kAdmin, true);
        ui->gbTemp->setVisible(true);
        modes_.admin = true;
    } else {
        modes_.admin = false;
        ui->ImgGabel->setVisible(true);
    }
    if (readInt(s, "Messplatz", v) && v != 0) {
        modes_.messplatz = true;
        applyMessplatzLock();
    }
    for (int i = 0; i < 12; ++i) {
        const QByteArray name = "Setup" + QByteArray::number(i);
        if (readInt(s, name.constData(), v))
            data_.setup[static_cast<size_t>(i)] = static_cast<uint8_t>(v & 0xFF);
    }
}

void TForm1::SavePreferences()
{
    QSettings s = store();
    // The port ID's 32 bits as one 32-bit integer, like every other value of the store.
    s.setValue(QStringLiteral("ComPort"), static_cast<int>(session_.portId()));
    s.setValue(QStringLiteral("ComPortIndex"), comPortIndex_);
    s.setValue(QStringLiteral("View3D"), ui->Chart1->view3D() ? 1 : 0);
    for (int i = 0; i < 12; ++i)
        s.setValue(QStringLiteral("Setup%1").arg(i), static_cast<int>(data_.setup[static_cast<size_t>(i)]));
    s.setValue(QStringLiteral("Referenzlinie"), ui->udLineReferenz->position());
    flush(s, this);
}

bool TForm1::storeMode(const char* name, bool on)
{
    QSettings s = store();
    s.setValue(QLatin1String(name), on ? 1 : 0);
    return flush(s, this);
}
