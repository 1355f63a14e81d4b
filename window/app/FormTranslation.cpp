/*
 * Walks a window's object tree and passes every visible text of each widget and action through
 * translate(), writing a text back only when the catalogue changes it. The root is always
 * translated, but any other top-level window or dialog below it is skipped along with its whole
 * subtree. The five file-dialog filter strings are plain members of the main window, not widget
 * properties, so they are translated separately because no property walk would find them.
 */
#include "window/app/FormTranslation.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QWidget>

#include "core/text/Catalogue.h"
#include "window/app/Formmain.h"
#include "window/chart/SignalChart.h"

namespace {

// Only texts that change are written back: pictures in labels and edit states stay untouched.
template <typename Get, typename Set>
void translateText(Get get, Set set)
{
    const QString text = get();
    // An empty text is never looked up.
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
    // Each line is looked up on its own, so "A\nB" asks the catalogue for "A" and for "B", not for
    // the joined text.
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
        // Every combo box item is translated by its index, so the current selection stays where it
        // is.
        for (int i = 0; i < c->count(); ++i)
            translateText([c, i] { return c->itemText(i); },
                          [c, i](const QString& t) { c->setItemText(i, t); });
    }
    if (auto* p = qobject_cast<QPlainTextEdit*>(w))
        translatePlainText(p);
    if (auto* chart = qobject_cast<SignalChart*>(w)) {
        translateText([chart] { return chart->title(); },
                      [chart](const QString& t) { chart->setTitle(t); });
        // Series titles are asked for by the numbers 1 through 6.
        for (int s = 1; s <= 6; ++s)
            translateText([chart, s] { return chart->seriesTitle(s); },
                          [chart, s](const QString& t) { chart->setSeriesTitle(s, t); });
    }
    for (QAction* a : w->actions())
        translateAction(a);

    // inherits() instead of a cast keeps this file from needing the main window's code at link time.
    if (w->inherits("TForm1")) {
        // The class-name check above makes this static cast valid.
        auto* form = static_cast<TForm1*>(w);
        for (QString* filter : {&form->dlgSaveFilter, &form->dlgOpenFilter, &form->dlgSaveRefFilter,
                                &form->dlgOpenRefFilter, &form->dlgOpenHexFilter}) {
            translateText([filter] { return *filter; }, [filter](const QString& t) { *filter = t; });
        }
    }
}

void translateTree(QObject* o, bool isRoot)
{
    // The root is translated even when it is a window itself; isRoot is false for every child, and
    // that is what stops the walk at owned windows.
    if (auto* w = qobject_cast<QWidget*>(o)) {
        // Another window owned by this one keeps its own texts (the EEPROM window stays German).
        if (!isRoot && (w->windowType() == Qt::Window || w->windowType() == Qt::Dialog))
            return;
        translateWidget(w);
    } else if (auto* a = qobject_cast<QAction*>(o)) {
        translateAction(a);
    }
    // Objects that are neither widgets nor actions are not translated, but their children are
    // still walked.
    for (QObject* child : o->children())
        translateTree(child, false);
}

} // namespace

void translateForm(QWidget* form)
{
    // A null form does nothing.
    if (form)
        translateTree(form, true);
}
