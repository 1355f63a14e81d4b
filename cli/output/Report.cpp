#include "cli/output/Report.h"

#include <algorithm>

#include "core/link/AdapterBackend.h"

QString adapterTypeName(uint32_t type)
{
    switch (type) {
    case kFtTypeFT232R:
        return QStringLiteral("FT232R");
    case kFtTypeFTX:
        return QStringLiteral("FT-X");
    default:
        return QString::number(type);
    }
}

QString adapterTitle(const Adapter& adapter)
{
    if (!adapter.listed)
        return QString::number(adapter.portId);
    QString details = adapterTypeName(adapter.type);
    if (!adapter.description.isEmpty())
        details += QStringLiteral(", ") + adapter.description;
    return QStringLiteral("%1 (%2)").arg(adapter.portId).arg(details);
}

void AdapterReport::fail(int status, const QString& error)
{
    status_ = std::max(status_, status);
    if (!error.isEmpty())
        errors_ << error;
}
