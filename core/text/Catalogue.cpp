#include "core/text/Catalogue.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QtGlobal>

#include <clocale>
#include <cstdlib>
#include <libintl.h>

namespace {

constexpr const char* kDomain = "default";
constexpr const char* kCatalogueInTree = "/en/LC_MESSAGES/default.mo";

QString g_cataloguePath;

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

// Where en/LC_MESSAGES/default.mo is looked for, in this order.
QStringList catalogueFolders()
{
    const QString programFolder = QCoreApplication::applicationDirPath();
    // The build folder keeps the catalogue beside the programs; an install keeps it where the
    // system's catalogues live, found from the program's own folder so that any prefix works.
    return {QDir::cleanPath(programFolder + QStringLiteral("/locale")),
            QDir::cleanPath(programFolder + QStringLiteral("/" TARVO_LOCALE_FROM_BINDIR))};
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
    selectEnglish();
    const QStringList folders = catalogueFolders();
    for (const QString& folder : folders) {
        if (!QFile::exists(folder + QLatin1String(kCatalogueInTree)))
            continue;
        g_cataloguePath = folder + QLatin1String(kCatalogueInTree);
        bindtextdomain(kDomain, QFile::encodeName(folder).constData());
        bind_textdomain_codeset(kDomain, "UTF-8");
        return;
    }
    qWarning("The English catalogue is in none of %s; texts stay German.",
             qPrintable(folders.join(QLatin1String(", "))));
}

QString catalogueFilePath()
{
    return g_cataloguePath;
}
