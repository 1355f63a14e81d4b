// Saving what the window shows: the chart's picture and points from its context menu, the message
// log from the log's context menu.
#include <QContextMenuEvent>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QtTest>

#include "support/Bench.h"
#include "support/ContextMenu.h"
#include "window/chart/SignalChart.h"

namespace {

// Returns an empty array when the file cannot be opened, so a missing file fails the comparisons
// that follow instead of stopping the test.
QByteArray readBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The window after start-up and a read, so the chart shows a curve and its lines.
void prepare(Bench& bench)
{
    // The steps run in this order: start, pick the adapter, then read, so the chart holds points
    // before any save or menu is tried.
    bench.start();
    bench.selectAdapter();
    bench.form().bbReadClick();
    // The degree sign and the dash are outside ASCII, so saving the log checks that these
    // characters arrive as UTF-8.
    bench.form().log(QString::fromUtf8("Temperatur 25 °C – ok"));
}

// The chart's points as the table should hold them: x, then one cell per series.
QStringList tableOf(const SignalChart& chart)
{
    // A std::map keyed by x keeps the rows sorted by ascending x and merges points of different
    // series that share an x into one row.
    std::map<double, QStringList> rows;
    // Series are numbered 1 to 6, and series s goes into cell s - 1.
    for (int s = 1; s <= 6; ++s)
        for (int i = 0; i < chart.pointCount(s); ++i) {
            const QPointF p = chart.point(s, i);
            QStringList& row = rows[p.x()];
            // A new row starts with six empty cells, so a series with no point at that x leaves an
            // empty field: x = 2 with only series 2 at 5 gives "2,,5,,,,".
            if (row.isEmpty())
                row = QStringList(6, QString());
            // Only the first y a series has at a given x is kept; later points with the same x are
            // ignored.
            if (row[s - 1].isEmpty())
                row[s - 1] = QString::number(p.y());
        }
    // The heading names x and then the six series in cell order.
    QStringList out{QStringLiteral("x,Signal,Lower switching level,Upper switching level,Lower reference,"
                                   "Upper reference,Reference curve")};
    for (const auto& [x, cells] : rows)
        out << QString::number(x) + QLatin1Char(',') + cells.join(QLatin1Char(','));
    return out;
}

} // namespace

// The dir member lives as long as the test object, and the failing-save test builds its path
// inside it.
class TestExports : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

private slots:
    void menusOfferTheSaves_data()
    {
        QTest::addColumn<QString>("widget");
        // The entries are compared against the end of the menu, so any entries the widget adds
        // itself may come before them.
        QTest::addColumn<QStringList>("entries"); // our entries, at the end of the menu
        QTest::addColumn<bool>("standardFirst");  // the editor's own entries come before them
        // The chart's menu holds only the two save entries, while the log's menu has the editor's
        // own entries first.
        QTest::newRow("chart") << "Chart1" << QStringList{"Save picture\u2026", "Save data\u2026"} << false;
        QTest::newRow("log") << "Memo1" << QStringList{"Save log\u2026", "Service record\u2026"} << true;
    }
    void menusOfferTheSaves()
    {
        QFETCH(QString, widget);
        QFETCH(QStringList, entries);
        QFETCH(bool, standardFirst);
        Bench bench;
        prepare(bench);
        QMenu* menu = openMenu(bench, widget);
        QVERIFY(menu);
        QVERIFY(menu->isVisible());
        QStringList texts;
        // Separators are skipped so they count neither as entries nor as the editor's own items.
        for (QAction* a : menu->actions())
            if (!a->isSeparator())
                texts << a->text();
        QCOMPARE(texts.mid(texts.size() - entries.size()), entries);
        // Any text beyond the expected tail means the editor's own entries were present.
        QCOMPARE(texts.size() > entries.size(), standardFirst);
        menu->close();
    }

    // A right click must only open the menu, while a left click toggles the 3D view.
    void onlyTheLeftClickSwitchesTheChartTo3D()
    {
        Bench bench;
        prepare(bench);
        auto* chart = bench.w<SignalChart>("Chart1");
        QVERIFY(!chart->view3D());
        QTest::mouseClick(chart, Qt::RightButton, {}, QPoint(20, 20));
        QVERIFY(openMenu(bench, QStringLiteral("Chart1")));
        QVERIFY(!chart->view3D());
        QTest::mouseClick(chart, Qt::LeftButton, {}, QPoint(20, 20));
        QVERIFY(chart->view3D());
    }

    void savesWriteTheFile_data()
    {
        QTest::addColumn<QString>("widget");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("filter");
        QTest::newRow("picture as PNG") << "Chart1" << "miSavePicture" << "chart.png"
                                        << "PNG picture (*.png);;SVG picture (*.svg)";
        QTest::newRow("picture as SVG") << "Chart1" << "miSavePicture" << "chart.svg"
                                        << "PNG picture (*.png);;SVG picture (*.svg)";
        QTest::newRow("points") << "Chart1" << "miSaveData" << "chart.csv" << "CSV table (*.csv)";
        QTest::newRow("log") << "Memo1" << "miSaveLog" << "log.txt" << "Text file (*.txt)";
    }
    void savesWriteTheFile()
    {
        QFETCH(QString, widget);
        QFETCH(QString, entry);
        QFETCH(QString, file);
        QFETCH(QString, filter);
        Bench bench;
        prepare(bench);
        QTemporaryDir out;
        const QString path = out.filePath(file);
        // The next file choice answers with this path, and an empty string means cancel, as the
        // failing-save test uses it.
        bench.services.fileNext(path);
        QVERIFY(choose(bench, widget, qPrintable(entry)));
        // Both picture rows expect the same two-filter list, so the format is set by the chosen
        // file's suffix alone.
        QCOMPARE(bench.services.dialogs.back().filter, filter);
        QVERIFY(bench.services.errors.isEmpty());
        // The file alone: no temporary file is left beside it.
        QCOMPARE(QDir(out.path()).entryList(QDir::Files | QDir::Hidden), QStringList{file});

        const auto* chart = bench.w<SignalChart>("Chart1");
        const QByteArray bytes = readBytes(path);
        if (file.endsWith(QLatin1String(".png"))) {
            QImage image;
            QVERIFY(image.loadFromData(bytes, "PNG"));
            // The PNG has the chart's size in pixels, and the SVG's viewBox below equals the
            // chart's rect.
            QCOMPARE(image.size(), chart->size());
        } else if (file.endsWith(QLatin1String(".svg"))) {
            QVERIFY(bytes.contains("<svg"));
            QSvgRenderer svg(bytes);
            QVERIFY(svg.isValid());
            QCOMPARE(svg.viewBox(), chart->rect());
        } else if (file.endsWith(QLatin1String(".csv"))) {
            // More than ten points rules out a table that is trivially short.
            QVERIFY(chart->pointCount(1) > 10);
            // The saved table ends with a newline, so the split gives a final empty string, which
            // is why one is appended.
            QCOMPARE(QString::fromUtf8(bytes).split(QLatin1Char('\n')), tableOf(*chart) << QString());
        } else {
            // The file is the log's text plus one closing newline.
            QCOMPARE(QString::fromUtf8(bytes), bench.w<QPlainTextEdit>("Memo1")->toPlainText() + QLatin1Char('\n'));
            // These bytes are the UTF-8 form of "25 °", taken from the line prepare wrote.
            QVERIFY(bytes.contains("25 \xC2\xB0"));
        }
    }

    void failedOrCancelledSave_data()
    {
        QTest::addColumn<QString>("widget");
        QTest::addColumn<QString>("entry");
        // Each row is named after its menu entry, since two entries share the chart widget.
        for (const auto& [widget, entry] : {std::pair{"Chart1", "miSavePicture"}, std::pair{"Chart1", "miSaveData"},
                                            std::pair{"Memo1", "miSaveLog"}})
            QTest::addRow("%s", entry) << widget << entry;
    }
    void failedOrCancelledSave()
    {
        QFETCH(QString, widget);
        QFETCH(QString, entry);
        Bench bench;
        prepare(bench);

        // Cancelled: nothing is written, nothing is shown.
        bench.services.fileNext(QString());
        QVERIFY(choose(bench, widget, qPrintable(entry)));
        QVERIFY(bench.services.errors.isEmpty());

        // A folder that is not there: the error display says which file and why.
        const QString path = dir.filePath(QStringLiteral("missing/out.file"));
        bench.services.fileNext(path);
        QVERIFY(choose(bench, widget, qPrintable(entry)));
        // Exactly one error is expected, because the cancelled save before it added none.
        QCOMPARE(bench.services.errors.size(), 1);
        QVERIFY2(bench.services.errors[0].startsWith(QStringLiteral("Cannot save %1: ").arg(path)),
                 qPrintable(bench.services.errors[0]));
        // A failed save leaves no file behind.
        QVERIFY(!QFile::exists(path));
        QVERIFY(bench.services.allAnswered());
    }
};

QTEST_MAIN(TestExports)
#include "test_exports.moc"
