// The service record's table from the message log's context menu, on this station's file: the
// lines of the selected adapter first, all of them on request, sortable by any column, and the
// main window left exactly as it was.
#include <QCheckBox>
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QtTest>

#include "core/record/ServiceRecord.h"
#include "support/Bench.h"
#include "support/ContextMenu.h"

namespace {

constexpr uint32_t kSimPort = 0x7A5F0001;

// Lines another adapter left earlier on this station.
void writeOtherAdapter(const QString& path)
{
    ServiceRecord record(path);
    record.setStation({QStringLiteral("bert"), QStringLiteral("station-b")});
    for (const char* action : {"teach", "calibrate"}) {
        ServiceEntry e;
        e.source = QStringLiteral("cli");
        e.portId = 99;
        e.adapterSerial = QStringLiteral("B7");
        e.action = QLatin1String(action);
        e.outcome = QStringLiteral("failed");
        e.reason = QStringLiteral("no answer");
        record.setClock([] { return QDateTime(QDate(2026, 1, 2), QTime(8, 0), Qt::OffsetFromUTC, 3600); });
        QVERIFY(record.append(e).written);
    }
}

QDialog* openTable(Bench& bench)
{
    if (!choose(bench, QStringLiteral("Memo1"), "miServiceRecord"))
        return nullptr;
    return bench.form().findChild<QDialog*>(QStringLiteral("fmServiceRecord"));
}

QStringList column(const QTableWidget* table, int c)
{
    QStringList out;
    for (int r = 0; r < table->rowCount(); ++r)
        out << table->item(r, c)->text();
    return out;
}

// What every control of the main window shows and allows, one line each.
QStringList controls(const TForm1& form)
{
    QStringList out;
    for (const QWidget* w : form.findChildren<QWidget*>()) {
        // Qt's own parts of a control (qt_scrollarea_viewport, ...) follow their control.
        if (w->objectName().isEmpty() || w->objectName().startsWith(QLatin1String("qt_")) || w->window() != &form)
            continue;
        QString text;
        if (const auto* b = qobject_cast<const QAbstractButton*>(w))
            text = b->text();
        else if (const auto* l = qobject_cast<const QLabel*>(w))
            text = l->text();
        out << QStringLiteral("%1 %2 %3 %4 %5").arg(w->objectName()).arg(w->isVisible()).arg(w->isEnabled()).arg(text)
                   .arg(QString::number(w->geometry().x()) + QLatin1Char(',') + QString::number(w->geometry().y()));
    }
    return out;
}

} // namespace

class TestRecordTable : public QObject {
    Q_OBJECT
private slots:
    void tableShowsTheSelectedAdaptersLinesThenAll()
    {
        Bench bench(Bench::Options{true, true, true});
        writeOtherAdapter(bench.recordPath());
        bench.start();
        bench.selectAdapter();
        QVERIFY(bench.form().bbReadClick());
        bench.w<QAbstractButton>("bbRead")->click();
        QCoreApplication::processEvents();
        const QStringList before = controls(bench.form());

        QDialog* dialog = openTable(bench);
        QVERIFY(dialog);
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Service record"));
        // The main window is as it was: no control of it changed.
        QCOMPARE(controls(bench.form()), before);

        auto* table = dialog->findChild<QTableWidget*>(QStringLiteral("tblRecord"));
        auto* all = dialog->findChild<QCheckBox*>(QStringLiteral("cbRecordAll"));
        auto* source = dialog->findChild<QLabel*>(QStringLiteral("lbRecordSource"));
        QVERIFY(table && all && source);
        QStringList headings;
        for (int c = 0; c < table->columnCount(); ++c)
            headings << table->horizontalHeaderItem(c)->text();
        QCOMPARE(headings, (QStringList{"Time", "Operator", "Adapter", "Sensor", "Action", "Outcome", "Before \u2192 after"}));
        QCOMPARE(table->accessibleName(), QStringLiteral("Lines of the service record"));

        // The selected adapter's two reads, oldest first.
        QVERIFY(!all->isChecked());
        QCOMPARE(table->rowCount(), 2);
        QCOMPARE(column(table, 2), QStringList(2, QStringLiteral("SIM7A5F0001 (%1)").arg(kSimPort)));
        QCOMPARE(column(table, 4), (QStringList{"read", "read"}));
        QCOMPARE(column(table, 1), QStringList(2, Station::current().operatorName + QLatin1Char('@') + Station::current().host));
        QCOMPARE(source->text(), QStringLiteral("2 lines of adapter %1 from this station's record %2.").arg(kSimPort).arg(bench.recordPath()));

        all->click();
        QCOMPARE(table->rowCount(), 4);
        // The earlier lines of the other adapter come first, with their reasons.
        QCOMPARE(column(table, 2).first(), QStringLiteral("B7 (99)"));
        QCOMPARE(column(table, 5).first(), QStringLiteral("failed: no answer"));
        QCOMPARE(source->text(), QStringLiteral("4 lines of all adapters from this station's record %1.").arg(bench.recordPath()));

        // A click on a heading sorts by that column; a second one turns the order round.
        QHeaderView* header = table->horizontalHeader();
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionViewportPosition(4) + 5, 5));
        QCOMPARE(column(table, 4), (QStringList{"calibrate", "read", "read", "teach"}));
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionViewportPosition(4) + 5, 5));
        QCOMPARE(column(table, 4), (QStringList{"teach", "read", "read", "calibrate"}));
        // By time again: oldest first, whatever the text of the other columns.
        table->sortByColumn(0, Qt::AscendingOrder);
        QCOMPARE(column(table, 4), (QStringList{"teach", "calibrate", "read", "read"}));

        // The menu only opened a window beside the main window.
        QCOMPARE(controls(bench.form()), before);
        dialog->close();
        QTRY_VERIFY(!bench.form().findChild<QDialog*>(QStringLiteral("fmServiceRecord")));
        QCOMPARE(controls(bench.form()), before);
    }
};

QTEST_MAIN(TestRecordTable)
#include "test_recordtable.moc"
