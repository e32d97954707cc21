// DBusSessionControl against real services on private buses: python3-dbusmock
// plays logind and each desktop's session manager; Xvfb holds the windows
// that are asked to close, under openbox, under none, or after openbox died.

#include "platform/dbus_session_control.h"
#include "support/scoped_environment.h"
#include "support/wait.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QEventLoop>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTimer>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <sys/prctl.h>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace loftbar {
namespace {

using namespace std::chrono_literals;

using testing_support::ScopedEnvironment;
using testing_support::waitUntil;
// Qt's waits and timers take an int, hence the narrowing. The limit applies to each single wait,
// so a step made of several waits may take longer in all.
constexpr int waitLimitMs = static_cast<int>(testing_support::defaultTimeout.count());

const QString logindName = QStringLiteral("org.freedesktop.login1");
const QString logindPath = QStringLiteral("/org/freedesktop/login1");
// The object of session "c7". The mock keeps a record of calls for each object path, which is how
// a Terminate on the session is told apart from calls to logind's manager at logindPath.
const QString sessionPath = QStringLiteral("/org/freedesktop/login1/session/c7");
const QString mockInterface = QStringLiteral("org.freedesktop.DBus.Mock");

// What a request reported: its outcome, and each start and end of a wait for
// windows, from the event loop, which runs meanwhile.
struct Reported
{
    // Empty until the request reports its end. waitFor fills it in on every path, so callers may
    // dereference what waitFor returned without a check.
    std::optional<SessionOutcome> outcome;
    // True where a wait for windows starts and false where it ends, in the order reported: one
    // complete wait gives {true, false}.
    std::vector<bool> waits;
};

// Sends the request and runs a local event loop until the outcome callback quits it or the timer
// does. Both callbacks write to locals of this function through references. A refused request or a
// timeout fails the test, but still yields an outcome.
Reported waitFor(DBusSessionControl& control, SessionRequest what)
{
    Reported reported;
    QEventLoop loop;
    QTimer::singleShot(waitLimitMs, &loop, &QEventLoop::quit);
    const bool started =
        control.request(what, {[&](bool waiting) { reported.waits.push_back(waiting); },
                               [&](const SessionOutcome& outcome) {
                                   reported.outcome = outcome;
                                   loop.quit();
                               }});
    EXPECT_TRUE(started);
    // A quit() that comes before exec() is lost. If the outcome was already reported from inside
    // request(), entering the loop would sit there until the timer ran out.
    if (started && !reported.outcome)
        loop.exec();
    // Reached after a timeout and also when the request was refused. The failure is recorded
    // without ending the test, and the filled-in outcome keeps the callers' dereference valid.
    if (!reported.outcome) {
        ADD_FAILURE() << "the request never finished";
        reported.outcome = SessionOutcome{SessionResult::Failed, "never finished"};
    }
    return reported;
}

// An empty part is found in every text, so a table row whose reason is "" leaves the reason
// unchecked.
bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// A started program, killed and reaped when its owner goes.
class Child
{
public:
    // Where the child's error output goes: to the test's own stderr, or to the null device.
    // Standard output is piped to the test either way, since readLine() and stopAndReadRest()
    // depend on it.
    enum Stderr
    {
        ShowStderr,
        DropStderr
    };

    // The default environment is evaluated at each call, so a child gets the variables as they
    // stand when it starts. That is how openbox and the test windows find the display that SetUp
    // has just set. A program that cannot be started is not reported here; it shows as an empty
    // readLine().
    Child(const QString& program, const QStringList& arguments, Stderr errors = ShowStderr,
          const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
    {
        m_process.setProcessEnvironment(environment);
        // Gone with the test process too, should a time limit kill it.
        m_process.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
        if (errors == DropStderr)
            m_process.setStandardErrorFile(QProcess::nullDevice());
        else
            m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // The environment, the child modifier and the channels apply to the process as it is
        // started, so all of them have to be set before this call.
        m_process.start(program, arguments);
    }
    ~Child() { stop(); }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    long pid() const { return static_cast<long>(m_process.processId()); }

    // The next line it writes, without the line end; empty when none comes.
    QString readLine()
    {
        // Output can arrive in pieces, so it waits until a whole line is there. The limit starts
        // anew with each piece. When the child has ended or stays silent the result is empty, and
        // a blank line gives the same result.
        while (!m_process.canReadLine()) {
            if (!m_process.waitForReadyRead(waitLimitMs))
                return {};
        }
        return QString::fromUtf8(m_process.readLine()).trimmed();
    }

    bool ends()
    {
        // waitForFinished() returns false for a process that has already finished, so the state is
        // looked at first. Without that, a window that closed early would count as one that did
        // not end.
        return m_process.state() == QProcess::NotRunning || m_process.waitForFinished(waitLimitMs);
    }

    // Ends it, then everything it wrote that was not read yet.
    QString stopAndReadRest()
    {
        // Killing first makes the answer final: nothing can be written after the read. Lines
        // already taken by readLine() are not in the result.
        stop();
        return QString::fromUtf8(m_process.readAllStandardOutput());
    }

private:
    // Does nothing once the process has ended, so the destructor may run it again after
    // stopAndReadRest(). The wait after the kill reaps the process and collects its last output.
    void stop()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(waitLimitMs);
        }
    }

    QProcess m_process;
};

// A private dbus-daemon and the test's connection to it.
class PrivateBus
{
public:
    // The members are initialised in the order of their declaration: the daemon has to run before
    // m_address can read the address, which it prints as its first line. With --nofork the daemon
    // stays the direct child, so killing the Child ends it. If it did not start, the address is
    // empty, which the fixture's SetUp checks.
    explicit PrivateBus(const QString& name)
        : m_daemon(QStringLiteral("dbus-daemon"),
                   {QStringLiteral("--session"), QStringLiteral("--nofork"),
                    QStringLiteral("--print-address=1")},
                   Child::DropStderr),
          m_name(name), m_address(m_daemon.readLine())
    {
        QDBusConnection::connectToBus(m_address, m_name);
    }
    // The body runs before the members are destroyed, so the connection's name is given up while
    // the daemon is still running.
    ~PrivateBus() { QDBusConnection::disconnectFromBus(m_name); }
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    // Looks the connection up by its registered name, so two buses that live at the same time need
    // different names.
    QDBusConnection connection() const { return QDBusConnection(m_name); }
    const QString& address() const { return m_address; }

private:
    Child m_daemon;
    QString m_name;
    QString m_address;
};

// Asks the bus daemon itself and not the service, so the question can be put before the service
// exists.
bool hasOwner(const QDBusConnection& bus, const QString& name)
{
    QDBusMessage question = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
    question << name;
    return bus.call(question).arguments().value(0).toBool();
}

// Changes a copy that is handed to the child. The test process keeps its own bus variables.
QProcessEnvironment environmentFor(const PrivateBus& bus)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Whichever bus the mock picks, it is this one.
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
    environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), bus.address());
    return environment;
}

// "Logout(u 1)": a call as the mock recorded it, with its arguments' types.
QString describe(const QString& member, const QVariantList& arguments)
{
    // The type codes come from the arguments as they arrived, so a value sent with the wrong type
    // fails the comparison even if it prints the same. For Logout with the booleans false and true
    // the parts are "b false" and "b true", giving "Logout(b false, b true)"; without arguments it
    // is "Reboot()".
    QStringList parts;
    for (const QVariant& argument : arguments) {
        parts << QString::fromLatin1(QDBusMetaType::typeToSignature(argument.metaType())) +
                     QLatin1Char(' ') + argument.toString();
    }
    return member + QLatin1Char('(') + parts.join(QStringLiteral(", ")) + QLatin1Char(')');
}

// A python3-dbusmock service owning `name` on a private bus.
class Mock
{
public:
    // The arguments go to dbusmock itself: either a service's name, path and interface, or a
    // template. `name` has to be the bus name that results, because up() waits for it. The
    // constructor does not wait, so up() comes before any other call.
    Mock(const PrivateBus& bus, const QString& name, const QStringList& arguments)
        : m_bus(bus.connection()), m_name(name),
          m_process(QStringLiteral("/usr/bin/python3"),
                    QStringList{QStringLiteral("-m"), QStringLiteral("dbusmock")} + arguments,
                    Child::ShowStderr, environmentFor(bus))
    {
    }

    bool up() const
    {
        return waitUntil([this] { return hasOwner(m_bus, m_name); });
    }

    // The error text, empty on success.
    std::string mockCall(const QString& path, const QString& method,
                         const QVariantList& arguments = {}) const
    {
        QDBusMessage message = QDBusMessage::createMethodCall(m_name, path, mockInterface, method);
        message.setArguments(arguments);
        const QDBusMessage reply = m_bus.call(message);
        return reply.type() == QDBusMessage::ReplyMessage ? std::string()
                                                          : reply.errorMessage().toStdString();
    }

    // The signatures use D-Bus type codes. With `code` left empty the method just records the call
    // and returns nothing. Otherwise `code` is Python run for each call, which may set `ret` to
    // give an answer or raise an exception to send an error.
    std::string addMethod(const QString& path, const QString& interface, const QString& method,
                          const QString& in, const QString& out = {},
                          const QString& code = {}) const
    {
        return mockCall(path, QStringLiteral("AddMethod"), {interface, method, in, out, code});
    }

    // The calls to the object at `path`, described and joined by "; ".
    std::string calls(const QString& path) const
    {
        // GetCalls answers with an array of structures, each holding a time, a method name and an
        // array of variants. The record covers one object, from the mock's start or the last
        // ClearCalls.
        const QDBusMessage reply = m_bus.call(QDBusMessage::createMethodCall(
            m_name, path, mockInterface, QStringLiteral("GetCalls")));
        // An error comes back as text and not as an empty string, or a test that expects no calls
        // would pass without having seen the record.
        if (reply.type() != QDBusMessage::ReplyMessage)
            return "GetCalls failed: " + reply.errorMessage().toStdString();
        QStringList described;
        // The const matters: QDBusArgument's const overloads of beginStructure() and the like read
        // a value, while the others write one.
        const auto list = reply.arguments().value(0).value<QDBusArgument>();
        list.beginArray();
        while (!list.atEnd()) {
            // The time is not used, but it is the first field of the structure and has to be read
            // to get to the name.
            qulonglong when = 0;
            QString member;
            QVariantList arguments;
            list.beginStructure();
            list >> when >> member;
            list.beginArray();
            while (!list.atEnd()) {
                // Each argument is wrapped in a variant. Unwrapping it lets describe() see the
                // type that was sent, such as "u", and not the variant around it.
                QDBusVariant argument;
                list >> argument;
                arguments << argument.variant();
            }
            list.endArray();
            list.endStructure();
            described << describe(member, arguments);
        }
        list.endArray();
        return described.join(QStringLiteral("; ")).toStdString();
    }

    // The calls, once there are any; a call that needs no reply comes late.
    std::string callsAfterSome(const QString& path) const
    {
        // The result of the wait is dropped on purpose: after a timeout the record is returned
        // empty, and the caller's comparison shows what was missing. It suits tests that expect a
        // call, since expecting none would take the full timeout.
        waitUntil([&] { return !calls(path).empty(); });
        return calls(path);
    }

private:
    QDBusConnection m_bus;
    QString m_name;
    Child m_process;
};

// Both buses with logind on the system bus, its session "c7" being
// $XDG_SESSION_ID, and no X display.
class SessionControlTest : public testing::Test
{
protected:
    // The order matters: the mock needs its bus, and AddSession needs the mock. A failed ASSERT
    // leaves just this function, so a derived SetUp has to look at HasFatalFailure() before it
    // goes on.
    void SetUp() override
    {
        ASSERT_FALSE(sessionBus.address().isEmpty()) << "dbus-daemon did not start";
        ASSERT_FALSE(systemBus.address().isEmpty()) << "dbus-daemon did not start";
        ASSERT_TRUE(logind.up()) << "the logind mock did not start";
        ASSERT_EQ(logind.mockCall(logindPath, QStringLiteral("AddSession"),
                                  {QStringLiteral("c7"), QStringLiteral("seat0"), 1000u,
                                   QStringLiteral("user"), true}),
                  "");
        // Empties the record last, so that what logindCalls() returns later comes from the request
        // under test and not from this preparation.
        ASSERT_EQ(logind.mockCall(logindPath, QStringLiteral("ClearCalls")), "");
    }

    SessionOutcome request(SessionRequest what, long ownPid = 0) const
    {
        return requestReported(what, ownPid).outcome.value();
    }

    // Builds a new control for each request, so no state passes from one request to the next, and
    // the environment is read as the test has set it by then. ownPid names the process whose
    // windows count as the caller's own; the tests without such a window leave it at 0.
    Reported requestReported(SessionRequest what, long ownPid = 0,
                             std::chrono::milliseconds closeWait = 2s) const
    {
        DBusSessionControl control(sessionBus.connection(), systemBus.connection(),
                                   {10s, closeWait, ownPid});
        return waitFor(control, what);
    }

    std::string logindCalls() const { return logind.calls(logindPath); }
    std::string sessionCalls() const { return logind.calls(sessionPath); }

    // The order of these members counts. The variables are set before any child starts, and logind
    // comes after the bus it is built on. Destruction runs the other way: the mock goes first,
    // then the buses, then the variables.
    ScopedEnvironment display{"DISPLAY", std::nullopt};
    ScopedEnvironment sessionId{"XDG_SESSION_ID", "c7"};
    PrivateBus sessionBus{QStringLiteral("session")};
    PrivateBus systemBus{QStringLiteral("system")};
    Mock logind{systemBus, logindName, {QStringLiteral("--template"), QStringLiteral("logind")}};
};

struct Method
{
    const char* name;
    // The D-Bus signature of the arguments: "u" is an unsigned 32-bit number, "bb" two booleans,
    // and an empty string means no arguments.
    const char* in;
};

struct Service
{
    const char* name;
    const char* path;
    const char* interface;
    // What the mock is taught to answer. The list may be empty: the service then just owns its
    // name, or the test adds a method of its own.
    std::vector<Method> methods;
};

const Service gnome{"org.gnome.SessionManager",
                    "/org/gnome/SessionManager",
                    "org.gnome.SessionManager",
                    {{"Logout", "u"}, {"Reboot", ""}}};
// Its Reboot shows a dialog.
const Service cinnamon{"org.cinnamon.SessionManager",
                       "/org/cinnamon/SessionManager",
                       "org.cinnamon.SessionManager",
                       {{"Logout", "u"}, {"Reboot", ""}, {"RequestReboot", ""}}};
// Has no plain Reboot, while gnome has no RequestReboot and cinnamon has both. Together the three
// show which method is chosen: RequestReboot where it exists, else Reboot.
const Service olderMate{"org.mate.SessionManager",
                        "/org/mate/SessionManager",
                        "org.mate.SessionManager",
                        {{"Logout", "u"}, {"RequestReboot", ""}}};
// Has no methods: it is there so that its name is owned on the bus. The calls are expected at
// kdeShutdown, which therefore stands last in the KDE rows.
const Service ksmserver{"org.kde.ksmserver", "/KSMServer", "org.kde.KSMServerInterface", {}};
const Service kdeShutdown{
    "org.kde.Shutdown", "/Shutdown", "org.kde.Shutdown", {{"logout", ""}, {"logoutAndReboot", ""}}};
// The interface is spelled differently from the service name, "Session.Manager" against
// "SessionManager", so neither can be derived from the other.
const Service xfce{"org.xfce.SessionManager",
                   "/org/xfce/SessionManager",
                   "org.xfce.Session.Manager",
                   {{"Logout", "bb"}, {"Restart", "b"}}};
const Service lxqt{
    "org.lxqt.session", "/LXQtSession", "org.lxqt.session", {{"logout", ""}, {"reboot", ""}}};

// Failures are recorded without stopping the test, and the pointer returned is not null, so
// callers can use it directly. The methods are added after up(), because the mock cannot take them
// before it owns its name.
std::unique_ptr<Mock> startService(const PrivateBus& bus, const Service& service)
{
    auto mock = std::make_unique<Mock>(bus, QString::fromLatin1(service.name),
                                       QStringList{QString::fromLatin1(service.name),
                                                   QString::fromLatin1(service.path),
                                                   QString::fromLatin1(service.interface)});
    if (!mock->up())
        ADD_FAILURE() << service.name << " did not start";
    for (const Method& method : service.methods) {
        EXPECT_EQ(mock->addMethod(QString::fromLatin1(service.path),
                                  QString::fromLatin1(service.interface),
                                  QString::fromLatin1(method.name), QString::fromLatin1(method.in)),
                  "");
    }
    return mock;
}

struct DesktopCase
{
    const char* name;
    std::vector<Service> services; // the last one is called
    SessionRequest request;
    const char* expectedCalls;
};

// GoogleTest finds this through the argument's namespace and uses it to name the row in messages.
// Without it, the row would be printed as raw bytes.
void PrintTo(const DesktopCase& row, std::ostream* out)
{
    *out << row.name;
}

class DesktopTest : public SessionControlTest, public testing::WithParamInterface<DesktopCase>
{
};

TEST_P(DesktopTest, AsksTheSessionManagerAndNotLogind)
{
    const DesktopCase& row = GetParam();
    // Holds the mocks to the end of the test; a mock destroyed earlier would take its service off
    // the bus and its record with it.
    std::vector<std::unique_ptr<Mock>> services;
    for (const Service& service : row.services)
        services.push_back(startService(sessionBus, service));

    const SessionOutcome outcome = request(row.request);

    EXPECT_EQ(outcome.result, SessionResult::Accepted) << outcome.reason;
    EXPECT_EQ(outcome.reason, "");
    const QString called = QString::fromLatin1(row.services.back().path);
    EXPECT_EQ(services.back()->callsAfterSome(called), row.expectedCalls);
    // Going to logind as well would end the session over the head of the session manager that has
    // just accepted the request.
    EXPECT_EQ(logindCalls(), "");
    EXPECT_EQ(sessionCalls(), "");
}

// Defined after the services because it copies them: objects of one source file are initialised
// from top to bottom. GnomeRestart expects the same call as GnomeLogout, since for the session
// manager a restart is a logout.
const DesktopCase desktopCases[] = {
    {"GnomeLogout", {gnome}, SessionRequest::Logout, "Logout(u 1)"},
    {"GnomeRestart", {gnome}, SessionRequest::Restart, "Logout(u 1)"},
    {"GnomeReboot", {gnome}, SessionRequest::Reboot, "Reboot()"},
    {"CinnamonLogout", {cinnamon}, SessionRequest::Logout, "Logout(u 1)"},
    {"CinnamonReboot", {cinnamon}, SessionRequest::Reboot, "RequestReboot()"},
    {"OlderMateReboot", {olderMate}, SessionRequest::Reboot, "RequestReboot()"},
    {"KdeLogout", {ksmserver, kdeShutdown}, SessionRequest::Logout, "logout()"},
    {"KdeReboot", {ksmserver, kdeShutdown}, SessionRequest::Reboot, "logoutAndReboot()"},
    {"XfceLogout", {xfce}, SessionRequest::Logout, "Logout(b false, b true)"},
    {"XfceReboot", {xfce}, SessionRequest::Reboot, "Restart(b true)"},
    {"LxqtLogout", {lxqt}, SessionRequest::Logout, "logout()"},
    {"LxqtReboot", {lxqt}, SessionRequest::Reboot, "reboot()"},
};

INSTANTIATE_TEST_SUITE_P(Desktops, DesktopTest, testing::ValuesIn(desktopCases),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(SessionControlTest, AnErrorFromTheSessionManagerChangesNothing)
{
    // Started without gnome's methods, so that the failing Logout added below is the one there is.
    // The mock turns the exception into a D-Bus error with that name and text, and the reason has
    // to carry both.
    const auto manager = startService(sessionBus, {gnome.name, gnome.path, gnome.interface, {}});
    ASSERT_EQ(
        manager->addMethod(
            QString::fromLatin1(gnome.path), QString::fromLatin1(gnome.interface),
            QStringLiteral("Logout"), QStringLiteral("u"), {},
            QStringLiteral("raise dbus.exceptions.DBusException('Logout has been locked down', "
                           "name='org.gnome.SessionManager.Error.LockedDown')")),
        "");

    const SessionOutcome outcome = request(SessionRequest::Logout);

    EXPECT_EQ(outcome.result, SessionResult::Failed) << outcome.reason;
    EXPECT_TRUE(contains(outcome.reason, "Logout has been locked down")) << outcome.reason;
    EXPECT_TRUE(contains(outcome.reason, "org.gnome.SessionManager.Error.LockedDown"))
        << outcome.reason;
    // A session manager that refuses has the last word. Falling back to logind here would get
    // round a desktop where logging out is locked.
    EXPECT_EQ(logindCalls(), "");
    EXPECT_EQ(sessionCalls(), "");
}

class EndSessionTest : public SessionControlTest, public testing::WithParamInterface<SessionRequest>
{
};

TEST_P(EndSessionTest, WithoutSessionManagerLogindEndsTheSession)
{
    const SessionOutcome outcome = request(GetParam());

    EXPECT_EQ(outcome.result, SessionResult::Accepted) << outcome.reason;
    // The exact text also rules out further calls to the manager. GetSession turns the id into the
    // path of an object, and Terminate is then recorded on that object.
    EXPECT_EQ(logindCalls(), "GetSession(s c7)");
    EXPECT_EQ(sessionCalls(), "Terminate()");
}

INSTANTIATE_TEST_SUITE_P(LogoutAndRestart, EndSessionTest,
                         testing::Values(SessionRequest::Logout, SessionRequest::Restart),
                         [](const auto& p) {
                             return p.param == SessionRequest::Logout ? "Logout" : "Restart";
                         });

TEST_F(SessionControlTest, WithoutAKnownSessionItFails)
{
    struct Case
    {
        std::optional<std::string> id;
        const char* reason;
        const char* logindCalls;
    };
    const Case cases[] = {
        {std::nullopt, "XDG_SESSION_ID is not set", ""},
        // The mock hands out a path for any id; the session is not there.
        {"c99", "org.freedesktop.login1 answered Terminate with an error", "GetSession(s c99)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        // Replaces the fixture's "c7" for one turn of the loop; an empty optional removes the
        // variable.
        const ScopedEnvironment id("XDG_SESSION_ID", c.id);
        // Each turn starts from an empty record, or the second case would also see the calls of an
        // earlier one.
        ASSERT_EQ(logind.mockCall(logindPath, QStringLiteral("ClearCalls")), "");

        const SessionOutcome outcome = request(SessionRequest::Logout);

        EXPECT_EQ(outcome.result, SessionResult::Failed) << outcome.reason;
        EXPECT_TRUE(contains(outcome.reason, c.reason)) << outcome.reason;
        EXPECT_EQ(logindCalls(), c.logindCalls);
        EXPECT_EQ(sessionCalls(), "");
    }
}

TEST_F(SessionControlTest, ALateAnswerLeavesTheCallerLiveAndASecondRequestIsRefused)
{
    const auto manager = startService(sessionBus, {gnome.name, gnome.path, gnome.interface, {}});
    // The mock sleeps 1.5 s before it answers. That leaves time for the second request to arrive
    // while the first is pending, and for the timer below to tick.
    ASSERT_EQ(manager->addMethod(QString::fromLatin1(gnome.path),
                                 QString::fromLatin1(gnome.interface), QStringLiteral("Logout"),
                                 QStringLiteral("u"), {},
                                 QStringLiteral("import time; time.sleep(1.5)")),
              "");
    DBusSessionControl control(sessionBus.connection(), systemBus.connection(), {10s, 2s, 0});
    std::optional<SessionOutcome> outcome;
    bool secondReported = false;
    int ticks = 0;
    QEventLoop loop;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] { ++ticks; });
    tick.start(50);
    QTimer::singleShot(waitLimitMs, &loop, &QEventLoop::quit);

    EXPECT_TRUE(control.request(SessionRequest::Logout, {{}, [&](const SessionOutcome& o) {
                                                             outcome = o;
                                                             loop.quit();
                                                         }}));
    // Checked straight after request() returned: the outcome may arrive only through the event
    // loop, which has not run yet.
    EXPECT_FALSE(outcome) << "the request waited for the answer";
    EXPECT_FALSE(control.request(SessionRequest::Reboot,
                                 {{}, [&](const SessionOutcome&) { secondReported = true; }}));
    if (!outcome)
        loop.exec();

    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->result, SessionResult::Accepted) << outcome->reason;
    // At one tick every 50 ms, 1.5 s has room for about 30. Asking for 5 leaves a wide margin for
    // a busy machine, yet a blocked loop would not reach it.
    EXPECT_GE(ticks, 5) << "the event loop did not run while the answer was awaited";
    EXPECT_FALSE(secondReported);
    // The refused Reboot must leave no trace on the bus, so the first request's call is all that
    // is recorded.
    EXPECT_EQ(manager->calls(QString::fromLatin1(gnome.path)), "Logout(u 1)");
}

struct RebootCase
{
    // logind's own answers: "yes", "no", "na" where rebooting is not supported, and "challenge"
    // where the user has to authenticate first.
    const char* canReboot;
    bool goesAhead; // else it fails, to be shown, before any window is asked
};

void PrintTo(const RebootCase& row, std::ostream* out)
{
    *out << row.canReboot;
}

class RebootTest : public SessionControlTest, public testing::WithParamInterface<RebootCase>
{
};

TEST_P(RebootTest, WithoutSessionManagerLogindRebootsWhenItMay)
{
    const RebootCase& row = GetParam();
    // Puts this row's answer in place of the template's CanReboot. For "no" the code becomes ret =
    // 'no', and the mock returns what `ret` holds.
    ASSERT_EQ(logind.addMethod(logindPath, QStringLiteral("org.freedesktop.login1.Manager"),
                               QStringLiteral("CanReboot"), {}, QStringLiteral("s"),
                               QStringLiteral("ret = '%1'").arg(QLatin1String(row.canReboot))),
              "");

    const SessionOutcome outcome = request(SessionRequest::Reboot);

    EXPECT_EQ(outcome.result, row.goesAhead ? SessionResult::Accepted : SessionResult::Failed)
        << outcome.reason;
    if (row.goesAhead) {
        // The argument true allows logind to ask the user to authenticate, without which the
        // "challenge" answer could not lead to a reboot.
        EXPECT_EQ(logindCalls(), "CanReboot(); Reboot(b true)");
    } else {
        EXPECT_EQ(logindCalls(), "CanReboot()");
        EXPECT_TRUE(contains(outcome.reason, row.canReboot)) << outcome.reason;
    }
    EXPECT_EQ(sessionCalls(), "");
}

INSTANTIATE_TEST_SUITE_P(CanRebootAnswers, RebootTest,
                         testing::Values(RebootCase{"yes", true}, RebootCase{"challenge", true},
                                         RebootCase{"no", false}, RebootCase{"na", false}),
                         [](const auto& p) { return std::string(p.param.canReboot); });

TEST_F(SessionControlTest, WithoutBusesNothingHappens)
{
    // Nothing listens at this path, so the result is a connection that is not connected. It is
    // still registered under its name, which is why the test gives the name up at the end.
    const QDBusConnection nowhere = QDBusConnection::connectToBus(
        QStringLiteral("unix:path=/nonexistent/bus"), QStringLiteral("nowhere"));

    DBusSessionControl neither(nowhere, nowhere);
    const SessionOutcome noBus = *waitFor(neither, SessionRequest::Logout).outcome;
    EXPECT_EQ(noBus.result, SessionResult::Failed);
    EXPECT_TRUE(contains(noBus.reason, "there is no session bus")) << noBus.reason;

    // No session manager on the session bus, and no logind to fall back to.
    DBusSessionControl sessionOnly(sessionBus.connection(), nowhere);
    // The session bus works but has no session manager, so the request moves on to logind and
    // fails there, with a reason that names the other bus.
    const SessionOutcome noSystemBus = *waitFor(sessionOnly, SessionRequest::Reboot).outcome;
    EXPECT_EQ(noSystemBus.result, SessionResult::Failed);
    EXPECT_TRUE(contains(noSystemBus.reason, "there is no system bus")) << noSystemBus.reason;

    QDBusConnection::disconnectFromBus(QStringLiteral("nowhere"));
}

// A display number that no X server takes while it lives: its lock file is
// held in this process's name, as a server holds its own.
class ReservedDisplay
{
public:
    ReservedDisplay()
    {
        for (m_number = 9999; m_number < 10100; ++m_number) {
            m_lock = "/tmp/.X" + std::to_string(m_number) + "-lock";
            // O_EXCL makes taking the number atomic: if the file exists, another process holds the
            // number and the next one is tried. Other errors skip the number too, so a /tmp that
            // cannot be written to ends in the exception below.
            const int fd = ::open(m_lock.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0444);
            if (fd < 0)
                continue;
            const std::string pid = std::to_string(::getpid());
            // The form X servers use: the process id right-aligned in ten characters, then a
            // newline. For 1234 that is six spaces, the number and the newline, 11 bytes in all. A
            // server reads it, finds the process alive and leaves the display alone.
            const std::string text = std::string(10 - pid.size(), ' ') + pid + "\n";
            const bool written =
                ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
            ::close(fd);
            // A server may have a socket without a lock file, so holding the lock does not prove
            // that the number is free.
            if (written && !std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(m_number)))
                return;
            // Gives back the lock taken in this turn. An exception from the constructor skips the
            // destructor, so no file may be left over when the loop ends.
            std::filesystem::remove(m_lock);
        }
        throw std::runtime_error("no free display number to reserve");
    }
    ~ReservedDisplay() { std::filesystem::remove(m_lock); }
    ReservedDisplay(const ReservedDisplay&) = delete;
    ReservedDisplay& operator=(const ReservedDisplay&) = delete;

    std::string name() const { return ":" + std::to_string(m_number); }

private:
    int m_number = 0;
    std::string m_lock;
};

TEST_F(SessionControlTest, ADisplayThatCannotBeOpenedStopsEverything)
{
    const ReservedDisplay unused;
    display.set(unused.name());

    const SessionOutcome outcome = request(SessionRequest::Logout);

    EXPECT_EQ(outcome.result, SessionResult::Failed) << outcome.reason;
    EXPECT_TRUE(
        contains(outcome.reason, "the X display \"" + unused.name() + "\" cannot be opened"))
        << outcome.reason;
    // A display that cannot be opened is not the same as one without windows: programs may be
    // running there unseen, so the session must stay.
    EXPECT_EQ(sessionCalls(), "");
}

// The windows step, on Xvfb with openbox (_NET_CLIENT_LIST), with no window
// manager (the root's mapped children), or after openbox died (the root's
// children with WM_STATE, despite the stale client list).
struct Window
{
    enum Kind
    {
        Own,   // the caller's own
        Other, // another program's
        Dock,  // a panel
    };
    // A "close" window goes when asked, a "refuse" window writes "asked" and stays, and a "deaf"
    // one is expected to stay without having been asked.
    const char* mode; // session_test_window's: close, refuse, deaf
    const char* title;
    Kind kind;
    // Whether the request is expected to reach this window. It is false for the caller's own
    // window and for panels, and also for a deaf window, which nevertheless counts as one that did
    // not close.
    bool asked;
};

struct WindowsCase
{
    const char* name;
    std::vector<Window> windows;
    SessionResult result;
    // Has to occur somewhere in the reported reason, so "" accepts any. In TwoStay it stops at the
    // colon, which leaves the order of the two titles open.
    const char* reason;
    // Where no window will close, the wait need not be long to prove it.
    std::chrono::milliseconds closeWait = std::chrono::seconds(2);
};

const WindowsCase windowsCases[] = {
    {"NoOtherWindow", {}, SessionResult::Accepted, ""},
    {"AllClose",
     {{"close", "Editor", Window::Other, true}, {"close", "Viewer", Window::Other, true}},
     SessionResult::Accepted,
     ""},
    // A window that stays is a refusal, which the bar does not report.
    {"OneRefuses",
     {{"close", "Editor", Window::Other, true}, {"refuse", "Stubborn", Window::Other, true}},
     SessionResult::Refused,
     "1 window did not close: \"Stubborn\""},
    {"OneCannotBeAsked",
     {{"close", "Editor", Window::Other, true}, {"deaf", "Deaf", Window::Other, false}},
     SessionResult::Refused,
     "1 window did not close: \"Deaf\""},
    {"TwoStay",
     {{"refuse", "Stubborn", Window::Other, true}, {"deaf", "Deaf", Window::Other, false}},
     SessionResult::Refused,
     "2 windows did not close:",
     std::chrono::milliseconds(200)},
    {"OwnWindowIsNotAsked",
     {{"close", "Editor", Window::Other, true}, {"refuse", "Bar", Window::Own, false}},
     SessionResult::Accepted,
     ""},
    {"PanelIsNotAsked", {{"refuse", "Panel", Window::Dock, false}}, SessionResult::Accepted, ""},
};

void PrintTo(const WindowsCase& row, std::ostream* out)
{
    *out << row.name;
}

enum class Manager
{
    None,
    Openbox,
    OpenboxDied,
};

// Indexed by the value of Manager, so the names have to stay in the order of the enumerators.
const char* const managerNames[] = {"NoWindowManager", "Openbox", "OpenboxDied"};

void PrintTo(Manager manager, std::ostream* out)
{
    *out << managerNames[static_cast<int>(manager)];
}

class WindowsTest : public SessionControlTest,
                    public testing::WithParamInterface<std::tuple<Manager, WindowsCase>>
{
protected:
    void SetUp() override
    {
        SessionControlTest::SetUp();
        // An ASSERT that failed in the base SetUp returned from that function alone; going on
        // would start programs for a test that is already lost.
        if (HasFatalFailure())
            return;
        // With -displayfd 1, Xvfb picks a free display itself and writes its number to standard
        // output once it accepts clients. A line of "5" becomes the display ":5".
        const QString number = xvfb.readLine();
        ASSERT_FALSE(number.isEmpty()) << "Xvfb did not start";
        display.set(":" + number.toStdString());
        if (std::get<0>(GetParam()) != Manager::None) {
            windowManager = std::make_unique<Child>(QStringLiteral("openbox"),
                                                    QStringList{QStringLiteral("--sm-disable"),
                                                                QStringLiteral("--startup"),
                                                                QStringLiteral("echo ready")},
                                                    Child::DropStderr);
            // It writes its messages to stdout too.
            QString line;
            // Skips openbox's other messages until the startup command's "ready" appears, which
            // tells that openbox is running. An empty line means that nothing more came, and ends
            // the loop so that the ASSERT can fail.
            do
                line = windowManager->readLine();
            while (!line.isEmpty() && line != QStringLiteral("ready"));
            ASSERT_EQ(line.toStdString(), "ready") << "openbox did not start";
        }
    }

    // Killed, openbox leaves its _NET_CLIENT_LIST behind, naming the
    // windows that the server hands back to the root.
    void killWindowManager()
    {
        // Returns the window id that the property names, as the last word of xprop's output: "...
        // window id # 0x400007" gives "0x400007". The result is empty when xprop fails, as it does
        // for a window that no longer exists.
        const auto wmCheck = [](const QStringList& where) {
            QProcess xprop;
            xprop.start(QStringLiteral("xprop"),
                        where + QStringList{QStringLiteral("-notype"),
                                            QStringLiteral("_NET_SUPPORTING_WM_CHECK")});
            xprop.waitForFinished(waitLimitMs);
            const QString text = QString::fromLatin1(xprop.readAllStandardOutput()).trimmed();
            return xprop.exitCode() == 0 ? text.section(QLatin1Char(' '), -1) : QString();
        };
        const QString check = wmCheck({QStringLiteral("-root")});
        ASSERT_FALSE(check.isEmpty());
        windowManager.reset();
        // The kill ends the process, but the server tidies up after it in its own time. The check
        // window belonged to openbox, so once it is gone the server has dealt with openbox's end.
        // Asking the root would not tell, as its properties stay.
        ASSERT_TRUE(waitUntil([&] { return wmCheck({QStringLiteral("-id"), check}).isEmpty(); }));
    }

    // The display must outlive its clients: -noreset keeps the server from starting afresh when
    // the last one disconnects. The window manager is declared after the server and therefore goes
    // before it.
    Child xvfb{QStringLiteral("Xvfb"),
               {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                QStringLiteral("0"), QStringLiteral("640x480x24"), QStringLiteral("-nolisten"),
                QStringLiteral("tcp"), QStringLiteral("-noreset")},
               Child::DropStderr};
    std::unique_ptr<Child> windowManager;
};

TEST_P(WindowsTest, AsksEveryOtherWindowAndEndsTheSessionOnlyWhenAllWent)
{
    const WindowsCase& row = std::get<1>(GetParam());
    std::vector<std::unique_ptr<Child>> windows;
    long ownPid = 0;
    for (const Window& window : row.windows) {
        QStringList arguments{QString::fromLatin1(window.mode), QString::fromLatin1(window.title)};
        if (window.kind == Window::Dock)
            arguments << QStringLiteral("--dock");
        windows.push_back(std::make_unique<Child>(QStringLiteral(SESSION_TEST_WINDOW), arguments));
        // Each window writes a line once it is shown. Waiting for it makes sure that the request
        // finds the window, and takes the line out of the way, so the next one read can be
        // "asked".
        ASSERT_FALSE(windows.back()->readLine().isEmpty()) << window.title << " did not show";
        if (window.kind == Window::Own)
            ownPid = windows.back()->pid();
    }
    // Killed after the windows were shown, so that the client list left behind does name them.
    if (std::get<0>(GetParam()) == Manager::OpenboxDied) {
        ASSERT_NO_FATAL_FAILURE(killWindowManager());
    }

    const Reported reported = requestReported(SessionRequest::Logout, ownPid, row.closeWait);
    const SessionOutcome& outcome = *reported.outcome;

    EXPECT_EQ(outcome.result, row.result) << outcome.reason;
    // Input is held off while the windows have their chance to close.
    EXPECT_EQ(reported.waits, (std::vector<bool>{true, false}));
    EXPECT_TRUE(contains(outcome.reason, row.reason)) << outcome.reason;
    EXPECT_EQ(sessionCalls(), row.result == SessionResult::Accepted ? "Terminate()" : "");
    for (std::size_t i = 0; i < windows.size(); ++i) {
        const Window& window = row.windows[i];
        if (window.asked && std::string_view(window.mode) == "close") {
            EXPECT_TRUE(windows[i]->ends()) << window.title << " did not close";
        } else if (window.asked) {
            // After a short wait the request may still be on its way.
            EXPECT_EQ(windows[i]->readLine().toStdString(), "asked") << window.title;
            // The line "asked" has just been read, so the check below would no longer find it.
            continue;
        }
        // That a window was not asked can be told only once it can write nothing more, so it is
        // killed before the rest is read. A window that closed by itself is checked here too, and
        // must have written "asked" before it went.
        const bool asked = windows[i]->stopAndReadRest().contains(QStringLiteral("asked"));
        EXPECT_EQ(asked, window.asked) << window.title;
    }
}

// Joins both parameters into a name such as "Openbox_AllClose". GoogleTest needs the names to be
// unique and made of letters, digits and underscores.
std::string testName(const testing::TestParamInfo<WindowsTest::ParamType>& info)
{
    return managerNames[static_cast<int>(std::get<0>(info.param))] + std::string("_") +
           std::get<1>(info.param).name;
}

// Runs each of the 7 rows under each of the 3 managers, 21 tests, because the result must not
// depend on how the windows are found.
INSTANTIATE_TEST_SUITE_P(Windows, WindowsTest,
                         testing::Combine(testing::Values(Manager::None, Manager::Openbox,
                                                          Manager::OpenboxDied),
                                          testing::ValuesIn(windowsCases)),
                         testName);

} // namespace
} // namespace loftbar

int main(int argc, char** argv)
{
    // Takes GoogleTest's own options out of argv before Qt gets to see the rest.
    testing::InitGoogleTest(&argc, argv);
    // Blocking D-Bus calls and the wait for windows run its event loop.
    QCoreApplication app(argc, argv);
    // Runs while `app` is alive: the event loops, timers and processes of the tests all need it.
    return RUN_ALL_TESTS();
}
