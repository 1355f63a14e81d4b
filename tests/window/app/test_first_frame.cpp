// Start-up work put off until the window's first frame: it runs once, after the first paint, and
// still runs when no frame comes.
#include <QtTest>
#include <QWidget>

#include "window/app/FirstFrame.h"

namespace {

class CountingWindow : public QWidget {
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override { ++paints; }
};

} // namespace

class TestFirstFrame : public QObject {
    Q_OBJECT

private slots:
    void runsOnceAfterTheFirstPaint()
    {
        CountingWindow window;
        window.resize(200, 100);
        int runs = 0, paintsBefore = -1;
        afterFirstFrame(&window, [&] {
            ++runs;
            paintsBefore = window.paints;
        });
        QCoreApplication::processEvents();
        QCOMPARE(runs, 0);  // nothing painted yet: the work waits

        window.show();
        QTRY_COMPARE(runs, 1);
        QVERIFY(paintsBefore >= 1);

        window.repaint();
        window.update();
        QCoreApplication::processEvents();
        QCOMPARE(runs, 1);
    }

    void runsWhenNoFrameComes()
    {
        QWidget window;  // never shown, as a window started minimised may not paint
        int runs = 0;
        afterFirstFrame(&window, [&] { ++runs; }, 0);
        QTRY_COMPARE(runs, 1);
        window.show();
        QCoreApplication::processEvents();
        QCOMPARE(runs, 1);
    }

    void goesWithItsWindow()
    {
        int runs = 0;
        {
            QWidget window;
            afterFirstFrame(&window, [&] { ++runs; }, 0);
        }
        QCoreApplication::processEvents();
        QCOMPARE(runs, 0);
    }
};

QTEST_MAIN(TestFirstFrame)
#include "test_first_frame.moc"
