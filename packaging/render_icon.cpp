// Renders the program's SVG icon as PNG pictures for the hicolor icon theme:
//   render_icon ICON.svg OUTDIR SIZE...
// writes OUTDIR/<SIZE>x<SIZE>/apps/<name of ICON>.png for every size.
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>

int main(int argc, char** argv)
{
    // Exit code 2 means a usage error or a bad size, and 1 means the SVG could not be read or a
    // picture could not be written.
    if (argc < 4) {
        std::fputs("usage: render_icon ICON.svg OUTDIR SIZE...\n", stderr);
        return 2;
    }
    const QString svg = QString::fromLocal8Bit(argv[1]);
    QSvgRenderer renderer(svg);
    if (!renderer.isValid()) {
        std::fprintf(stderr, "render_icon: cannot read %s\n", argv[1]);
        return 1;
    }
    // completeBaseName keeps everything before the last dot, so icon.v2.svg becomes icon.v2.png.
    const QString name = QFileInfo(svg).completeBaseName() + QStringLiteral(".png");
    for (int i = 3; i < argc; ++i) {
        bool ok = false;
        const int size = QString::fromLocal8Bit(argv[i]).toInt(&ok);
        // Sizes from 1 to 1024 are accepted; a bad size stops the run, and pictures for earlier
        // sizes stay written.
        if (!ok || size < 1 || size > 1024) {
            std::fprintf(stderr, "render_icon: bad size %s\n", argv[i]);
            return 2;
        }
        QImage picture(size, size, QImage::Format_ARGB32_Premultiplied);
        // The transparent fill keeps the parts that the SVG does not paint transparent in the PNG.
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter, QRectF(0, 0, size, size));
        painter.end();
        // Both %2 take the size, so 48 gives OUTDIR/48x48/apps.
        const QString dir = QStringLiteral("%1/%2x%2/apps").arg(QString::fromLocal8Bit(argv[2])).arg(size);
        if (!QDir().mkpath(dir) || !picture.save(dir + QLatin1Char('/') + name, "PNG")) {
            std::fprintf(stderr, "render_icon: cannot write %s\n", qPrintable(dir + QLatin1Char('/') + name));
            return 1;
        }
    }
    return 0;
}
