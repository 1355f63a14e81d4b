// The message log's context menu: the editor's own entries, saving the log as text, and the
// service record's table.
#include <QMenu>
#include <QPlainTextEdit>

#include "window/app/ExportFile.h"
#include "window/app/Formmain.h"
#include "window/app/ServiceRecordDialog.h"
#include "ui_Formmain.h"

void TForm1::Memo1ContextPopup(const QPoint& at)
{
    QMenu* menu = ui->Memo1->createStandardContextMenu(at);
    menu->setObjectName(QStringLiteral("pmMemo1"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addSeparator();
    QAction* save = menu->addAction(QStringLiteral("Save log\u2026"), this, [this] { miSaveLogClick(); });
    save->setObjectName(QStringLiteral("miSaveLog"));
    QAction* record = menu->addAction(QStringLiteral("Service record\u2026"), this, [this] { miServiceRecordClick(); });
    record->setObjectName(QStringLiteral("miServiceRecord"));
    menu->popup(ui->Memo1->viewport()->mapToGlobal(at));
}

void TForm1::miSaveLogClick()
{
    exportFile(this, FileDialogSpec{QStringLiteral("Text file (*.txt)"), QStringLiteral("txt"), false},
               [this](const QString&) { return logText().toUtf8(); });
}

void TForm1::miServiceRecordClick()
{
    // A window of its own beside the main window, which stays as it is.
    auto* dialog = new ServiceRecordDialog(this, record_.path(), session_.portId());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
}
