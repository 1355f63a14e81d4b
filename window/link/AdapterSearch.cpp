// Adapter search and selection.
#include <QComboBox>
#include <QPushButton>
#include <QToolButton>
#include <limits>

#include "core/text/Format.h"
#include "window/app/ControlGroups.h"
#include "window/app/Formmain.h"
#include "core/text/Catalogue.h"
#include "ui_Formmain.h"

void TForm1::bbSearchComClick()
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
        ui->cbCom->setCurrentIndex(0);
        cbComChange();
    } else {
        ui->bbSend->setEnabled(false);
    }
    controls::setEnabled(this, controls::kSearchFound, any);
}

namespace {
// The port ID an item of the adapter box names, read like strtoul: leading blanks skipped, too large
// a number gives the largest one.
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
} // namespace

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
