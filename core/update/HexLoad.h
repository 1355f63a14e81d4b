#pragma once
// The load step of the firmware update: HEX file to firmware image, failures to the message log.
#include <QString>
#include <functional>
#include <optional>

#include "core/update/BlockFrame.h"
#include "core/update/HexImage.h"

// Reads the HEX file at `path` into a fresh image (both regions preset to 0xFF). Logs through `log`
// and returns no image when the file cannot be opened or is not a valid HEX file.
std::optional<FirmwareImage> loadHexImage(const QString& path, const std::function<void(const QString&)>& log);
