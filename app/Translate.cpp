#include "app/Translate.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QWidget>
#include <QtGlobal>

#include <clocale>
#include <cstdlib>
#include <libintl.h>
#include <memory>

#include "app/Formmain.h"
#include "chart/SignalChart.h"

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

// Only texts that change are written back: pictures in labels and edit states stay untouched.
template <typename Get, typename Set>
void translateText(Get get, Set set)
{
    const QString text = get();
    if (text.isEmpty())
        return;
    const QString english = translate(text);
    if (english != text)
        set(english);
}

void translatePlainText(QPlainTextEdit* edit)
{
    const QString text = edit->toPlainText();
    if (text.isEmpty())
        return;
    QStringList lines = text.split('\n');
    for (QString& line : lines)
        line = translate(line);
    const QString english = lines.join('\n');
    if (english != text)
        edit->setPlainText(english);
}

void translateAction(QAction* a)
{
    translateText([a] { return a->text(); }, [a](const QString& t) { a->setText(t); });
    translateText([a] { return a->toolTip(); }, [a](const QString& t) { a->setToolTip(t); });
    translateText([a] { return a->statusTip(); }, [a](const QString& t) { a->setStatusTip(t); });
}

void translateWidget(QWidget* w)
{
    translateText([w] { return w->windowTitle(); }, [w](const QString& t) { w->setWindowTitle(t); });
    translateText([w] { return w->toolTip(); }, [w](const QString& t) { w->setToolTip(t); });

    if (auto* b = qobject_cast<QAbstractButton*>(w))
        translateText([b] { return b->text(); }, [b](const QString& t) { b->setText(t); });
    if (auto* l = qobject_cast<QLabel*>(w))
        translateText([l] { return l->text(); }, [l](const QString& t) { l->setText(t); });
    if (auto* g = qobject_cast<QGroupBox*>(w))
        translateText([g] { return g->title(); }, [g](const QString& t) { g->setTitle(t); });
    if (auto* e = qobject_cast<QLineEdit*>(w))
        translateText([e] { return e->text(); }, [e](const QString& t) { e->setText(t); });
    if (auto* c = qobject_cast<QComboBox*>(w)) {
        for (int i = 0; i < c->count(); ++i)
            translateText([c, i] { return c->itemText(i); },
                          [c, i](const QString& t) { c->setItemText(i, t); });
    }
    if (auto* p = qobject_cast<QPlainTextEdit*>(w))
        translatePlainText(p);
    if (auto* chart = qobject_cast<SignalChart*>(w)) {
        translateText([chart] { return chart->title(); },
                      [chart](const QString& t) { chart->setTitle(t); });
        for (int s = 1; s <= 6; ++s)
            translateText([chart, s] { return chart->seriesTitle(s); },
                          [chart, s](const QString& t) { chart->setSeriesTitle(s, t); });
    }
    for (QAction* a : w->actions())
        translateAction(a);

    // inherits() instead of a cast keeps this file from needing the main window's code at link time.
    if (w->inherits("TForm1")) {
        auto* form = static_cast<TForm1*>(w);
        for (QString* filter : {&form->dlgSaveFilter, &form->dlgOpenFilter, &form->dlgSaveRefFilter,
                                &form->dlgOpenRefFilter, &form->dlgOpenHexFilter}) {
            translateText([filter] { return *filter; }, [filter](const QString& t) { *filter = t; });
        }
    }
}

void translateTree(QObject* o, bool isRoot)
{
    if (auto* w = qobject_cast<QWidget*>(o)) {
        // Another window owned by this one keeps its own texts (the EEPROM window stays German).
        if (!isRoot && (w->windowType() == Qt::Window || w->windowType() == Qt::Dialog))
            return;
        translateWidget(w);
    } else if (auto* a = qobject_cast<QAction*>(o)) {
        translateAction(a);
    }
    for (QObject* child : o->children())
        translateTree(child, false);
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

void translateForm(QWidget* form)
{
    if (form)
        translateTree(form, true);
}
