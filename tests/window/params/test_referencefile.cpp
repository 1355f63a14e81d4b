// Reference files through the Store and Load buttons of the reference group.
#include <QFile>
#include <QLabel>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include "window/chart/SignalChart.h"
#include "core/params/IniFile.h"
#include "window/params/UpDown.h"
#include "support/Bench.h"

namespace {

// The exact log line the form writes when it refuses a reference file; the rejection test compares
// the whole log against it, so its wording must match the form's text character for character.
const QString kRejected = QStringLiteral("Reference values NOT compatibly!");

// Reference mode on, a read of the sensor (pulse 5, pause 5 unless changed) done.
void startInReferenceMode(Bench& bench, int pause = 5)
{
    // Stored in the user-scope native settings before bench.start(), so the value is already in
    // place when the window starts.
    QSettings(QSettings::NativeFormat, QSettings::UserScope, "Velmar", "Tarvo").setValue("Referenz", 1);
    // EEPROM cell 1 of the simulated sensor takes the pause; the tests tie pause 5 to a curve
    // ending at index 35 and pause 6 to one ending at 38.
    bench.sensor->setEeprom(1, uint8_t(pause));
    bench.start();
    bench.selectAdapter();
    // QVERIFY inside a void helper returns only from the helper on failure, so the calling test
    // goes on and fails later on its own checks.
    QVERIFY(bench.form().bbReadClick());
}

// The path is queued before the click because the click opens the file dialog, which takes the
// next queued answer.
void store(Bench& bench, const QString& path)
{
    bench.services.fileNext(path);
    bench.form().bbStoreReferenzClick();
}

void load(Bench& bench, const QString& path)
{
    bench.services.fileNext(path);
    bench.form().bbLoadReferenzClick();
}

// Write result is not checked here; an open failure returns from the helper and leaves no file,
// which the later load then reports.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Series 6 of Chart1 is where the reference curve is drawn; a count of 0 means the reference is
// currently left out of the chart.
int referencePoints(Bench& bench) { return bench.w<SignalChart>("Chart1")->pointCount(6); }

} // namespace

class TestReferenceFile : public QObject {
    Q_OBJECT
private slots:
    // After a read at pulse 5 and pause 5 the stored curve ends at index 35, so Store writes one
    // [Referenz] section with Index, FrequenzOn and then samples Referenz0 to Referenz35 in that
    // order.
    void storeWritesIndexPulseAndSamples()
    {
        QTemporaryDir dir;
        Bench bench;
        startInReferenceMode(bench);
        QCOMPARE(bench.form().data().storedLast, 35);
        QVERIFY(bench.widget("bbStoreReferenz")->isEnabled());
        // Cleared so that the store's own message is the only log line compared.
        bench.form().clearLog();
        store(bench, dir.filePath("a.ref"));
        QCOMPARE(bench.log(), QStringList{"Reference values were stored."});
        // The services record the spec of each dialog opened; back() is the one Store just used.
        QCOMPARE(bench.services.dialogs.back().defaultSuffix, QStringLiteral("ref"));
        QCOMPARE(bench.services.dialogs.back().filter, QStringLiteral("Settings (*.ref)"));

        QFile f(dir.filePath("a.ref"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        // SkipEmptyParts drops the empty piece after the final newline, so the count is 1 section
        // line + 2 keys + 36 samples = 39.
        const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 1 + 2 + 36);
        QCOMPARE(lines.mid(0, 3), (QStringList{"[Referenz]", "Index=35", "FrequenzOn=5"}));
        // Index is inclusive: 0 to 35 is 36 samples, each written as its integer value.
        for (int i = 0; i <= 35; ++i)
            QCOMPARE(lines[3 + i], QStringLiteral("Referenz%1=%2").arg(i).arg(int(bench.form().data().storedCurve[size_t(i)])));
    }

    // Only the pulse setting changes between the two stores, so FrequenzOn differs (5, then 6)
    // while Index and every sample stay the same.
    void storeAgainWithAnotherPulseSetting()
    {
        QTemporaryDir dir;
        Bench bench;
        startInReferenceMode(bench);
        store(bench, dir.filePath("a.ref"));
        bench.w<UpDown>("udFrequenzOn")->setPosition(6);
        store(bench, dir.filePath("b.ref"));
        IniFile a, b;
        QVERIFY(a.load(dir.filePath("a.ref")));
        QVERIFY(b.load(dir.filePath("b.ref")));
        QCOMPARE(a.readInteger("Referenz", "FrequenzOn", -1), 5);
        QCOMPARE(b.readInteger("Referenz", "FrequenzOn", -1), 6);
        QCOMPARE(b.readInteger("Referenz", "Index", -1), 35);
        for (int i = 0; i <= 35; ++i) {
            const QString key = QStringLiteral("Referenz%1").arg(i);
            // Different defaults, -1 and -2, so a key missing from both files fails the compare
            // instead of matching by default.
            QCOMPARE(b.readInteger("Referenz", key, -1), a.readInteger("Referenz", key, -2));
        }
    }

    // Each storedLast here is one for which Store must write no file: 0 before any curve, 255 past
    // the ends of the arrays, and a negative value.
    void nothingStoredWritesNoFile_data()
    {
        QTest::addColumn<int>("storedLast");
        QTest::newRow("no curve yet") << 0;
        QTest::newRow("beyond the arrays") << 255;
        QTest::newRow("negative") << -1;
    }
    void nothingStoredWritesNoFile()
    {
        QFETCH(int, storedLast);
        QTemporaryDir dir;
        Bench bench;
        // No read is done, so the only curve state is the storedLast forced on the next line.
        bench.start();
        bench.form().data().storedLast = storedLast;
        bench.form().clearLog();
        store(bench, dir.filePath("a.ref"));
        QVERIFY(!QFile::exists(dir.filePath("a.ref")));
        QCOMPARE(bench.log(), QStringList());
        QVERIFY(bench.services.errors.isEmpty());
        // The queued path must still have been taken, so the dialog opens even though nothing is
        // then written.
        QVERIFY(bench.services.allAnswered());
    }

    // Stores a curve, reads a different curve with the same sample count, then loads the file back
    // and checks it becomes the reference and is drawn.
    void compatibleFileBecomesTheReferenceCurve()
    {
        QTemporaryDir dir;
        Bench bench;
        startInReferenceMode(bench);
        store(bench, dir.filePath("gut.ref"));
        // A copy, not a reference, so the later comparison uses the curve as it was when stored,
        // whatever the next read does to storedCurve.
        const auto stored = bench.form().data().storedCurve;
        bench.sensor->setForkCovered(true);
        QVERIFY(bench.form().bbReadClick()); // another curve, same sample count
        // Before loading nothing is drawn as reference, so the 35 points checked below come from
        // the load.
        QCOMPARE(referencePoints(bench), 0);
        bench.form().clearLog();
        load(bench, dir.filePath("gut.ref"));
        QCOMPARE(bench.log(), QStringList{"Reference values were read in."});
        // The label shows only the file name, not the temporary folder.
        QCOMPARE(bench.w<QLabel>("lblRefDatei")->text(), QStringLiteral("gut.ref"));
        QCOMPARE(bench.form().data().refLast, 35);
        QCOMPARE(bench.form().data().refFrequencyOn, 5);
        // Only entries 0 to Index are compared; the rest of refCurve is not part of the file.
        QVERIFY(std::equal(stored.begin(), stored.begin() + 36, bench.form().data().refCurve.begin()));
        QCOMPARE(referencePoints(bench), 35); // redrawn with the reference
        QCOMPARE(bench.w<SignalChart>("Chart1")->point(6, 3).y(), double(stored[3]));
        QVERIFY(bench.services.beeps.empty());
    }

    // Hand-written file: 300 keeps its low byte (300 & 0xFF = 44), -1 becomes 255, 0x10 is read as
    // hexadecimal 16, and Referenz2 and Referenz35, absent, load as 0.
    void samplesKeepTheirLowBitsAndMissingOnesAreZero()
    {
        QTemporaryDir dir;
        QByteArray text = "[Referenz]\nIndex=35\nFrequenzOn=5\nReferenz0=300\nReferenz1=-1\nReferenz3=0x10\n";
        writeFile(dir.filePath("h.ref"), text);
        Bench bench;
        startInReferenceMode(bench);
        // Prefilled with 9 so that zeroed entries and untouched ones can be told apart.
        bench.form().data().refCurve.fill(9);
        load(bench, dir.filePath("h.ref"));
        const auto& r = bench.form().data().refCurve;
        QCOMPARE(int(r[0]), 44);
        QCOMPARE(int(r[1]), 255);
        QCOMPARE(int(r[2]), 0);
        QCOMPARE(int(r[3]), 16);
        QCOMPARE(int(r[35]), 0);
        // Index is 35, so entry 36 is never written by the load and keeps the prefill.
        QCOMPARE(int(r[36]), 9); // beyond Index: untouched
    }

    // Every row must be refused; the file must agree with the current pulse control and with the
    // length of the current curve, and Index must be usable.
    void incompatibleFileIsRejected_data()
    {
        QTest::addColumn<QByteArray>("file");
        // Pause 6 gives a curve ending at 38, which no longer matches the file's Index 35.
        QTest::addColumn<int>("pause");       // of the sensor when read
        QTest::addColumn<int>("pulseControl"); // udFrequenzOn at loading, -1: as read
        QTest::addColumn<int>("curveLast");    // forced, -1: as read
        // The value refFrequencyOn must hold after the refusal; it comes from the file, and is 0
        // when the file has no FrequenzOn.
        QTest::addColumn<int>("fileFrequencyOn");
        const QByteArray good = "[Referenz]\nIndex=35\nFrequenzOn=5\nReferenz0=1\nReferenz35=2\n";
        QTest::newRow("other pause") << good << 6 << -1 << -1 << 5;
        QTest::newRow("pulse changed") << good << 5 << 6 << -1 << 5;
        QTest::newRow("pulse in file differs") << QByteArray("[Referenz]\nIndex=35\nFrequenzOn=4\n") << 5 << -1 << -1 << 4;
        // curveLast is forced to match Index here, so these rows are refused for Index itself: 0,
        // missing (read as 0), 255 and negative.
        QTest::newRow("index 0") << QByteArray("[Referenz]\nIndex=0\nFrequenzOn=5\n") << 5 << -1 << 0 << 5;
        QTest::newRow("index missing") << QByteArray("[Referenz]\nFrequenzOn=5\nReferenz0=3\n") << 5 << -1 << 0 << 5;
        QTest::newRow("index 255") << QByteArray("[Referenz]\nIndex=255\nFrequenzOn=5\nReferenz255=7\n") << 5 << -1
                                   << 255 << 5;
        QTest::newRow("index negative") << QByteArray("[Referenz]\nIndex=-1\nFrequenzOn=5\n") << 5 << -1 << -1 << 5;
        QTest::newRow("not a reference file") << QByteArray("\x01\x02garbage\xff") << 5 << -1 << -1 << 0;
    }
    // A refusal clears the log down to kRejected, beeps once, sets refLast to 0 so no reference is
    // drawn, and leaves refCurve's samples as they were.
    void incompatibleFileIsRejected()
    {
        QFETCH(QByteArray, file);
        QFETCH(int, pause);
        QFETCH(int, pulseControl);
        QFETCH(int, curveLast);
        QFETCH(int, fileFrequencyOn);
        QTemporaryDir dir;
        writeFile(dir.filePath("alt.ref"), file);
        Bench bench;
        startInReferenceMode(bench, pause);
        // Set beforehand so the reset to 0 shows that the refusal cleared it.
        bench.form().data().refLast = 35;
        bench.form().data().refCurve.fill(77);
        if (pulseControl >= 0)
            bench.w<UpDown>("udFrequenzOn")->setPosition(pulseControl);
        if (curveLast >= 0)
            bench.form().data().curveLast = curveLast;
        // An earlier line; expecting only kRejected afterwards shows the log is cleared before the
        // message.
        bench.form().log(QStringLiteral("alte Zeile"));
        load(bench, dir.filePath("alt.ref"));
        QCOMPARE(bench.log(), QStringList{kRejected});
        QCOMPARE(bench.services.beeps, std::vector<unsigned>{0x30});
        QCOMPARE(bench.form().data().refLast, 0);
        // refFrequencyOn takes the file's FrequenzOn even though the file is refused.
        QCOMPARE(bench.form().data().refFrequencyOn, fileFrequencyOn);
        QCOMPARE(bench.w<QLabel>("lblRefDatei")->text(), QStringLiteral("alt.ref"));
        QVERIFY(std::all_of(bench.form().data().refCurve.begin(), bench.form().data().refCurve.end(),
                            [](uint8_t v) { return v == 77; }));
    }

    // The reference is checked again at every redraw: it is drawn only while the pulse control and
    // the current curve length still match it.
    void referenceCurveDrawnOnlyWhileItFits()
    {
        QTemporaryDir dir;
        Bench bench;
        startInReferenceMode(bench);
        store(bench, dir.filePath("r.ref"));
        load(bench, dir.filePath("r.ref"));
        QCOMPARE(referencePoints(bench), 35);

        // Another pulse setting in the control: the next redraw leaves the reference out.
        bench.w<UpDown>("udFrequenzOn")->setPosition(6);
        // The pulse change alone does not redraw; a redraw must be triggered before the chart
        // drops the reference.
        bench.form().tbLevelChange(); // a redraw from the level labels
        QCOMPARE(referencePoints(bench), 0);

        // A read with another sample count: left out as well.
        bench.sensor->setEeprom(1, 6);
        QVERIFY(bench.form().bbReadClick());
        QCOMPARE(bench.form().data().curveLast, 38);
        QCOMPARE(referencePoints(bench), 0);

        // Back to the curve it was taken from: drawn again.
        bench.sensor->setEeprom(1, 5);
        QVERIFY(bench.form().bbReadClick());
        QCOMPARE(referencePoints(bench), 35);
    }

    // A folder named like a reference file cannot be read, so exactly one error naming it is
    // reported.
    void unreadableFileIsReported()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir("ordner.ref"));
        Bench bench;
        startInReferenceMode(bench);
        bench.form().data().refLast = 35;
        load(bench, dir.filePath("ordner.ref"));
        QCOMPARE(bench.services.errors.size(), 1);
        QVERIFY(bench.services.errors[0].contains(QLatin1String("ordner.ref")));
        // The label already shows the chosen name even though reading failed.
        QCOMPARE(bench.w<QLabel>("lblRefDatei")->text(), QStringLiteral("ordner.ref"));
        // Unlike a refused file, a read failure leaves refLast as it was.
        QCOMPARE(bench.form().data().refLast, 35);
    }
};

QTEST_MAIN(TestReferenceFile)
#include "test_referencefile.moc"
