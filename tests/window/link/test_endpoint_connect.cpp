// The main window connecting to a sensor played by the tarvo-sim process: the process sees the
// line sequence and the handshake in real time, with the waits between them.
#include <QComboBox>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

#include "core/link/EndpointBackend.h"
#include "support/Bench.h"

class TestEndpointConnect : public QObject {
    Q_OBJECT
private slots:
    void connectThroughTheEndpoint()
    {
        QProcess sim;
        sim.setProgram(qEnvironmentVariable("TARVO_BINARY_DIR") + QStringLiteral("/tarvo-sim"));
        sim.setArguments({QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--trace")});
        sim.start();
        QVERIFY(sim.waitForStarted(5000));
        QVERIFY(sim.waitForReadyRead(5000));
        const QString first = QString::fromLatin1(sim.readLine()).trimmed();
        const QRegularExpressionMatch m = QRegularExpression(QStringLiteral(":(\\d+)$")).match(first);
        QVERIFY2(m.hasMatch(), qPrintable(first));
        const uint16_t port = uint16_t(m.captured(1).toUInt());

        Bench bench({.withAdapter = false, .configurationMode = false, .show = false});
        setClock(nullptr); // the process keeps real time
        auto endpoint = std::make_shared<EndpointBackend>("127.0.0.1", port);
        setAdapterBackends({endpoint});
        bench.start();
        bench.form().bbSearchComClick();
        QCOMPARE(bench.w<QComboBox>("cbCom")->count(), 1);
        bench.form().bbConnectClick();
        QVERIFY(bench.log().contains(QStringLiteral("Connected with equipment!")));
        QVERIFY(bench.form().data().readSuccess); // the quiet read-all after the connect

        // What the process saw: "<ms> <event> <bytes>".
        QStringList events;
        QList<qint64> times;
        QElapsedTimer wait;
        wait.start();
        while (!events.contains(QStringLiteral("write 01 FE FF")) && wait.elapsed() < 5000) {
            if (!sim.canReadLine())
                sim.waitForReadyRead(200);
            while (sim.canReadLine()) {
                const QString line = QString::fromLatin1(sim.readLine()).trimmed();
                const int space = line.indexOf(QLatin1Char(' '));
                if (line.mid(space + 1).startsWith(QLatin1String("mode ")))
                    continue; // the sensor's own state, not what reached its adapter
                times << line.left(space).toLongLong();
                events << line.mid(space + 1);
            }
        }
        const QStringList expected = {"bitmode F7 20", "bitmode F3 20", "bitmode FB 20", "bitmode FF 20",
                                      "bitmode F7 20", "purge 03",      "write EE F9 E7", "write 01 FE FF"};
        QCOMPARE(events.mid(0, expected.size()), expected);
        // Real-time waits as the sensor sees them: lower bounds, since the machine may be slow but
        // never fast. The process stamps a message when it gets to read it, so a busy machine that
        // lets it read the first one late shortens the gap it sees by that much: allow a little.
        constexpr qint64 kSlack = 20;
        QVERIFY2(times[2] - times[1] >= 500 - kSlack, qPrintable(QString::number(times[2] - times[1])));
        QVERIFY2(times[4] - times[3] >= 250 - kSlack, qPrintable(QString::number(times[4] - times[3])));
        QVERIFY2(times[6] - times[5] >= 50 - kSlack, qPrintable(QString::number(times[6] - times[5])));

        bench.form().FormClose();
        setAdapterBackends({});
        sim.kill();
        sim.waitForFinished(3000);
    }
};

QTEST_MAIN(TestEndpointConnect)
#include "test_endpoint_connect.moc"
