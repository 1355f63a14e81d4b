// The message log's context menu: the editor's own entries and saving the log as text.
#include <QMenu>
#include <QPlainTextEdit>

#include "window/app/ExportFile.h"
#include "window/app/Formmain.h"
#include "ui_Formmain.h"

void TForm1::Memo1ContextPopup(const QPoint& at)
{
    QMenu* menu = ui->Memo1->createStandardContextMenu(at);
    menu->setObjectName(QStringLiteral("pmMemo1"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addSeparator();
    QAction* save = menu->addAction(QStringLiteral("Save log\u2026"), this, [this] { miSaveLogClick(); });
    save->setObjectName(QStringLiteral("miSaveLog"));
    menu->popup(ui->Memo1->viewport()->mapToGlobal(at));
}

void TForm1::miSaveLogClick()
{
    exportFile(this, FileDialogSpec{QStringLiteral("Text file (*.txt)"), QStringLiteral("txt"), false},
               [this](const QString&) { return logText().toUtf8(); });
}
