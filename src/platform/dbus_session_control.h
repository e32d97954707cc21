#pragma once

#include "core/session_control.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <chrono>
#include <cstddef>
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
// Calls block, running the Qt event loop without user input, so windows keep
// painting but cannot start a second request meanwhile.
class DBusSessionControl final : public SessionControl
{
public:
    // On the user's session bus and the system bus, connected at the first
    // request, so that the program starts without them.
    explicit DBusSessionControl(SessionControlOptions options = {});
    DBusSessionControl(QDBusConnection sessionBus, QDBusConnection systemBus,
                       SessionControlOptions options = {});

    SessionOutcome request(SessionRequest what) override;

private:
    // `which`: the session manager's row in the .cpp's table.
    SessionOutcome throughSessionManager(std::size_t which, SessionRequest what);
    SessionOutcome throughLogind(SessionRequest what);
    WindowCloseOutcome closeOthers() const;
    QDBusMessage call(const QDBusConnection& bus, const QDBusMessage& message) const;
    const QDBusConnection& sessionBus();
    const QDBusConnection& systemBus();

    std::optional<QDBusConnection> m_sessionBus;
    std::optional<QDBusConnection> m_systemBus;
    SessionControlOptions m_options;
};

} // namespace loftbar
