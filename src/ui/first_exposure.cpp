/*
 * Runs a callback once a window has first been exposed: an event filter on the native window waits
 * for the expose event, queues the callback and deletes itself.
 */
#include "ui/first_exposure.h"

#include <QEvent>
#include <QTimer>
#include <QWindow>

namespace loftbar {

namespace {

class ExposureWatch : public QObject
{
public:
    ExposureWatch(QWindow* window, std::function<void()> then)
        : QObject(window), m_window(window), m_then(std::move(then))
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_window && event->type() == QEvent::Expose && m_window->isExposed()) {
            // Removed at once, since deleteLater leaves the object alive until the loop runs and a
            // second expose would queue the callback again.
            m_window->removeEventFilter(this);
            // After the exposure has been painted.
            QTimer::singleShot(0, m_window, m_then);
            deleteLater();
        }
        return false;
    }

private:
    QWindow* m_window;
    std::function<void()> m_then;
};

} // namespace

void whenFirstExposed(QWidget& window, std::function<void()> then)
{
    window.winId(); // the native window, so that it can be watched
    new ExposureWatch(window.windowHandle(), std::move(then));
}

} // namespace loftbar
