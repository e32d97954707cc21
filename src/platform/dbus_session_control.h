#pragma once

#include "core/session_control.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>

namespace loftbar {

struct WindowCloseOutcome;

struct SessionControlOptions
{
    // Bound of every D-Bus call.
    std::chrono::milliseconds callTimeout = std::chrono::seconds(25);
    // How long the other windows have to close where no session manager runs.
    std::chrono::milliseconds closeWait = std::chrono::seconds(5);
    // The process whose windows are never asked to close; 0 is this one.
    long ownPid = 0;
};

// Ends the session or reboots through the desktop's session manager on the
// session bus, asked to do so without a dialog of its own, so that programs
// may still refuse: GNOME and MATE (org.gnome.SessionManager), Cinnamon and
// older MATE (org.cinnamon.SessionManager, org.mate.SessionManager), KDE
// Plasma (org.kde.Shutdown), Xfce (org.xfce.SessionManager), LXQt
// (org.lxqt.session). LXQt's session manager asks no program, so there the
// windows are asked first, as below.
//
// Where none runs, every other window of $DISPLAY is asked to close
// (closeOtherWindows); only when all have gone does logind on the system bus
// end the session $XDG_SESSION_ID (Session.Terminate) or reboot (interactive,
// so polkit may ask for a password). Without $DISPLAY there is no window to
// ask. What logind will not do is found out before any window is asked.
//
// Nothing blocks: calls are asynchronous and their replies, like the wait for
// windows, arrive through the Qt event loop. One request at a time.
class DBusSessionControl final : public SessionControl
{
public:
    // On the user's session bus and the system bus, connected at the first
    // request, so that the program starts without them.
    explicit DBusSessionControl(SessionControlOptions options = {});
    DBusSessionControl(QDBusConnection sessionBus, QDBusConnection systemBus,
                       SessionControlOptions options = {});

    bool request(SessionRequest what, SessionReport report) override;

private:
    using Reply = std::function<void(const QDBusMessage&)>;

    // Looks for the session managers from row `which` of the .cpp's table on.
    void findSessionManager(std::size_t which);
    void throughSessionManager(std::size_t which);
    void throughLogind();
    // Asks the other windows to close, then goes on with `next` only when
    // all have gone.
    void closeOthers(std::function<void()> next);
    // `message` and, once it is answered, its outcome.
    void callThenFinish(const QDBusConnection& bus, const QDBusMessage& message);
    void call(const QDBusConnection& bus, const QDBusMessage& message, Reply then);
    void finish(const SessionOutcome& outcome);
    const QDBusConnection& sessionBus();
    const QDBusConnection& systemBus();

    std::optional<QDBusConnection> m_sessionBus;
    std::optional<QDBusConnection> m_systemBus;
    SessionControlOptions m_options;
    // Owns the reply watchers and the window watch, which end with it.
    QObject m_context;
    bool m_busy = false;
    SessionRequest m_what = SessionRequest::Logout;
    SessionReport m_report;
};

} // namespace loftbar
