#include "window/app/FirstFrame.h"

#include <QEvent>
#include <QTimer>

namespace {

// Watches the window for its first paint; the work runs from the event loop once the paint and
// its flush to the screen are over.
class FirstFrameWatch : public QObject {
public:
    FirstFrameWatch(QWidget* window, std::function<void()> work, int latestMs)
        : QObject(window), window_(window), work_(std::move(work))
    {
        window->installEventFilter(this);
        QTimer::singleShot(latestMs, this, [this] { run(); });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (watched == window_ && e->type() == QEvent::Paint && !queued_) {
            queued_ = true;
            QMetaObject::invokeMethod(this, [this] { run(); }, Qt::QueuedConnection);
        }
        return false;
    }

private:
    void run()
    {
        if (done_)
            return;
        done_ = true;
        window_->removeEventFilter(this);
        work_();
        deleteLater();
    }

    QWidget* window_;  // the parent: the watch goes with it
    std::function<void()> work_;
    bool queued_ = false;
    bool done_ = false;
};

} // namespace

void afterFirstFrame(QWidget* window, std::function<void()> work, int latestMs)
{
    new FirstFrameWatch(window, std::move(work), latestMs);
}
