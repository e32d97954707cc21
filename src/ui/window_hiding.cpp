/*
 * Hides a window at once if it is exposed, not visible or without a native handle. Otherwise it
 * watches the handle for an expose and runs a one-second timer, and either leads to finish(). One
 * window waits at a time, since hide() first drops an earlier wait.
 */
#include "ui/window_hiding.h"

#include <QEvent>
#include <QWidget>
#include <QWindow>

namespace loftbar {

WindowHiding::WindowHiding(QObject* parent) : QObject(parent)
{
    m_latest.setSingleShot(true);
    m_latest.setInterval(1000);
    connect(&m_latest, &QTimer::timeout, this, &WindowHiding::finish);
}

void WindowHiding::hide(QWidget* window)
{
    cancel();
    if (!window)
        return;
    QWindow* handle = window->windowHandle();
    if (!window->isVisible() || !handle || handle->isExposed()) {
        window->hide();
        return;
    }
    m_window = window;
    handle->installEventFilter(this);
    m_latest.start();
}

void WindowHiding::cancel()
{
    m_latest.stop();
    if (m_window && m_window->windowHandle())
        m_window->windowHandle()->removeEventFilter(this);
    m_window.clear();
}

bool WindowHiding::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Expose && m_window && watched == m_window->windowHandle() &&
        m_window->windowHandle()->isExposed()) {
        // Hidden from the event loop, not inside the window's own expose.
        QTimer::singleShot(0, this, &WindowHiding::finish);
    }
    return QObject::eventFilter(watched, event);
}

void WindowHiding::finish()
{
    // cancel() clears m_window, so the pointer is copied first; the copy turns null if the window
    // has been deleted.
    QPointer<QWidget> window = m_window;
    cancel();
    if (window)
        window->hide();
}

} // namespace loftbar
