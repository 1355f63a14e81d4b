#pragma once
// The items of the adapter box: each names an adapter by its port ID in decimal.
#include <QString>
#include <cstdint>

// The port ID an item names, read like strtoul: leading blanks skipped, too large a number gives
// the largest one.
uint32_t portIdOfItem(const QString& item);
