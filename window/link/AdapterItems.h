#pragma once
// The items of the adapter box: each names an adapter by its port ID in decimal.
#include <QString>
#include <cstdint>

#include "core/link/Ft.h"

class QComboBox;

// The port ID an item names, read like strtoul: leading blanks skipped, too large a number gives
// the largest one.
uint32_t portIdOfItem(const QString& item);

// Appends an item for the adapter; its tooltip tells the serial number and description, so that a
// technician can tell adapters apart that the port ID alone does not.
void addAdapterItem(QComboBox* box, const ListedAdapter& adapter);
