#include "window/app/Pictures.h"

#include <QFile>
#include <QPainter>
#include <QSvgRenderer>

// Resource initialisers live in the global namespace; the library is static, so they run on demand.
static void initPictures()
{
    Q_INIT_RESOURCE(pictures);
}

namespace {

QString picturePath(const char* name)
{
    initPictures();
    return QStringLiteral(":/pictures/%1.svg").arg(QLatin1String(name));
}

QPixmap render(const QString& path, QSize size)
{
    QSvgRenderer svg(path);
    if (!svg.isValid() || size.isEmpty())
        return {};
    const QSize fitted = svg.defaultSize().scaled(size, Qt::KeepAspectRatio);
    QPixmap pixmap(fitted);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    svg.render(&painter);
    return pixmap;
}

QIcon icon(const QString& path)
{
    QIcon result;
    for (int side : {16, 22, 24, 32, 48, 64})
        result.addPixmap(render(path, QSize(side, side)));
    return result;
}

} // namespace

QPixmap forkPicture(QSize size)
{
    return render(picturePath("fork"), size);
}

QIcon glyph(const char* name)
{
    const QString path = picturePath(name);
    return QFile::exists(path) ? icon(path) : QIcon();
}

QIcon applicationIcon()
{
    return icon(picturePath("tarvo"));
}
