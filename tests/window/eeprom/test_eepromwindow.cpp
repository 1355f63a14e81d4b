// The EEPROM window: single-byte writes and reads, range reads and the 256-byte dump.
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QtTest>

#include "window/eeprom/Unit2.h"
#include "window/params/UpDown.h"
#include "support/Bench.h"

namespace {

// Asked before every single-byte write, whether or not warning mode is on.
const QString kQuestion = QStringLiteral("ATTENTION:\nIs the EEPROM at the indicated address to be overwritten?\n");

// Finds a child of the EEPROM window, Form2, by object name; findChild yields null when no child
// matches, so a wrong name fails where the result is used.
template <typename T = QWidget>
T* w2(Bench& bench, const char* name)
{
    return bench.form().Form2->findChild<T*>(QLatin1String(name));
}

// Clicks the real button so that its signal connection is tested too.
void press(Bench& bench, const char* button) { w2<QPushButton>(bench, button)->click(); }

// Sets the range through the spin controls, from first; a from above to yields no reads.
void setRange(Bench& bench, int from, int to)
{
    w2<UpDown>(bench, "udAdrStart")->setPosition(from);
    w2<UpDown>(bench, "udAdrEnd")->setPosition(to);
}

// The expected log line for one read byte: address 20 with value 60 gives "Adr:20 -> 0x3C (60)".
QString line(int address, int value)
{
    return QString::asprintf("Adr:%d -> 0x%02X (%d)", address, value, value);
}

} // namespace

class TestEepromWindow : public QObject {
    Q_OBJECT
private slots:
    void captionsStayGerman()
    {
        Bench bench;
        bench.start();
        // The main window's button is checked alongside to show that the EEPROM window keeps its
        // own captions.
        QCOMPARE(bench.w<QPushButton>("bbLoad")->text(), QStringLiteral("Load")); // the main window is English
        QCOMPARE(bench.form().Form2->windowTitle(), QStringLiteral("EEprom"));
        QCOMPARE(w2<QGroupBox>(bench, "gbWrite")->title(), QStringLiteral("WriteEEprom"));
        QCOMPARE(w2<QGroupBox>(bench, "GroupBox1")->title(), QStringLiteral("ReadEEprom"));
        const QStringList labels = {w2<QLabel>(bench, "Label1")->text(), w2<QLabel>(bench, "Label2")->text(),
                                    w2<QLabel>(bench, "Label3")->text(), w2<QLabel>(bench, "Label4")->text()};
        QCOMPARE(labels, (QStringList{"Adress", "Data", "from", "to"}));
        const QStringList buttons = {w2<QPushButton>(bench, "bWrite")->text(), w2<QPushButton>(bench, "bRead")->text(),
                                     w2<QPushButton>(bench, "bReadAll")->text()};
        QCOMPARE(buttons, (QStringList{"Write", "Read", "Read All"}));
    }

    void writeStoresTheByteAfterAsking_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("address");
        QTest::addColumn<bool>("warningMode");
        QTest::newRow("200 to 12") << 200 << 12 << true;
        QTest::newRow("100 to 200") << 100 << 200 << true;
        // 248 is the highest address a write uses, as the clamping of typed addresses below also
        // shows.
        QTest::newRow("highest address") << 255 << 248 << true;
        // The question is asked even with warning mode off.
        QTest::newRow("asked without Warning mode") << 1 << 0 << false;
    }
    void writeStoresTheByteAfterAsking()
    {
        QFETCH(int, value);
        QFETCH(int, address);
        QFETCH(bool, warningMode);
        Bench bench;
        // Written before start so the window reads the Warning setting at start-up; the comparison
        // after start confirms it was picked up.
        QSettings(QSettings::NativeFormat, QSettings::UserScope, "Velmar", "Tarvo").setValue("Warning", warningMode ? 1 : 0);
        bench.start();
        bench.selectAdapter();
        QCOMPARE(bench.form().modes().warning, warningMode);
        w2<UpDown>(bench, "udData")->setPosition(value);
        w2<UpDown>(bench, "udAdress")->setPosition(address);
        bench.form().clearLog();
        bench.services.answerNext(true);
        press(bench, "bWrite");
        QCOMPARE(bench.services.questions, QStringList{kQuestion});
        QCOMPARE(int(bench.sensor->eeprom(address)), value);
        // A successful write logs nothing.
        QCOMPARE(bench.log(), QStringList());
        QVERIFY(w2(bench, "bWrite")->isEnabled());
        // Every queued answer was consumed, so exactly one question came.
        QVERIFY(bench.services.allAnswered());
    }

    void answeringNoSendsNothing()
    {
        Bench bench;
        bench.start();
        bench.selectAdapter();
        bench.services.answerNext(false);
        press(bench, "bWrite");
        QCOMPARE(bench.services.questions.size(), 1);
        // The question comes before the adapter is opened, so declining leaves the adapter closed
        // and the wire empty.
        QVERIFY(bench.backend->wire().empty()); // the adapter was not even opened
        QVERIFY(!bench.backend->isOpen());
    }

    void readShowsTheByte_data()
    {
        QTest::addColumn<int>("address");
        QTest::newRow("0") << 0;
        QTest::newRow("10") << 10;
        QTest::newRow("255") << 255;
    }
    void readShowsTheByte()
    {
        QFETCH(int, address);
        Bench bench;
        // 0xC9 is 201, the decimal value in the expected line.
        bench.sensor->setEeprom(address, 0xC9); // a value no other address holds
        bench.start();
        bench.selectAdapter();
        setRange(bench, address, address);
        bench.form().log(QStringLiteral("alt"));
        press(bench, "bRead");
        QCOMPARE(bench.log(), QStringList{line(address, 201)});
        QVERIFY(w2(bench, "bRead")->isEnabled());
    }

    void rangeReadsEachAddressAndLeavesOutBadAnswers()
    {
        Bench bench;
        // Addresses 20 to 24 hold three times their address, which gives 60 to 72.
        for (int a = 20; a <= 24; ++a)
            bench.sensor->setEeprom(a, uint8_t(a * 3));
        bench.sensor->setEepromReadAnswer(21, {7, 8}); // unequal
        bench.sensor->setEepromReadAnswer(23, {9});    // one byte only
        bench.start();
        bench.selectAdapter();
        setRange(bench, 20, 24);
        press(bench, "bRead");
        // All five addresses are requested even though two of the answers are bad.
        QCOMPARE(bench.writes().size(), 5);
        // Address 21 answers unequal bytes and 23 a single byte, so only 20, 22 and 24 are logged.
        QCOMPARE(bench.log(), (QStringList{line(20, 60), line(22, 66), line(24, 72)}));
    }

    void rangeWithoutAnyAnswerLogsNothing()
    {
        Bench bench;
        // Every address answers unequal bytes, so four requests go out for 0 to 3 and nothing is
        // logged; the old line "alt" is gone too, so the read clears the log first.
        bench.sensor->setFault(sim::Fault::UnequalEepromAnswer);
        bench.start();
        bench.selectAdapter();
        setRange(bench, 0, 3);
        bench.form().log(QStringLiteral("alt"));
        press(bench, "bRead");
        QCOMPARE(bench.writes().size(), 4);
        QCOMPARE(bench.log(), QStringList());
    }

    void fromAboveToReadsNothingButClearsTheLog()
    {
        Bench bench;
        bench.start();
        bench.selectAdapter();
        // From 5 to 3 sends nothing but still clears the log.
        setRange(bench, 5, 3);
        bench.form().log(QStringLiteral("alt"));
        press(bench, "bRead");
        QVERIFY(bench.writes().isEmpty());
        QCOMPARE(bench.log(), QStringList());
        QVERIFY(w2(bench, "bRead")->isEnabled());
    }

    void fromArrowCopiesIntoTo()
    {
        Bench bench;
        bench.start();
        auto* from = w2<UpDown>(bench, "udAdrStart");
        auto* to = w2<UpDown>(bench, "udAdrEnd");
        to->setPosition(40);
        // Seven steps up from 0 move from to 7, and the to control, though set to 40, follows it,
        // with its edit showing 7.
        for (int i = 0; i < 7; ++i)
            from->stepUp();
        QCOMPARE(to->position(), 7);
        QCOMPARE(w2<QLineEdit>(bench, "edAdrEnd")->text(), QStringLiteral("7"));
        // Stepping to up to 8 and then from down to 6 pulls to along to 6, so arrow steps on from
        // overwrite to in both directions.
        to->stepUp();
        from->stepDown();
        QCOMPARE(to->position(), 6);
    }

    void dumpListsAll256Bytes()
    {
        Bench bench;
        for (int a = 0; a < 256; ++a)
            bench.sensor->setEeprom(a, uint8_t(255 - a));
        bench.start();
        bench.selectAdapter();
        bench.form().log(QStringLiteral("alt"));
        press(bench, "bReadAll");
        const QStringList log = bench.log();
        // The dump replaces the old line with exactly 256 lines, one per address in rising order.
        QCOMPARE(log.size(), 256);
        for (int a = 0; a < 256; ++a)
            QCOMPARE(log[a], line(a, 255 - a));
        QVERIFY(w2(bench, "bReadAll")->isEnabled());
    }

    void shortDumpShowsOnlyTheFailure()
    {
        Bench bench;
        // The dump answer comes up short, so only the separator and the no-answer line appear,
        // with no partial byte lines.
        bench.sensor->setFault(sim::Fault::ShortDump);
        bench.start();
        bench.selectAdapter();
        press(bench, "bReadAll");
        QCOMPARE(bench.log(), (QStringList{QString(71, QLatin1Char('-')), "No or wrong answer of the device!!!"}));
        QVERIFY(w2(bench, "bReadAll")->isEnabled());
    }

    void withoutAdapterNothingIsSent()
    {
        Bench bench({.withAdapter = false, .configurationMode = true, .show = false});
        bench.start();
        bench.form().clearLog();
        bench.form().log(QStringLiteral("alt"));
        bench.services.answerNext(true);
        press(bench, "bWrite");
        press(bench, "bRead");
        // Without an adapter, write and read leave the log as it was.
        QCOMPARE(bench.log(), QStringList{"alt"});
        press(bench, "bReadAll");
        QCOMPARE(bench.log(), QStringList()); // the dump clears the log first
        QVERIFY(bench.backend->writes().empty());
        for (const char* b : {"bWrite", "bRead", "bReadAll"})
            QVERIFY2(w2(bench, b)->isEnabled(), b);
        // The write still asked its question and used up the queued answer.
        QVERIFY(bench.services.allAnswered());
    }

    void typedValuesNeverLeaveTheRanges_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("request");
        // Positions before typing: address 12, value 200.
        QTest::newRow("address too high") << "300" << "1" << QStringLiteral("01 F8 F9");
        // Negative entries clamp to 0 for both address and value.
        QTest::newRow("negative") << "-5" << "-1" << QStringLiteral("00 00 00");
        // 256 clamps to the highest value, 255 (FF), while address 7 is taken as typed.
        QTest::newRow("value too high") << "7" << "256" << QStringLiteral("FF 07 06");
        // Text that is not a decimal number leaves the previous positions, value 200 (C8) at
        // address 12 (0C).
        QTest::newRow("not numbers") << "abc" << "0x20" << QStringLiteral("C8 0C D4");
        // A number too large to parse and exponent notation are treated the same way, keeping 200
        // and 12.
        QTest::newRow("huge") << "99999999999999999999" << "1e3" << QStringLiteral("C8 0C D4");
        // Surrounding blanks are accepted, so 17 becomes 0x11, while an empty value keeps 200.
        QTest::newRow("blanks") << " 17 " << "" << QStringLiteral("C8 11 D9");
    }
    void typedValuesNeverLeaveTheRanges()
    {
        QFETCH(QString, address);
        QFETCH(QString, value);
        QFETCH(QString, request);
        Bench bench;
        bench.start();
        bench.selectAdapter();
        w2<UpDown>(bench, "udAdress")->setPosition(12);
        w2<UpDown>(bench, "udData")->setPosition(200);
        w2<QLineEdit>(bench, "edAdress")->setText(address);
        w2<QLineEdit>(bench, "edData")->setText(value);
        bench.services.answerNext(true);
        press(bench, "bWrite");
        QCOMPARE(bench.writes(), QStringList{request});
        // The edits show what was used.
        const QStringList parts = request.split(QLatin1Char(' '));
        // Each edit is rewritten with the number actually sent, converted back from hex.
        QCOMPARE(w2<QLineEdit>(bench, "edAdress")->text(), QString::number(parts[1].toInt(nullptr, 16)));
        QCOMPARE(w2<QLineEdit>(bench, "edData")->text(), QString::number(parts[0].toInt(nullptr, 16)));
    }

    void typedRangeIsClamped()
    {
        Bench bench;
        bench.start();
        bench.selectAdapter();
        w2<QLineEdit>(bench, "edAdrStart")->setText(QStringLiteral("253"));
        w2<QLineEdit>(bench, "edAdrEnd")->setText(QStringLiteral("1000"));
        // From 253 to 1000, the end is clamped to 255, so exactly three reads go out, for FD, FE
        // and FF, and the end control shows 255.
        press(bench, "bRead");
        QCOMPARE(bench.writes(), (QStringList{"FD FB F8", "FE FB F9", "FF FB FA"}));
        QCOMPARE(w2<UpDown>(bench, "udAdrEnd")->position(), 255);
    }
};

QTEST_MAIN(TestEepromWindow)
#include "test_eepromwindow.moc"
