// The drawings the windows show: fork picture, glyphs, icon.
#include <QtTest>

#include "window/app/Pictures.h"

// Each test calls a free function from Pictures.h: the fork picture at several sizes, the named
// button glyphs, and the application icon.
class TestPictures : public QObject {
    Q_OBJECT

private slots:
    void forkFitsItsPlace_data();
    void forkFitsItsPlace();
    void everyButtonHasAGlyph();
    void unknownGlyphIsEmpty();
};

void TestPictures::forkFitsItsPlace_data()
{
    QTest::addColumn<QSize>("place");
    // The wide and tall places make the picture fit by height and by width in turn, and the small
    // place checks that a tiny size still gives a picture.
    QTest::newRow("wide") << QSize(400, 100);
    QTest::newRow("tall") << QSize(100, 400);
    QTest::newRow("small") << QSize(24, 20);
}

void TestPictures::forkFitsItsPlace()
{
    QFETCH(QSize, place);
    const QPixmap fork = forkPicture(place);
    QVERIFY(!fork.isNull());
    QVERIFY(fork.width() <= place.width() && fork.height() <= place.height());
    // Scaled to fit, proportions kept: it touches the place on one side.
    QVERIFY(fork.width() == place.width() || fork.height() == place.height());
    // Something was drawn, not an empty frame.
    const QImage image = fork.toImage();
    // Two samples are taken, near the bottom centre and halfway down the left quarter, and either
    // one being opaque counts as drawn.
    QVERIFY(image.pixelColor(image.width() / 2, image.height() - 2).alpha() > 0 ||
            image.pixelColor(image.width() / 4, image.height() / 2).alpha() > 0);
    // An empty size gives a null pixmap rather than a drawing.
    QVERIFY(forkPicture(QSize()).isNull());
}

void TestPictures::everyButtonHasAGlyph()
{
    // Each name must give a non-null icon that can also be rendered at 22×22.
    for (const char* name : {"read", "send", "load", "save", "search", "connect", "disconnect",
                             "update", "live", "version", "info", "calibrate"}) {
        const QIcon icon = glyph(name);
        QVERIFY2(!icon.isNull(), name);
        QVERIFY2(!icon.pixmap(22, 22).isNull(), name);
    }
    QVERIFY(!applicationIcon().isNull());
}

void TestPictures::unknownGlyphIsEmpty()
{
    // An unknown name gives a null icon, not a fallback drawing.
    QVERIFY(glyph("nonsense").isNull());
}

QTEST_MAIN(TestPictures)
#include "test_pictures.moc"
