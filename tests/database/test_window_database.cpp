// The window with a real PostgreSQL as the plant database: its lines delivered from a thread of
// their own, a frozen database never holding up a button or the closing window, and the service
// record's table reading every station's lines from the database.
#include <QCheckBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include "support/Bench.h"
#include "support/ContextMenu.h"
#include "support/PostgresServer.h"

class TestWindowDatabase : public QObject {
    Q_OBJECT

    std::unique_ptr<PostgresServer> server;

private slots:
    void initTestCase()
    {
        server = std::make_unique<PostgresServer>();
        QVERIFY2(server->error().isEmpty(), qPrintable(server->error()));
        qputenv("PGPASSFILE", QFile::encodeName(server->passFile()));
        qputenv("TARVO_RECORD_DATABASE", server->url(QLatin1String(PostgresServer::kStationA)).toUtf8());
    }
    // Each test's windows keep a record of their own on this one host: each starts the table anew,
    // or their first lines would take sequence numbers the table holds.
    void init()
    {
        QVERIFY(server->clearRecord());
    }
    void cleanupTestCase()
    {
        qunsetenv("TARVO_RECORD_DATABASE");
        server.reset();
    }

    void linesGoToTheDatabaseWithoutHoldingTheWindow()
    {
        Bench bench;
        bench.start();
        bench.selectAdapter();
        bench.w<QAbstractButton>("bbRead")->click();
        QTRY_COMPARE_WITH_TIMEOUT(server->rows(), 1, 10000);

        // Frozen, the database holds up no button; its line goes in once it answers again.
        server->freeze();
        QElapsedTimer took;
        took.start();
        bench.w<QAbstractButton>("bbRead")->click();
        QVERIFY2(took.elapsed() < 1000, qPrintable(QString::number(took.elapsed())));
        QTest::qWait(300);
        QCOMPARE(bench.recorded().size(), 2);
        server->thaw();
        QTRY_COMPARE_WITH_TIMEOUT(server->rows(), 2, 10000);
    }

    void aClosingWindowDoesNotWaitAndTheNextDeliversWhatWaits()
    {
        QTemporaryDir state;
        auto bench = std::make_unique<Bench>();
        qputenv("XDG_STATE_HOME", QFile::encodeName(state.path()));
        bench->start();
        bench->selectAdapter();
        server->freeze();
        bench->w<QAbstractButton>("bbRead")->click();
        QTest::qWait(300); // the worker is inside its pass now
        QElapsedTimer took;
        took.start();
        bench.reset();
        QVERIFY2(took.elapsed() < 1000, qPrintable(QString::number(took.elapsed())));
        server->thaw();
        QCOMPARE(server->rows(), 0);
        Bench next;
        qputenv("XDG_STATE_HOME", QFile::encodeName(state.path()));
        next.start();
        QTRY_COMPARE_WITH_TIMEOUT(server->rows(), 1, 10000);
    }

    void tableReadsEveryStationFromTheDatabase()
    {
        Bench bench;
        bench.start();
        bench.selectAdapter();
        bench.w<QAbstractButton>("bbRead")->click();
        QCOMPARE(server->deliverFromStationB(99, QString(), QStringLiteral("teach"), QStringLiteral("ok")), 1);
        QTRY_VERIFY_WITH_TIMEOUT(server->rows() >= 2, 10000);
        const int total = server->rows();

        QVERIFY(choose(bench, QStringLiteral("Memo1"), "miServiceRecord"));
        auto* dialog = bench.form().findChild<QDialog*>(QStringLiteral("fmServiceRecord"));
        QVERIFY(dialog);
        auto* table = dialog->findChild<QTableWidget*>(QStringLiteral("tblRecord"));
        auto* source = dialog->findChild<QLabel*>(QStringLiteral("lbRecordSource"));
        QTRY_VERIFY_WITH_TIMEOUT(source->text().contains(QStringLiteral("from all stations, in the plant database")), 10000);
        // The selected adapter's lines: those of the simulated sensor, whichever window wrote them.
        for (int r = 0; r < table->rowCount(); ++r)
            QVERIFY(table->item(r, 2)->text().startsWith(QStringLiteral("SIM7A5F0001")));
        QCOMPARE(table->rowCount(), total - 1);
        dialog->findChild<QCheckBox*>(QStringLiteral("cbRecordAll"))->click();
        QTRY_COMPARE_WITH_TIMEOUT(table->rowCount(), total, 10000);
        QStringList operators;
        for (int r = 0; r < table->rowCount(); ++r)
            operators << table->item(r, 1)->text();
        QVERIFY(operators.contains(QStringLiteral("bert@station-b")));

        // With the database down, the table shows this station's file and says why.
        QVERIFY(server->stop());
        dialog->findChild<QCheckBox*>(QStringLiteral("cbRecordAll"))->click();
        QTRY_VERIFY_WITH_TIMEOUT(source->text().contains(QStringLiteral("The plant database cannot be read")), 10000);
        QVERIFY(server->start());
        QVERIFY(source->text().contains(QStringLiteral("from this station's record")));
    }
};

QTEST_MAIN(TestWindowDatabase)
#include "test_window_database.moc"
