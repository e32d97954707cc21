/*
 * Ends or reboots the desktop session over D-Bus. A request asks the session bus for one known
 * session manager after another and goes to the first that runs; when none does, it goes to logind
 * on the system bus. The steps don't block for replies: each reply handler starts the next step,
 * and every way ends in finish(), which frees the object for another request and reports the
 * outcome. m_what and m_report belong to the one request under way, which m_busy guards. Where the
 * programs would not be asked by the other side, closeOthers() has their windows closed first.
 */
#include "platform/dbus_session_control.h"

#include "platform/window_closer.h"

#include <QDBusError>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QString>
#include <QVariant>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <string>
#include <unistd.h>
#include <utility>

namespace loftbar {

namespace {

// The set of calls a manager understands rather than the desktop that runs: three rows of the
// table below share Gnome.
enum class Api
{
    Gnome,
    Kde,
    Xfce,
    Lxqt,
};

// The name looked for and the name called are kept apart because they can differ, as in the Kde
// row.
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

// An error reply and an invalid message both count as failure, so a call that timed out does too.
bool succeeded(const QDBusMessage& reply)
{
    return reply.type() == QDBusMessage::ReplyMessage;
}

// For a failed logout on Plasma this gives "org.kde.Shutdown answered logout with an error: ",
// then the error's text and its name in brackets.
std::string failure(const QDBusMessage& call, const QDBusMessage& reply)
{
    return (call.service() + QStringLiteral(" answered ") + call.member() +
            QStringLiteral(" with an error: ") + reply.errorMessage() + QStringLiteral(" (") +
            reply.errorName() + QLatin1Char(')'))
        .toStdString();
}

SessionOutcome outcome(const QDBusMessage& call, const QDBusMessage& reply)
{
    if (succeeded(reply))
        return {SessionResult::Accepted, {}};
    return {SessionResult::Failed, failure(call, reply)};
}

// `more` is appended as it stands, right after the closing bracket, so it has to bring its own
// leading space.
SessionOutcome noBus(const char* which, const QDBusConnection& bus, const char* more = "")
{
    return {SessionResult::Failed, std::string("there is no ") + which + " bus (" +
                                       bus.lastError().message().toStdString() + ")" + more};
}

// An unset variable and an empty one look the same to the caller.
std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

} // namespace

// Both connections stay unset here and are made on first use, so the system bus is not touched
// unless the request gets as far as logind.
DBusSessionControl::DBusSessionControl(SessionControlOptions options) : m_options(options) {}

// Connections given here are used as they are; the two getters below then never reach for the
// default buses.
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

// Sends the message without blocking and hands the reply, or the error that stands for it, to
// `then`. m_context is both the watcher's parent and the receiver of the connection, so when it is
// destroyed no handler runs any more; the handlers rely on this, as they capture `this`. The
// timeout is passed on in milliseconds.
void DBusSessionControl::call(const QDBusConnection& bus, const QDBusMessage& message, Reply then)
{
    const QDBusPendingCall pending =
        bus.asyncCall(message, static_cast<int>(m_options.callTimeout.count()));
    // Even a call that failed at once reports from the event loop.
    auto* watcher = new QDBusPendingCallWatcher(pending, &m_context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, &m_context,
                     [watcher, then = std::move(then)] {
                         // Takes effect only back in the event loop, so the watcher can still be
                         // read on the next line.
                         watcher->deleteLater();
                         then(watcher->reply());
                     });
}

// For the last call of a request. The message is captured as well, since a failure text names its
// service and member.
void DBusSessionControl::callThenFinish(const QDBusConnection& bus, const QDBusMessage& message)
{
    call(bus, message,
         [this, message](const QDBusMessage& reply) { finish(outcome(message, reply)); });
}

void DBusSessionControl::finish(const SessionOutcome& outcome)
{
    // Cleared before the report runs, so that a request made from inside it is not turned away as
    // busy.
    m_busy = false;
    // Taken first: the report may start the next request.
    const SessionReport report = std::exchange(m_report, {});
    if (report.finished)
        report.finished(outcome);
}

// Runs `next` only if all other windows closed; otherwise the request ends here, as Failed when
// the closing itself went wrong and as Refused when it did not. An ownPid of 0 in the options
// stands for this process.
void DBusSessionControl::closeOthers(std::function<void()> next)
{
    const long ownPid = m_options.ownPid ? m_options.ownPid : static_cast<long>(getpid());
    if (m_report.waitingForWindows)
        m_report.waitingForWindows(true);
    closeOtherWindows(environment("DISPLAY"), ownPid, m_options.closeWait, &m_context,
                      [this, next = std::move(next)](const WindowCloseOutcome& closed) {
                          // Sent before the outcome on both ways, so a waitingForWindows(true) is
                          // followed by its false before finished is called.
                          if (m_report.waitingForWindows)
                              m_report.waitingForWindows(false);
                          if (closed.allClosed)
                              next();
                          else
                              finish(
                                  {closed.failed ? SessionResult::Failed : SessionResult::Refused,
                                   closed.reason});
                      });
}

// False means only that another request is under way; the new report is then dropped uncalled.
// Other failures arrive through report.finished, and with no session bus that happens before this
// function returns true.
bool DBusSessionControl::request(SessionRequest what, SessionReport report)
{
    if (m_busy)
        return false;
    m_busy = true;
    m_what = what;
    m_report = std::move(report);
    if (!sessionBus().isConnected())
        finish(noBus("session", sessionBus()));
    else
        findSessionManager(0);
    return true;
}

// Looks at row `which` of the table and moves on to the next from the reply handler. On Plasma,
// with no earlier name owned, rows 0, 1 and 2 answer false and row 3 leads to
// throughSessionManager(3). An index equal to the table's size means that no manager was found.
void DBusSessionControl::findSessionManager(std::size_t which)
{
    if (which == std::size(sessionManagers)) {
        throughLogind();
        return;
    }
    const QDBusMessage question =
        methodCall("org.freedesktop.DBus", QStringLiteral("/org/freedesktop/DBus"),
                   "org.freedesktop.DBus", "NameHasOwner", {latin1(sessionManagers[which].sign)});
    call(sessionBus(), question, [this, which, question](const QDBusMessage& reply) {
        // A failed question ends the request instead of counting as "not running": going on could
        // pass over a manager that does run.
        if (!succeeded(reply))
            finish({SessionResult::Failed, failure(question, reply)});
        else if (reply.arguments().value(0).toBool())
            throughSessionManager(which);
        else
            findSessionManager(which + 1);
    });
}

void DBusSessionControl::throughSessionManager(std::size_t which)
{
    // The table lives as long as the program, so handlers below may keep this reference after the
    // function has returned.
    const SessionManager& manager = sessionManagers[which];
    const bool reboot = m_what == SessionRequest::Reboot;
    switch (manager.api) {
    case Api::Gnome:
        // The argument must be unsigned: 1u travels as a D-Bus uint32, a plain 1 as an int32,
        // which does not match the method's signature.
        if (!reboot) {
            // Mode 1: no confirmation dialog, but inhibiting programs still count.
            callThenFinish(sessionBus(), methodCall(manager, "Logout", {1u}));
            return;
        }
        // MATE and Cinnamon reboot without a dialog through RequestReboot
        // (their Reboot shows one); GNOME has only Reboot, without a dialog,
        // and answers it once the session has ended or the end was stopped.
        {
            const QDBusMessage message = methodCall(manager, "RequestReboot");
            call(sessionBus(), message, [this, &manager, message](const QDBusMessage& reply) {
                // Only a missing method leads on to Reboot. Any other error is an answer to the
                // request itself and is reported, not followed by a second attempt.
                if (reply.errorName() == QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"))
                    callThenFinish(sessionBus(), methodCall(manager, "Reboot"));
                else
                    finish(outcome(message, reply));
            });
        }
        return;
    case Api::Kde:
        callThenFinish(sessionBus(), methodCall(manager, reboot ? "logoutAndReboot" : "logout"));
        return;
    // Restart takes allow_save alone, so its single true is the second of Logout's two arguments.
    case Api::Xfce:
        // show_dialog false, allow_save true.
        callThenFinish(sessionBus(), reboot ? methodCall(manager, "Restart", {true})
                                            : methodCall(manager, "Logout", {false, true}));
        return;
    case Api::Lxqt:
        // It stops the session's programs without asking them, and sends no
        // reply to these calls.
        closeOthers([this, &manager, reboot] {
            // send() tells only whether the message could be queued, so Accepted here means sent,
            // not carried out.
            if (!sessionBus().send(methodCall(manager, reboot ? "reboot" : "logout")))
                finish(noBus("session", sessionBus()));
            else
                finish({SessionResult::Accepted, {}});
        });
        return;
    }
}

// The way for sessions without a known manager. A reboot is asked of logind's manager object, a
// logout of the object of this one session.
void DBusSessionControl::throughLogind()
{
    if (!systemBus().isConnected()) {
        finish(noBus("system", systemBus(), " to reach logind, and no session manager runs"));
        return;
    }
    // Whatever logind will refuse is found out before any window is asked.
    if (m_what == SessionRequest::Reboot) {
        const QDBusMessage question =
            methodCall(logindService, latin1(logindPath), logindManager, "CanReboot");
        call(systemBus(), question, [this, question](const QDBusMessage& reply) {
            if (!succeeded(reply)) {
                finish({SessionResult::Failed, failure(question, reply)});
                return;
            }
            // With "no" the request fails as "logind does not allow a reboot (CanReboot: no)". A
            // reply without a value gives an empty answer and fails the same way.
            const QString answer = reply.arguments().value(0).toString();
            // "challenge": polkit will ask for a password.
            if (answer != QStringLiteral("yes") && answer != QStringLiteral("challenge")) {
                finish({SessionResult::Failed, "logind does not allow a reboot (CanReboot: " +
                                                   answer.toStdString() + ")"});
                return;
            }
            // The true passed to Reboot allows interaction; without it polkit could not ask for
            // the password that "challenge" announces.
            closeOthers([this] {
                callThenFinish(systemBus(), methodCall(logindService, latin1(logindPath),
                                                       logindManager, "Reboot", {true}));
            });
        });
        return;
    }
    // Logind knows a session by its id but ends it through an object path, so GetSession has to
    // translate first. It also shows an unknown id before any window is closed.
    const std::string id = environment("XDG_SESSION_ID");
    if (id.empty()) {
        finish({SessionResult::Failed,
                "XDG_SESSION_ID is not set, so logind cannot be told which session to end"});
        return;
    }
    const QDBusMessage question = methodCall(logindService, latin1(logindPath), logindManager,
                                             "GetSession", {QString::fromStdString(id)});
    call(systemBus(), question, [this, question](const QDBusMessage& reply) {
        if (!succeeded(reply)) {
            finish({SessionResult::Failed, failure(question, reply)});
            return;
        }
        // Taken out of the reply now and captured by value, since the windows may take a while to
        // close.
        const QString session = reply.arguments().value(0).value<QDBusObjectPath>().path();
        closeOthers([this, session] {
            callThenFinish(systemBus(), methodCall(logindService, session,
                                                   "org.freedesktop.login1.Session", "Terminate"));
        });
    });
}

} // namespace loftbar
