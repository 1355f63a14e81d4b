/*
 * Opens the HEX file, creates both image regions preset to 0xFF, parses the file into them and
 * returns the image, or logs and returns nothing when opening or parsing fails.
 */
#include "core/update/HexLoad.h"

#include <QFile>

#include "core/text/Catalogue.h"
#include "core/update/DeviceTextSource.h"

std::optional<FirmwareImage> loadHexImage(const QString& path, const std::function<void(const QString&)>& log)
{
    // Binary mode: the text source turns CR LF into LF itself, the same on every platform.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        log(_("Fehler: kann Datei nicht öffnen"));
        return std::nullopt;
    }

    FirmwareImage image;
    // A region whose buffer cannot be allocated stays empty, and storeData then passes it by.
    image.regions[FirmwareImage::kApplication].create(
        FirmwareImage::kApplicationFirst, FirmwareImage::kApplicationLast, 0xFFFFFFFFu, 0xFF);
    image.regions[FirmwareImage::kUpper].create(
        FirmwareImage::kUpperFirst, FirmwareImage::kUpperLast, 0xFFFFFFFFu, 0xFF);

    DeviceTextSource source(file);
    const int result = hex2bin(source, FirmwareImage::kRegionCount, image.regions, nullptr);
    file.close();

    if (result == -1) {
        QString text = _("Fehler: Datei %s ist kein gueltges Hex-File\n");
        // The path is put in by plain text replacement, so a % in the path or in the translation
        // is left as it is.
        const int at = text.indexOf(QLatin1String("%s"));
        if (at >= 0)
            text.replace(at, 2, path);
        log(text);
        for (ImageRegion& region : image.regions)
            region.release();
        return std::nullopt;
    }
    return image;
}
