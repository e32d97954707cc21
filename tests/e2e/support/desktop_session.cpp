#include "support/desktop_session.h"

#include "support/common.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <stdexcept>
#include <string_view>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>

namespace loftbar::e2e {
namespace {

std::unique_ptr<DesktopSession> runningSession;

// A developer's desktop must not reach into the tests: another platform,
// scaling, styles, input methods, or a real session to end.
const char* const inheritedVariablesToDrop[] = {
    "QT_QPA_PLATFORM",
    "QT_QPA_PLATFORMTHEME",
    "QT_STYLE_OVERRIDE",
    "QT_SCALE_FACTOR",
    "QT_SCREEN_SCALE_FACTORS",
    "QT_AUTO_SCREEN_SCALE_FACTOR",
    "QT_FONT_DPI",
    "QT_IM_MODULE",
    "QT_ACCESSIBILITY",
    "QT_LINUX_ACCESSIBILITY_ALWAYS_ON",
    "GTK_IM_MODULE",
    "XMODIFIERS",
    "WAYLAND_DISPLAY",
    "XAUTHORITY",
    "SESSION_MANAGER",
    "XDG_SESSION_ID",
    "XDG_SESSION_TYPE",
    "XDG_CURRENT_DESKTOP",
    "DESKTOP_SESSION",
    "AT_SPI_BUS_ADDRESS",
};

// Keeps error messages short: of a 5000-byte log only bytes 3000 to 4999 are returned.
std::string logTail(const std::filesystem::path& log)
{
    const std::string text = readFile(log);
    return text.size() > 2000 ? text.substr(text.size() - 2000) : text;
}

std::vector<pid_t> childrenOf(pid_t parent)
{
    std::vector<pid_t> children;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        // /proc also lists entries such as "meminfo"; only names made wholly of digits are
        // processes.
        if (name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        // The fields after the command name, which may itself hold blanks and ')'.
        const std::string stat = readFile(entry.path() / "stat");
        const std::size_t close = stat.rfind(')');
        // A text without ')', such as an empty one, has no fields to parse, so that process is
        // passed over.
        if (close == std::string::npos) {
            continue;
        }
        // For "42 (a) b) S 7" the last ')' leaves " S 7": state S, parent 7. The state is read
        // only to get past it.
        char state = 0;
        int ppid = 0;
        if (std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &ppid) == 2 && ppid == parent) {
            children.push_back(std::stoi(name));
        }
    }
    return children;
}

} // namespace

DesktopSession::DesktopSession(ScreenSize screen, WindowManager windowManager, ManagerConfig config)
    : m_screen(screen), m_manager(windowManager), m_config(config), m_root("loftbar-e2e-"),
      m_env(ProcessEnvironment::current())
{
    // Orphans of launched programs come back to the test process, which
    // can then reap them instead of leaving them running.
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);

    for (const char* name : inheritedVariablesToDrop) {
        m_env.unset(name);
        ::unsetenv(name);
    }
    const auto makeDir = [this](const std::string& name) {
        const std::filesystem::path dir = root() / name;
        std::filesystem::create_directory(dir);
        std::filesystem::permissions(dir, std::filesystem::perms::owner_all);
        return dir.string();
    };
    setEnv("XDG_RUNTIME_DIR", makeDir("runtime"));
    setEnv("XDG_CONFIG_HOME", makeDir("config"));
    setEnv("XDG_DATA_HOME", makeDir("data"));
    setEnv("XDG_CACHE_HOME", makeDir("cache"));
    setEnv("XDG_STATE_HOME", makeDir("state"));
    // Nothing listens here until startSystemBus(): a test can never reach
    // the machine's real logind.
    setEnv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + (root() / "no-system-bus").string());

    if (isWaylandCompositor(windowManager)) {
        startWaylandDesktop();
        return;
    }
    const std::string size =
        std::to_string(screen.width) + "x" + std::to_string(screen.height) + "x24";
    Pipe displayPipe = makePipe();
    m_xvfb = spawn(
        {"Xvfb", "-displayfd", "3", "-screen", "0", size, "-nolisten", "tcp", "-noreset", "-br"},
        {.stdoutPath = root() / "xvfb.log",
         .stderrPath = root() / "xvfb.log",
         .passFd = displayPipe.write.get()});
    displayPipe.write.reset();
    try {
        m_display = ":" + readLine(displayPipe.read.get(), defaultTimeout, "Xvfb's display");
    } catch (const std::runtime_error& error) {
        throw std::runtime_error(std::string(error.what()) + "\n" + logTail(root() / "xvfb.log"));
    }
    setEnv("DISPLAY", m_display);
    m_x = std::make_unique<XConnection>(m_display);

    setEnv("DBUS_SESSION_BUS_ADDRESS", startBus("session-bus", m_sessionBus));

    startWindowManager();
}

void DesktopSession::startWaylandDesktop()
{
    // mutter and KWin offer their input and pixels on the session bus.
    setEnv("DBUS_SESSION_BUS_ADDRESS", startBus("session-bus", m_sessionBus));
    const std::string name(windowManagerName(m_manager));
    m_wayland = std::make_unique<WaylandDesktop>(m_manager, QSize(m_screen.width, m_screen.height),
                                                 root() / name, m_env);
    m_display = m_wayland->xDisplay();
    setEnv("DISPLAY", m_display);
    if (m_wayland->xAuthority())
        setEnv("XAUTHORITY", *m_wayland->xAuthority());
    // As in such a session; the bar itself keeps to XWayland.
    setEnv("WAYLAND_DISPLAY", m_wayland->waylandSocket());
    setEnv("XDG_SESSION_TYPE", "wayland");
    m_x = std::make_unique<XConnection>(m_display);
    m_x->useSeat(m_wayland->makeSeat());
    // Its X window manager runs inside it, and may come after XWayland.
    if (!waitUntil([&] { return m_x->windowManagerRunning() || !m_wayland->running(); }) ||
        !m_x->windowManagerManagesNewWindows())
        throw std::runtime_error(name + "'s X window manager did not take the screen");
}

void DesktopSession::startWindowManager()
{
    const std::string name = desktopName(m_manager, m_config);
    const std::filesystem::path log = root() / (name + ".log");
    const WindowManagerStart start = prepareWindowManager(m_manager, m_config, root() / name);
    ProcessEnvironment env = m_env;
    for (const auto& [variable, value] : start.environment) {
        env.set(variable, value);
    }
    m_windowManager = ChildProcess::spawn(start.argv, env, {.stdoutPath = log, .stderrPath = log});
    // A manager announces itself before it has looked at the windows already
    // there and may lose a map request sent meanwhile: it is ready once it
    // says so, or once it has managed a window mapped after the announcement.
    const auto saidReady = [&] {
        return start.readyFile.empty() || std::filesystem::exists(start.readyFile);
    };
    if (!waitUntil([&] {
            return (saidReady() && m_x->windowManagerRunning()) || !m_windowManager.running();
        }) ||
        !m_windowManager.running() ||
        (start.readyFile.empty() && !m_x->windowManagerManagesNewWindows())) {
        throw std::runtime_error(name + " did not take the screen\n" + logTail(log));
    }
    // No window but the test's: one of the manager's own start would take
    // the focus from them. Waiting ends early once one shows.
    bool started = true;
    if (!start.startedProperty.empty()) {
        waitUntil([&] {
            return m_x->rootHasProperty(start.startedProperty) || !m_x->clientWindows().empty();
        });
        started = m_x->rootHasProperty(start.startedProperty);
    }
    std::string problem;
    if (!started)
        problem += " did not finish its start (no " + start.startedProperty + " on the root);";
    const std::vector<std::string> others = m_x->clientWindows();
    if (!others.empty()) {
        problem += " windows mapped before the test:";
        for (const std::string& window : others)
            problem += " " + window;
    }
    if (!problem.empty())
        throw std::runtime_error(name + problem + "\n" + logTail(log));
}

DesktopSession::~DesktopSession()
{
    if (m_wayland) {
        m_x.reset();
        m_wayland.reset();
    }
    m_windowManager.stop();
    m_systemBus.stop();
    m_sessionBus.stop();
    m_x.reset();
    m_xvfb.stop();
    killStrays();
}

void DesktopSession::setEnv(const std::string& name, const std::string& value)
{
    m_env.set(name, value);
    ::setenv(name.c_str(), value.c_str(), 1);
}

std::string DesktopSession::startBus(const std::string& name, ChildProcess& bus)
{
    const std::filesystem::path log = root() / (name + ".log");
    Pipe addressPipe = makePipe();
    // --nofork keeps the daemon our direct child, so `bus` controls the real process. Both buses
    // use the --session configuration; the "system" one differs only in its name and in the
    // variable that points to it.
    bus = spawn({"dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=3",
                 "--address=unix:path=" + (root() / name).string()},
                {.stdoutPath = log, .stderrPath = log, .passFd = addressPipe.write.get()});
    addressPipe.write.reset();
    try {
        return readLine(addressPipe.read.get(), defaultTimeout, "the address of " + name);
    } catch (const std::runtime_error& error) {
        throw std::runtime_error(std::string(error.what()) + "\n" + logTail(log));
    }
}

// Programs started earlier keep the old address, as their environment was fixed at launch; call
// this before launching whatever needs the bus.
void DesktopSession::startSystemBus()
{
    if (!m_systemBus.running()) {
        setEnv("DBUS_SYSTEM_BUS_ADDRESS", startBus("system-bus", m_systemBus));
    }
}

ChildProcess DesktopSession::spawn(const std::vector<std::string>& argv,
                                   const SpawnOptions& options) const
{
    return ChildProcess::spawn(argv, m_env, options);
}

void DesktopSession::killStrays()
{
    std::set<pid_t> own;
    for (ChildProcess* process : {&m_xvfb, &m_sessionBus, &m_systemBus, &m_windowManager}) {
        if (process->running()) {
            own.insert(process->pid());
        }
    }
    if (m_wayland) {
        for (const pid_t pid : m_wayland->processIds()) {
            own.insert(pid);
        }
    }
    // Killing one stray can orphan its own children onto us, hence rounds.
    for (int round = 0; round < 10; ++round) {
        std::vector<pid_t> strays;
        for (const pid_t pid : childrenOf(::getpid())) {
            // A compositor's own helpers (XWayland) come back to the test
            // process too, but stay in its process group.
            if (own.count(pid) == 0 && own.count(::getpgid(pid)) == 0) {
                strays.push_back(pid);
            }
        }
        if (strays.empty()) {
            return;
        }
        for (const pid_t pid : strays) {
            ::kill(pid, SIGKILL);
        }
        for (const pid_t pid : strays) {
            while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
            }
        }
    }
}

void DesktopEnvironment::SetUp()
{
    try {
        runningSession = std::make_unique<DesktopSession>(m_screen, m_windowManager, m_config);
    } catch (const std::exception& error) {
        // A failed environment makes GoogleTest print its cases as skipped,
        // which ctest counts as a pass: end the run as failed instead.
        std::fprintf(stderr, "cannot start the desktop session: %s\n", error.what());
        std::exit(1);
    }
}

void DesktopEnvironment::TearDown()
{
    runningSession.reset();
}

// The reference is valid only until TearDown() destroys the session.
DesktopSession& desktop()
{
    if (!runningSession) {
        throw std::logic_error("no desktop session: register a DesktopEnvironment");
    }
    return *runningSession;
}

} // namespace loftbar::e2e
