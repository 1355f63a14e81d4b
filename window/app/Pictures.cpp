#include "window/app/Pictures.h"

#include <QApplication>
#include <QFile>
#include <QIconEngine>
#include <QPainter>
#include <QPixmapCache>
#include <QStyle>
#include <QStyleOption>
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

// Draws a picture at the size and in the mode it is asked for, when first asked: a button costs
// one small drawing when it is first painted, not one for every size at start.
class PictureEngine : public QIconEngine {
public:
    explicit PictureEngine(QString path) : path_(std::move(path)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        painter->drawPixmap(rect, pixmap(rect.size(), mode, state));
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override
    {
        const QString key = QStringLiteral("tarvo:%1:%2x%3:%4").arg(path_).arg(size.width()).arg(size.height()).arg(int(mode));
        QPixmap cached;
        if (QPixmapCache::find(key, &cached))
            return cached;
        QPixmap drawn = render(path_, size);
        if (mode != QIcon::Normal && !drawn.isNull()) {
            // Greyed as the style greys any icon of a disabled control.
            QStyleOption option;
            option.palette = QApplication::palette();
            drawn = QApplication::style()->generatedIconPixmap(mode, drawn, &option);
        }
        QPixmapCache::insert(key, drawn);
        return drawn;
    }

    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return pixmap(size, mode, state).size();
    }

    QIconEngine* clone() const override { return new PictureEngine(path_); }
    QString key() const override { return QStringLiteral("tarvo-picture"); }

private:
    QString path_;
};

QIcon icon(const QString& path)
{
    return QIcon(new PictureEngine(path));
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
