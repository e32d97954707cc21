#include "platform/dbus_session_control.h"

#include "platform/window_closer.h"

#include <QDBusError>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QString>
#include <QVariant>
#include <cstdlib>
#include <iterator>
#include <string>
#include <unistd.h>
#include <utility>

namespace loftbar {

namespace {

enum class Api
{
    Gnome,
    Kde,
    Xfce,
    Lxqt,
};

struct SessionManager
{
    Api api;
    const char* sign; // the name owned while the desktop runs
    const char* service;
    const char* path;
    const char* interface;
};

// Looked for in this order. MATE owns org.gnome.SessionManager too, older
// MATE and newer Cinnamon names of their own. org.kde.Shutdown is started on
// demand, so ksmserver shows that Plasma runs.
constexpr SessionManager sessionManagers[] = {
    {Api::Gnome, "org.gnome.SessionManager", "org.gnome.SessionManager",
     "/org/gnome/SessionManager", "org.gnome.SessionManager"},
    {Api::Gnome, "org.cinnamon.SessionManager", "org.cinnamon.SessionManager",
     "/org/cinnamon/SessionManager", "org.cinnamon.SessionManager"},
    {Api::Gnome, "org.mate.SessionManager", "org.mate.SessionManager", "/org/mate/SessionManager",
     "org.mate.SessionManager"},
    {Api::Kde, "org.kde.ksmserver", "org.kde.Shutdown", "/Shutdown", "org.kde.Shutdown"},
    {Api::Xfce, "org.xfce.SessionManager", "org.xfce.SessionManager", "/org/xfce/SessionManager",
     "org.xfce.Session.Manager"},
    {Api::Lxqt, "org.lxqt.session", "org.lxqt.session", "/LXQtSession", "org.lxqt.session"},
};

constexpr auto logindService = "org.freedesktop.login1";
constexpr auto logindPath = "/org/freedesktop/login1";
constexpr auto logindManager = "org.freedesktop.login1.Manager";

QString latin1(const char* text)
{
    return QString::fromLatin1(text);
}

QDBusMessage methodCall(const char* service, const QString& path, const char* interface,
                        const char* member, const QVariantList& arguments = {})
{
    QDBusMessage message =
        QDBusMessage::createMethodCall(latin1(service), path, latin1(interface), latin1(member));
    message.setArguments(arguments);
    return message;
}

QDBusMessage methodCall(const SessionManager& manager, const char* member,
                        const QVariantList& arguments = {})
{
    return methodCall(manager.service, latin1(manager.path), manager.interface, member, arguments);
}

bool succeeded(const QDBusMessage& reply)
{
    return reply.type() == QDBusMessage::ReplyMessage;
}

std::string failure(const QDBusMessage& call, const QDBusMessage& reply)
{
    return (call.service() + QLatin1Char(' ') + call.member() + QStringLiteral(" failed: ") +
            reply.errorMessage() + QStringLiteral(" (") + reply.errorName() + QLatin1Char(')'))
        .toStdString();
}

SessionOutcome outcome(const QDBusMessage& call, const QDBusMessage& reply)
{
    if (succeeded(reply))
        return {true, {}};
    return {false, failure(call, reply)};
}

std::string noBus(const char* which, const QDBusConnection& bus)
{
    return std::string("no ") + which + " bus: " + bus.lastError().message().toStdString();
}

std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

} // namespace

DBusSessionControl::DBusSessionControl(SessionControlOptions options) : m_options(options) {}

DBusSessionControl::DBusSessionControl(QDBusConnection sessionBus, QDBusConnection systemBus,
                                       SessionControlOptions options)
    : m_sessionBus(std::move(sessionBus)), m_systemBus(std::move(systemBus)), m_options(options)
{
}

const QDBusConnection& DBusSessionControl::sessionBus()
{
    if (!m_sessionBus)
        m_sessionBus = QDBusConnection::sessionBus();
    return *m_sessionBus;
}

const QDBusConnection& DBusSessionControl::systemBus()
{
    if (!m_systemBus)
        m_systemBus = QDBusConnection::systemBus();
    return *m_systemBus;
}

QDBusMessage DBusSessionControl::call(const QDBusConnection& bus, const QDBusMessage& message) const
{
    return bus.call(message, QDBus::BlockWithGui, static_cast<int>(m_options.callTimeout.count()));
}

WindowCloseOutcome DBusSessionControl::closeOthers() const
{
    const long ownPid = m_options.ownPid ? m_options.ownPid : static_cast<long>(getpid());
    return closeOtherWindows(environment("DISPLAY"), ownPid, m_options.closeWait);
}

SessionOutcome DBusSessionControl::request(SessionRequest what)
{
    if (!sessionBus().isConnected())
        return {false, noBus("session", sessionBus())};
    for (std::size_t which = 0; which < std::size(sessionManagers); ++which) {
        const SessionManager& manager = sessionManagers[which];
        const QDBusMessage question =
            methodCall("org.freedesktop.DBus", QStringLiteral("/org/freedesktop/DBus"),
                       "org.freedesktop.DBus", "NameHasOwner", {latin1(manager.sign)});
        const QDBusMessage reply = call(sessionBus(), question);
        if (!succeeded(reply))
            return {false, failure(question, reply)};
        if (reply.arguments().value(0).toBool())
            return throughSessionManager(which, what);
    }
    return throughLogind(what);
}

SessionOutcome DBusSessionControl::throughSessionManager(std::size_t which, SessionRequest what)
{
    const SessionManager& manager = sessionManagers[which];
    const bool reboot = what == SessionRequest::Reboot;
    QDBusMessage message;
    switch (manager.api) {
    case Api::Gnome:
        if (!reboot) {
            // Mode 1: no confirmation dialog, but inhibiting programs still count.
            message = methodCall(manager, "Logout", {1u});
            break;
        }
        // MATE and Cinnamon reboot without a dialog through RequestReboot
        // (their Reboot shows one); GNOME has only Reboot, without a dialog,
        // and answers it once the session has ended or the end was stopped.
        message = methodCall(manager, "RequestReboot");
        if (const QDBusMessage reply = call(sessionBus(), message);
            reply.errorName() != QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"))
            return outcome(message, reply);
        message = methodCall(manager, "Reboot");
        break;
    case Api::Kde:
        message = methodCall(manager, reboot ? "logoutAndReboot" : "logout");
        break;
    case Api::Xfce:
        // show_dialog false, allow_save true.
        message = reboot ? methodCall(manager, "Restart", {true})
                         : methodCall(manager, "Logout", {false, true});
        break;
    case Api::Lxqt: {
        // It stops the session's programs without asking them, and sends no
        // reply to these calls.
        const WindowCloseOutcome closed = closeOthers();
        if (!closed.allClosed)
            return {false, closed.reason};
        message = methodCall(manager, reboot ? "reboot" : "logout");
        if (!sessionBus().send(message))
            return {false, noBus("session", sessionBus())};
        return {true, {}};
    }
    }
    return outcome(message, call(sessionBus(), message));
}

SessionOutcome DBusSessionControl::throughLogind(SessionRequest what)
{
    if (!systemBus().isConnected())
        return {false, noBus("system", systemBus()) + " (no session manager runs either)"};
    const bool reboot = what == SessionRequest::Reboot;

    // Whatever logind will refuse is found out before any window is asked.
    QDBusMessage last;
    if (reboot) {
        const QDBusMessage question =
            methodCall(logindService, latin1(logindPath), logindManager, "CanReboot");
        const QDBusMessage reply = call(systemBus(), question);
        if (!succeeded(reply))
            return {false, failure(question, reply)};
        const QString answer = reply.arguments().value(0).toString();
        // "challenge": polkit will ask for a password.
        if (answer != QStringLiteral("yes") && answer != QStringLiteral("challenge"))
            return {false,
                    "logind does not allow a reboot (CanReboot: " + answer.toStdString() + ")"};
        last = methodCall(logindService, latin1(logindPath), logindManager, "Reboot", {true});
    } else {
        const std::string id = environment("XDG_SESSION_ID");
        if (id.empty())
            return {false, "XDG_SESSION_ID is not set, so logind cannot be told which session "
                           "to end"};
        const QDBusMessage question = methodCall(logindService, latin1(logindPath), logindManager,
                                                 "GetSession", {QString::fromStdString(id)});
        const QDBusMessage reply = call(systemBus(), question);
        if (!succeeded(reply))
            return {false, failure(question, reply)};
        const QString session = reply.arguments().value(0).value<QDBusObjectPath>().path();
        last = methodCall(logindService, session, "org.freedesktop.login1.Session", "Terminate");
    }

    const WindowCloseOutcome closed = closeOthers();
    if (!closed.allClosed)
        return {false, closed.reason};
    return outcome(last, call(systemBus(), last));
}

} // namespace loftbar
