// Adapter search and selection.
#include <QComboBox>
#include <QPushButton>
#include <QToolButton>
#include <limits>

#include "core/text/Format.h"
#include "window/app/ControlGroups.h"
#include "window/app/Formmain.h"
#include "window/link/AdapterItems.h"
#include "core/text/Catalogue.h"
#include "ui_Formmain.h"

void TForm1::bbSearchComClick() { searchAdapters(std::nullopt); }

void TForm1::searchAdapters(std::optional<uint32_t> preferred)
{
    session_.close();
    uint32_t ids[kListCapacity];
    const int found = FtListPorts(kListCapacity, ids);
    log(_("------ Suche Ports ------"));
    log(format(_("%d Ports gefunden:"), found));
    ui->cbCom->clear();
    for (int k = 0; k < found; ++k) {
        log(format(_("%d. port-ID: %lu"), k + 1, static_cast<unsigned long>(ids[k])));
        ui->cbCom->addItem(QString::number(ids[k]));
    }
    log(QString(35, QLatin1Char('-')));

    const bool any = ui->cbCom->count() > 0;
    if (any) {
        const int kept = preferred ? ui->cbCom->findText(QString::number(*preferred)) : -1;
        ui->cbCom->setCurrentIndex(kept < 0 ? 0 : kept);
        cbComChange();
    } else {
        ui->bbSend->setEnabled(false);
    }
    controls::setEnabled(this, controls::kSearchFound, any);
}

uint32_t portIdOfItem(const QString& item)
{
    const QString text = item.trimmed();
    bool ok = false;
    const qulonglong value = text.toULongLong(&ok);
    if (ok)
        return value > std::numeric_limits<uint32_t>::max() ? std::numeric_limits<uint32_t>::max()
                                                            : static_cast<uint32_t>(value);
    return text.isEmpty() || !text[0].isDigit() ? 0u : std::numeric_limits<uint32_t>::max();
}

void TForm1::cbComActivated(int index)
{
    // Picking the adapter that is already selected leaves it open.
    if (portIdOfItem(ui->cbCom->itemText(index)) != session_.portId())
        cbComChange();
}

void TForm1::cbComChange()
{
    session_.close();
    if (ui->cbCom->currentIndex() < 0)
        return;
    session_.selectAdapter(portIdOfItem(ui->cbCom->currentText()));
}
