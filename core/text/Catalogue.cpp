#include "core/text/Catalogue.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtGlobal>

#include <clocale>
#include <cstdlib>
#include <libintl.h>
#include <memory>


namespace {

constexpr const char* kDomain = "default";
constexpr const char* kEmbeddedCatalogue = ":/locale/en/LC_MESSAGES/default.mo";
constexpr const char* kCatalogueInTree = "/en/LC_MESSAGES/default.mo";

QString g_cataloguePath;

// Writes the catalogue below root unless the same bytes are already there; the root on success.
bool placeCatalogue(const QString& root, const QByteArray& mo)
{
    const QString path = root + kCatalogueInTree;
    QFile existing(path);
    if (existing.open(QIODevice::ReadOnly) && existing.readAll() == mo)
        return true;
    existing.close();
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    // A rename keeps a second instance of the program from reading a half-written catalogue.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    out.write(mo);
    return out.commit();
}

// gettext reads catalogues only from files: the embedded one goes to the per-user cache.
QString catalogueRoot(const QByteArray& mo)
{
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (!cache.isEmpty()) {
        const QString root = cache + "/tarvo/locale";
        if (placeCatalogue(root, mo))
            return root;
    }
    // Without a writable cache a private directory lives as long as the process.
    static std::unique_ptr<QTemporaryDir> fallback;
    if (!fallback)
        fallback = std::make_unique<QTemporaryDir>();
    if (fallback->isValid() && placeCatalogue(fallback->path(), mo))
        return fallback->path();
    return {};
}

// glibc ignores LANGUAGE while messages are in the "C" locale, so a UTF-8 locale that always
// exists is chosen instead of whatever the environment names.
void selectEnglish()
{
    for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"}) {
        if (std::setlocale(LC_MESSAGES, name))
            break;
    }
    setenv("LANGUAGE", "en", 1);
}

QString lookUp(const QByteArray& id)
{
    // An empty id would return the catalogue header.
    if (id.isEmpty())
        return {};
    return QString::fromUtf8(dgettext(kDomain, id.constData()));
}

} // namespace

QString translate(const char* germanUtf8)
{
    return germanUtf8 ? lookUp(QByteArray(germanUtf8)) : QString();
}

QString translate(const QString& german)
{
    return lookUp(german.toUtf8());
}

void setupTranslation()
{
    Q_INIT_RESOURCE(catalogue);
    selectEnglish();

    QFile embedded(kEmbeddedCatalogue);
    if (!embedded.open(QIODevice::ReadOnly)) {
        qWarning("The English catalogue is missing from the program; texts stay German.");
        return;
    }
    const QString root = catalogueRoot(embedded.readAll());
    if (root.isEmpty()) {
        qWarning("No place to unpack the English catalogue; texts stay German.");
        return;
    }
    g_cataloguePath = root + kCatalogueInTree;
    bindtextdomain(kDomain, QFile::encodeName(root).constData());
    bind_textdomain_codeset(kDomain, "UTF-8");
}

QString catalogueFilePath()
{
    return g_cataloguePath;
}
