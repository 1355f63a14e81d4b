// Adapters plugged in and pulled out while the window runs: the adapter box follows the bus
// without a click on the search button.
#include <QComboBox>
#include <QPushButton>
#include <algorithm>
#include <vector>

#include "core/link/Ft.h"
#include "usb/UsbHotplug.h"
#include "window/app/ControlGroups.h"
#include "window/app/Formmain.h"
#include "window/app/Services.h"
#include "window/link/AdapterItems.h"
#include "ui_Formmain.h"

namespace {
bool listed(const std::vector<uint32_t>& ids, uint32_t id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); }
} // namespace

void TForm1::followAdapters()
{
    hotplug_ = std::make_unique<UsbHotplug>([this](const UsbHotplug::Change&) { adapterNoticed(); });
}

void TForm1::catchUpWithAdapters() { adapterNoticed(); }

void TForm1::adapterNoticed()
{
    // Notices that come while one waits are taken in by the same look at the bus.
    if (adapterChangeWaiting_)
        return;
    adapterChangeWaiting_ = true;
    // A handler in the middle of an exchange keeps its adapter until it has returned.
    runBetweenHandlers(this, [this] {
        adapterChangeWaiting_ = false;
        adaptersChanged();
    });
}

void TForm1::adaptersChanged()
{
    const std::vector<ListedAdapter> adapters = FtListAdapters(kListCapacity);
    std::vector<uint32_t> present;
    for (const ListedAdapter& a : adapters)
        present.push_back(a.portId);
    std::vector<uint32_t> shown;
    for (int i = 0; i < ui->cbCom->count(); ++i)
        shown.push_back(portIdOfItem(ui->cbCom->itemText(i)));

    // Pulled out: the selected adapter is let go, but its port ID stays chosen, so that it is
    // picked again when it comes back. The box names no adapter rather than one nobody chose.
    if (!listed(present, session_.portId()))
        session_.close();
    const int selected = ui->cbCom->currentIndex();
    bool removed = false;
    for (int i = static_cast<int>(shown.size()) - 1; i >= 0; --i) {
        if (listed(present, shown[static_cast<size_t>(i)]))
            continue;
        ui->cbCom->removeItem(i);
        if (i == selected)
            ui->cbCom->setCurrentIndex(-1);
        removed = true;
    }
    for (uint32_t id : shown)
        if (!listed(present, id))
            log(QStringLiteral("Adapter %1 was unplugged.").arg(id));

    std::vector<const ListedAdapter*> arrived;
    for (const ListedAdapter& a : adapters)
        if (!listed(shown, a.portId)
            && std::none_of(arrived.begin(), arrived.end(), [&a](const ListedAdapter* b) { return b->portId == a.portId; }))
            arrived.push_back(&a);
    if (!arrived.empty() && !session_.isOpen()) {
        // Nothing to disturb: the adapters are searched for as the search button does.
        searchAdapters(session_.portId());
        return;
    }
    // The open adapter and the sensor behind it stay as they are: newcomers only join the box.
    for (const ListedAdapter* a : arrived) {
        addAdapterItem(ui->cbCom, *a);
        log(QStringLiteral("Adapter %1 was plugged in.").arg(a->portId));
    }
    if (removed && ui->cbCom->count() == 0) {
        // As after a search that found none.
        ui->bbSend->setEnabled(false);
        controls::setEnabled(this, controls::kSearchFound, false);
    }
}
