// The chart's context menu: its picture and its points into files.
#include <QMenu>

#include "window/app/ExportFile.h"
#include "window/app/Formmain.h"
#include "window/chart/ChartFiles.h"
#include "window/chart/SignalChart.h"
#include "ui_Formmain.h"

void TForm1::Chart1ContextPopup(const QPoint& at)
{
    // Parented to the chart and deleted on close, so each right click builds a new menu without
    // leaving old ones behind; popup returns at once.
    auto* menu = new QMenu(ui->Chart1);
    menu->setObjectName(QStringLiteral("pmChart1"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* picture = menu->addAction(QStringLiteral("Save picture\u2026"), this, [this] { miSavePictureClick(); });
    picture->setObjectName(QStringLiteral("miSavePicture"));
    QAction* data = menu->addAction(QStringLiteral("Save data\u2026"), this, [this] { miSaveDataClick(); });
    data->setObjectName(QStringLiteral("miSaveData"));
    menu->popup(ui->Chart1->mapToGlobal(at));
}

void TForm1::miSavePictureClick()
{
    // Each filter names one pattern, and chartPicture picks SVG only for a path ending in .svg;
    // any other ending gives PNG.
    exportFile(this,
               FileDialogSpec{QStringLiteral("PNG picture (*.png);;SVG picture (*.svg)"), QStringLiteral("png"), false},
               [this](const QString& path) { return chartPicture(*ui->Chart1, path); });
}

void TForm1::miSaveDataClick()
{
    // The table does not depend on the path chosen.
    exportFile(this, FileDialogSpec{QStringLiteral("CSV table (*.csv)"), QStringLiteral("csv"), false},
               [this](const QString&) { return chartTable(*ui->Chart1); });
}
