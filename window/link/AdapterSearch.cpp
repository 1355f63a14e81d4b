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

// Lists the adapters on the bus into the adapter box and selects the one chosen there.
// searchAdapters closes the session and refills the box from a fresh list. It then picks the
// preferred port ID if one was given, or else the first item, and enables the controls that need
// an adapter only when one was found. Selection runs through cbComChange, which closes the session
// before selecting the new port ID. portIdOfItem turns an item's text back into that ID.
void TForm1::bbSearchComClick() { searchAdapters(std::nullopt); }

void TForm1::searchAdapters(std::optional<uint32_t> preferred)
{
    // Closed first, so no adapter stays open while the box it was picked from is rebuilt.
    session_.close();
    const std::vector<ListedAdapter> found = FtListAdapters(kListCapacity);
    log(_("------ Suche Ports ------"));
    log(format(_("%d Ports gefunden:"), int(found.size())));
    ui->cbCom->clear();
    for (size_t k = 0; k < found.size(); ++k) {
        log(format(_("%d. port-ID: %lu"), int(k + 1), static_cast<unsigned long>(found[k].portId)));
        addAdapterItem(ui->cbCom, found[k]);
    }
    log(QString(35, QLatin1Char('-')));

    const bool any = ui->cbCom->count() > 0;
    if (any) {
        // findText matches the decimal text the items carry; a preferred ID that is no longer
        // listed falls back to the first item. For example, preferred 7 with items 3 and 5 selects
        // 3.
        const int kept = preferred ? ui->cbCom->findText(QString::number(*preferred)) : -1;
        ui->cbCom->setCurrentIndex(kept < 0 ? 0 : kept);
        // Run directly, so the session selects the chosen adapter just as a pick in the box would.
        cbComChange();
    } else {
        ui->bbSend->setEnabled(false);
    }
    controls::setEnabled(this, controls::kSearchFound, any);
}

void addAdapterItem(QComboBox* box, const ListedAdapter& adapter)
{
    QStringList tip;
    tip << (adapter.info.serial.empty() ? QStringLiteral("No serial number")
                                        : QStringLiteral("Serial number %1").arg(QString::fromStdString(adapter.info.serial)));
    if (!adapter.info.description.empty())
        tip << QString::fromStdString(adapter.info.description);
    box->addItem(QString::number(adapter.portId));
    // The tooltip goes on the item just appended, which is the last index.
    box->setItemData(box->count() - 1, tip.join(QLatin1Char('\n')), Qt::ToolTipRole);
}

uint32_t portIdOfItem(const QString& item)
{
    const QString text = item.trimmed();
    bool ok = false;
    const qulonglong value = text.toULongLong(&ok);
    // Numbers beyond 32 bits saturate: 5000000000 gives 4294967295.
    if (ok)
        return value > std::numeric_limits<uint32_t>::max() ? std::numeric_limits<uint32_t>::max()
                                                            : static_cast<uint32_t>(value);
    // When the text does not convert, text starting with a digit gives the largest ID and any
    // other text gives 0.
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
    // Closed even when no item is selected, so no adapter stays open that the box does not name.
    session_.close();
    if (ui->cbCom->currentIndex() < 0)
        return;
    session_.selectAdapter(portIdOfItem(ui->cbCom->currentText()));
}
