#include "ui/screen_follower.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace loftbar {

ScreenFollower::ScreenFollower(QWidget* bar) : QObject(bar), m_bar(bar)
{
    // One monitor change brings several signals, and while they arrive the
    // screen list is half updated: look once they are all through.
    m_settle.setSingleShot(true);
    m_settle.setInterval(0);
    connect(&m_settle, &QTimer::timeout, this, [this] {
        const QSize desktop = desktopSize();
        if (!desktop.isEmpty())
            emit desktopChanged(desktop);
    });

    const auto settle = qOverload<>(&QTimer::start);
    connect(qGuiApp, &QGuiApplication::screenAdded, this, [this](QScreen* screen) {
        watch(screen);
        m_settle.start();
    });
    connect(qGuiApp, &QGuiApplication::screenRemoved, &m_settle, settle);
    for (QScreen* screen : QGuiApplication::screens())
        watch(screen);
}

void ScreenFollower::watch(QScreen* screen)
{
    const auto settle = qOverload<>(&QTimer::start);
    connect(screen, &QScreen::geometryChanged, &m_settle, settle);
    connect(screen, &QScreen::virtualGeometryChanged, &m_settle, settle);
}

QSize ScreenFollower::desktopSize()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return {0, 0};
    // Measured from the root's corner: where the monitors leave a strip at
    // the left or top uncovered, the width of the monitors alone would send a
    // bar on the far one off every screen.
    const QRect all = screen->virtualGeometry();
    return {all.x() + all.width(), all.y() + all.height()};
}

void ScreenFollower::keepOnScreen(QWidget* window)
{
    if (window)
        window->installEventFilter(this);
}

bool ScreenFollower::eventFilter(QObject* watched, QEvent* event)
{
    // The show event comes before the window is mapped: a move now is where
    // it opens.
    if (event->type() == QEvent::Show && watched->isWidgetType())
        bringOntoBarScreen(static_cast<QWidget*>(watched));
    return QObject::eventFilter(watched, event);
}

void ScreenFollower::bringOntoBarScreen(QWidget* window) const
{
    if (!window->isWindow())
        return;
    QRect frame = window->frameGeometry();
    for (const QScreen* screen : QGuiApplication::screens())
        if (screen->geometry().intersects(frame))
            return;
    const QScreen* target = QGuiApplication::screenAt(m_bar->frameGeometry().center());
    if (!target)
        target = m_bar->screen();
    if (!target)
        return;
    frame.moveCenter(target->availableGeometry().center());
    window->move(frame.topLeft());
}

} // namespace loftbar
