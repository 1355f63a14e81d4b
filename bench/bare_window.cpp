// The yardstick of the start-up benchmark: a bare Qt Widgets window of the main window's size with
// one line of text, so that it pays, as every real window does, for finding and loading a font.
#include <QApplication>
#include <QLabel>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setFixedSize(977, 706);
    auto* text = new QLabel(QStringLiteral("A bare Qt window"), &window);
    text->move(16, 16);
    window.show();
    return app.exec();
}
