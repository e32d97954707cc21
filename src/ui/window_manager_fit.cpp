#include "ui/window_manager_fit.h"

#include "core/window_manager.h"
#include "core/window_manager_rules.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace loftbar {

namespace {

std::uintptr_t windowId(QWidget& widget)
{
    return static_cast<std::uintptr_t>(widget.winId());
}

// How long after the first map the manager's own moves are watched for, and
// after a dialog has gone its choice of focus.
constexpr int settleTime = 2000;
// A manager that decorates a window for a moment before it reads the hints
// that say no (Fluxbox under load) may need the place asked for once more.
constexpr int placeRequests = 3;

} // namespace

WindowManagerFit::WindowManagerFit(QWidget& bar, WindowManager& manager,
                                   std::function<void()> identify)
    : QObject(&bar), m_bar(bar), m_manager(manager), m_identify(std::move(identify))
{
}

void WindowManagerFit::prepare(bool managedWanted)
{
    m_asked = m_bar.geometry();
    m_managedWanted = managedWanted;
    if (barManagementFor(m_manager.name(), managedWanted) == BarManagement::Unmanaged) {
        m_mapped = true;
        m_bar.setWindowFlag(Qt::X11BypassWindowManagerHint, true);
        m_identify();
        startBypassing();
    }
    watch();
}

void WindowManagerFit::watch()
{
    if (QWindow* window = m_bar.windowHandle())
        window->installEventFilter(this);
}

void WindowManagerFit::startBypassing()
{
    m_bypassing = true;
    qApp->installEventFilter(this);
    // The manager, seeing its window go, may focus another one after the
    // focus went back (the run dialog, under a box asked for from the bar):
    // take it once more. But not from a window mapped since, such as the
    // program the dialog has just started.
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* focus) {
        if (!m_returningFocus || !m_returnTo || focus == m_returnTo)
            return;
        const std::uintptr_t active = focus ? 0 : m_manager.activeWindow();
        if (focus || active == 0 || m_windowsBefore.contains(active))
            m_manager.focus(static_cast<std::uintptr_t>(m_returnTo->winId()));
        m_returningFocus = false;
    });
}

void WindowManagerFit::returnFocus(QWindow* target)
{
    m_returnTo = target;
    m_manager.focus(static_cast<std::uintptr_t>(target->winId()));
    m_returningFocus = true;
    const std::vector<std::uintptr_t> windows = m_manager.managedWindows();
    m_windowsBefore = QSet<std::uintptr_t>(windows.begin(), windows.end());
    QTimer::singleShot(settleTime, this, [this] { m_returningFocus = false; });
}

bool WindowManagerFit::eventFilter(QObject* watched, QEvent* event)
{
    if (m_bypassing &&
        (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::KeyPress)) {
        // The window the user works in, which a box shown now goes back to.
        if (auto* window = qobject_cast<QWindow*>(watched);
            window && !window->parent() && window->type() != Qt::Popup)
            m_inputWindow = window;
    }
    if (m_bypassing && watched != m_bar.windowHandle()) {
        // The program's other managed windows, dialogs and boxes.
        auto* window = qobject_cast<QWindow*>(watched);
        if (!window || window->flags().testFlag(Qt::X11BypassWindowManagerHint) ||
            window->type() == Qt::Popup || window->type() == Qt::ToolTip || window->parent())
            return false;
        if (event->type() == QEvent::Show) {
            m_shown.insert(window);
            m_returnTargets.insert(window,
                                   m_inputWindow ? m_inputWindow.data() : m_bar.windowHandle());
        } else if (event->type() == QEvent::Expose && window->isExposed() &&
                   m_shown.remove(window)) {
            m_focused.insert(window);
            m_manager.focus(static_cast<std::uintptr_t>(window->winId()));
        } else if (event->type() == QEvent::Hide) {
            m_shown.remove(window);
            // As a manager passes the focus back to the window a dialog
            // belongs to: the one it was asked for from, else the bar. Qt
            // may not have seen the focus arrive yet.
            QPointer<QWindow> target = m_returnTargets.take(window);
            if (!target || target == window || !target->isVisible())
                target = m_bar.windowHandle();
            const QWindow* focus = QGuiApplication::focusWindow();
            if (m_focused.remove(window) && m_bar.isVisible() &&
                (!focus || focus == window || focus == target))
                returnFocus(target);
        }
        return false;
    }
    if (watched != m_bar.windowHandle())
        return false;
    if (event->type() == QEvent::Expose && m_bar.windowHandle()->isExposed()) {
        if (!m_mapped) {
            m_mapped = true;
            m_settling = true;
            // A busy manager may place the bar only after it first shows; a
            // frame it took away again moves no window, so look once more.
            QTimer::singleShot(settleTime, this, [this] {
                checkPlace();
                m_settling = false;
            });
            // After the manager's own configure events have been handled.
            QTimer::singleShot(0, this, &WindowManagerFit::checkPlace);
        } else if (m_bypassing) {
            m_manager.keepAbove(windowId(m_bar));
        }
    } else if ((event->type() == QEvent::Move || event->type() == QEvent::Resize) && m_settling) {
        checkPlace();
    } else if (event->type() == QEvent::MouseButtonPress) {
        // From now on the bar moves because the user drags it.
        m_settling = false;
        if (m_bypassing && !m_bar.isActiveWindow()) {
            // No manager focuses it on a click.
            m_bar.activateWindow();
        }
    }
    return false;
}

void WindowManagerFit::checkPlace()
{
    if (!m_settling)
        return;
    const auto shown = m_manager.placeOf(windowId(m_bar));
    if (!shown)
        return;
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QSize desktop = screen ? screen->virtualSize() : QSize();
    const WindowRect asked{m_asked.x(), m_asked.y(), m_asked.width(), m_asked.height()};
    switch (firstMapStep(asked, *shown, desktop.width(), desktop.height(), m_managedWanted)) {
    case FirstMapStep::None:
        break;
    case FirstMapStep::AskPlaceAgain:
        if (++m_placeAsked >= placeRequests)
            m_settling = false;
        // Qt may still believe the bar stands where it was sent. The place is
        // the bar's own, not that of a frame the manager may still draw.
        m_bar.move(shown->left, shown->top);
        if (QWindow* window = m_bar.windowHandle())
            window->setPosition(m_asked.topLeft());
        else
            m_bar.move(m_asked.topLeft());
        break;
    case FirstMapStep::Unmanage:
        m_settling = false;
        bypass();
        break;
    }
}

void WindowManagerFit::bypass()
{
    m_bar.hide();
    m_bar.setWindowFlag(Qt::X11BypassWindowManagerHint, true);
    m_bar.setGeometry(m_asked);
    m_identify();
    startBypassing();
    watch();
    m_bar.show();
}

} // namespace loftbar
