/*
 * Starts mutter, KWin or sway headless with XWayland and builds the seat through which tests send
 * input and read pixels. Each start method writes a script for the compositor to run; the script
 * puts the display names in a file, and awaitReady waits for that file and fills the fields from
 * it. makeSeat relies on the socket found there. mutter gets input and pixels through a Python
 * helper, KWin gets input through WaylandInput and pixels through the helper, and sway uses
 * WaylandInput and grim.
 */
#include "support/wayland_desktops.h"

#include "support/common.h"
#include "support/wayland_input.h"

#include <QImage>
#include <cerrno>
#include <pwd.h>
#include <sstream>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace loftbar::e2e {
namespace {

// Compositors start slower than Xvfb, the more so on a loaded machine.
constexpr std::chrono::seconds startTimeout{60};

// At most the last 3000 bytes: of a 5000 byte log, the first 2000 are dropped. A log that doesn't
// exist gives an empty text, so error paths can call this without checking first.
std::string logTail(const std::filesystem::path& log)
{
    const std::string text = std::filesystem::exists(log) ? readFile(log) : std::string();
    return text.size() > 3000 ? text.substr(text.size() - 3000) : text;
}

// 1024 by 768 gives "1024x768", the form that both mutter's --virtual-monitor and sway's output
// mode take.
std::string sizeText(QSize size)
{
    return std::to_string(size.width()) + "x" + std::to_string(size.height());
}

// Run by the compositor once XWayland is up: writes what clients need to
// reach both servers, then stays while the test runs (mutter ends with the
// program it ran).
// `allowUser`: an X server of another user lets this one in.
void writeReadyScript(const std::filesystem::path& script, const std::filesystem::path& ready,
                      const std::string& allowUser = {})
{
    std::string text = "#!/bin/sh\n";
    // Access is granted before the ready file appears, so whoever waits for that file can connect
    // at once.
    if (!allowUser.empty())
        text += "xhost +si:localuser:" + allowUser + " >/dev/null\n";
    // The text goes to ready.part and is then renamed, which is atomic, so awaitReady can't read a
    // half-written file. The line order is the one awaitReady reads, and an unset variable leaves
    // its line empty. tail ends when the test process does, so the script doesn't outlive it.
    text += "printf '%s\\n%s\\n%s\\n' \"$DISPLAY\" \"$XAUTHORITY\" \"$WAYLAND_DISPLAY\" > '" +
            ready.string() + ".part'\nmv '" + ready.string() + ".part' '" + ready.string() +
            "'\nexec tail --pid=" + std::to_string(::getpid()) + " -f /dev/null\n";
    writeFile(script, text);
    // Others need read and execute too: when the tests run as root, sway runs this script as a
    // different user from the one who wrote it.
    std::filesystem::permissions(
        script, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                    std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                    std::filesystem::perms::others_exec);
}

// tests/e2e/support/compositor_bus_seat.py, over a socket on its descriptor 3.
class BusSeatHelper
{
public:
    // Returns once the helper has sent "ready" as its first line. Any other line, or none within
    // startTimeout, throws with the end of the helper's log.
    BusSeatHelper(const std::string& mode, const ProcessEnvironment& env,
                  const std::filesystem::path& folder)
        : m_folder(folder)
    {
        int ends[2];
        // SOCK_CLOEXEC keeps both ends from leaking into other programs the test starts; the
        // helper gets its end through passFd.
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
            throw std::runtime_error("cannot make a socket pair for the seat helper");
        m_channel = UniqueFd(ends[0]);
        // Kept only for the length of the constructor. After that the helper alone holds this end,
        // so when it exits, reads on m_channel meet the end of the stream.
        const UniqueFd theirs(ends[1]);
        m_log = folder / (mode + "-seat.log");
        m_process =
            ChildProcess::spawn({"/usr/bin/python3", LOFTBAR_E2E_BUS_SEAT, mode}, env,
                                {.stdoutPath = m_log, .stderrPath = m_log, .passFd = theirs.get()});
        const std::string first = answer(startTimeout, "the seat helper to start");
        if (first != "ready")
            throw std::runtime_error("the seat helper did not start: " + first + "\n" +
                                     logTail(m_log));
    }

    // One line out, one line back, so commands and replies stay in step. A reply that doesn't
    // start with "ok" becomes an exception; a good one is returned whole because shot reads the
    // numbers after the "ok".
    std::string call(const std::string& command)
    {
        const std::string line = command + "\n";
        if (::write(m_channel.get(), line.data(), line.size()) != static_cast<ssize_t>(line.size()))
            throw std::runtime_error("the seat helper went away\n" + logTail(m_log));
        const std::string reply = answer(defaultTimeout, command);
        if (!reply.starts_with("ok"))
            throw std::runtime_error(command + ": " + reply + "\n" + logTail(m_log));
        return reply;
    }

    // The pixels travel through a file and the reply describes them: "ok", width, height, bytes
    // per row and the number of a QImage format.
    QImage shot()
    {
        const auto file = m_folder / "screen.raw";
        std::istringstream reply(call("shot " + file.string()));
        std::string ok;
        int width = 0;
        int height = 0;
        int stride = 0;
        int format = 0;
        reply >> ok >> width >> height >> stride >> format;
        const std::string data = readFile(file);
        // Rows of 4096 bytes and a height of 768 need 3145728 bytes. A reply without width or
        // height leaves a zero there and fails here too, as does a file that can't be read, which
        // comes back empty.
        if (width <= 0 || height <= 0 || data.size() < static_cast<std::size_t>(stride) * height)
            throw std::runtime_error("the compositor's screenshot is cut short");
        // A deep copy: the image would otherwise keep pointing into `data`.
        return QImage(reinterpret_cast<const uchar*>(data.data()), width, height, stride,
                      static_cast<QImage::Format>(format))
            .convertToFormat(QImage::Format_RGB32)
            .copy();
    }

    pid_t pid() const { return m_process.pid(); }

private:
    // Where readLine throws, the error is thrown again with the end of the helper's log added, as
    // the cause often shows only there.
    std::string answer(std::chrono::milliseconds timeout, const std::string& what)
    {
        try {
            return readLine(m_channel.get(), timeout, what);
        } catch (const std::runtime_error& error) {
            throw std::runtime_error(std::string(error.what()) + "\n" + logTail(m_log));
        }
    }

    std::filesystem::path m_folder;
    std::filesystem::path m_log;
    UniqueFd m_channel;
    ChildProcess m_process;
};

// Input through the test's own Wayland client or mutter's D-Bus interface;
// pixels through KWin's or mutter's D-Bus interface or grim.
class CompositorSeat final : public DesktopSeat
{
public:
    // At least one of `input` and `bus` must be set. Events go to `input` when there is one and to
    // `bus` otherwise, while pixels come from `bus` when there is one and from grim otherwise.
    CompositorSeat(std::unique_ptr<WaylandInput> input, std::unique_ptr<BusSeatHelper> bus,
                   std::string grimSocket, ProcessEnvironment env, std::filesystem::path folder)
        : m_input(std::move(input)), m_bus(std::move(bus)), m_grimSocket(std::move(grimSocket)),
          m_env(std::move(env)), m_folder(std::move(folder))
    {
    }

    // Without a Wayland client, the point (10, 20) goes to the helper as "move 10 20".
    void movePointer(QPoint at) override
    {
        if (m_input)
            m_input->movePointer(at);
        else
            m_bus->call("move " + std::to_string(at.x()) + " " + std::to_string(at.y()));
    }

    void button(int code, bool down) override
    {
        if (m_input)
            m_input->button(code, down);
        else
            m_bus->call("button " + std::to_string(code) + (down ? " 1" : " 0"));
    }

    void key(int code, bool down) override
    {
        if (m_input)
            m_input->key(code, down);
        else
            m_bus->call("key " + std::to_string(code) + (down ? " 1" : " 0"));
    }

    QImage grab() override
    {
        // Tests m_bus and not m_input, since KWin has both and its pixels come from the helper.
        if (m_bus)
            return m_bus->shot();
        const auto file = m_folder / "screen.ppm";
        // Without this, a grim run that writes nothing could leave the picture of an earlier grab
        // to be loaded as the new one.
        std::filesystem::remove(file);
        ProcessEnvironment env = m_env;
        // A full path works here: libwayland then ignores XDG_RUNTIME_DIR, which in m_env isn't
        // the folder sway was given.
        env.set("WAYLAND_DISPLAY", m_grimSocket);
        ChildProcess grim = ChildProcess::spawn({"grim", "-t", "ppm", file.string()}, env,
                                                {.stderrPath = m_folder / "grim.log"});
        const auto code = grim.waitForExit(defaultTimeout);
        QImage image;
        if (code != 0 || !image.load(QString::fromStdString(file.string())))
            throw std::runtime_error("grim took no screenshot\n" + logTail(m_folder / "grim.log"));
        // Both ways of grabbing end in RGB32, so callers can compare images without minding where
        // they came from.
        return image.convertToFormat(QImage::Format_RGB32);
    }

    // -1 stands for no helper; processIds leaves it out.
    pid_t helperPid() const { return m_bus ? m_bus->pid() : -1; }

private:
    std::unique_ptr<WaylandInput> m_input;
    std::unique_ptr<BusSeatHelper> m_bus;
    std::string m_grimSocket;
    ProcessEnvironment m_env;
    std::filesystem::path m_folder;
};

} // namespace

// Returns only when both displays are known and throws otherwise. After a throw the destructor's
// body doesn't run, so ending the processes started so far is left to the members' own
// destructors.
WaylandDesktop::WaylandDesktop(WindowManager compositor, QSize screen,
                               const std::filesystem::path& folder,
                               const ProcessEnvironment& environment)
    : m_compositor(compositor), m_screen(screen), m_folder(folder), m_env(environment)
{
    std::filesystem::create_directories(folder);
    const std::string name(windowManagerName(compositor));
    m_log = folder / (name + ".log");
    // Set before the start methods copy m_env, so the compositor and the seat helper see the same
    // home. startSway replaces it in its own copy.
    m_env.set("HOME", folder.string());
    switch (compositor) {
    case WindowManager::Mutter:
        startMutter();
        break;
    case WindowManager::KWin:
        startKwin();
        break;
    case WindowManager::Sway:
        startSway();
        break;
    default:
        throw std::invalid_argument(name + " is no Wayland compositor");
    }
    awaitReady(name);
}

WaylandDesktop::~WaylandDesktop()
{
    // The compositor stops before the PipeWire services it may be using, and those stop in reverse
    // order of their start. Only mutter starts the two services, so stop() also gets called on
    // processes that never ran.
    m_process.stop();
    m_wireplumber.stop();
    m_pipewire.stop();
}

void WaylandDesktop::startMutter()
{
    // Its screen casts go through PipeWire, which needs a session manager.
    const auto runtime = std::filesystem::path(m_env.value("XDG_RUNTIME_DIR").value_or(""));
    m_pipewire = ChildProcess::spawn(
        {"pipewire"}, m_env,
        {.stdoutPath = m_folder / "pipewire.log", .stderrPath = m_folder / "pipewire.log"});
    // wireplumber is a client of PipeWire, so it is started only once the socket is there.
    if (!waitUntil([&] { return std::filesystem::exists(runtime / "pipewire-0"); }))
        throw std::runtime_error("PipeWire did not start\n" + logTail(m_folder / "pipewire.log"));
    m_wireplumber = ChildProcess::spawn(
        {"wireplumber"}, m_env,
        {.stdoutPath = m_folder / "wireplumber.log", .stderrPath = m_folder / "wireplumber.log"});
    const auto script = m_folder / "ready.sh";
    writeReadyScript(script, m_folder / "ready");
    // A copy, so that the change below reaches mutter but not the seat helper, which is started
    // with m_env.
    ProcessEnvironment env = m_env;
    // Its settings stay in memory: nothing of the user's is read or written.
    env.set("GSETTINGS_BACKEND", "memory");
    m_process = ChildProcess::spawn({"mutter", "--headless", "--wayland", "--virtual-monitor",
                                     sizeText(m_screen), "--wayland-display", "loftbar-mutter",
                                     "--", script.string()},
                                    env, {.stdoutPath = m_log, .stderrPath = m_log});
}

void WaylandDesktop::startKwin()
{
    // The packaged binary carries a file capability that a container may not
    // grant: a copy has none.
    const auto binary = m_folder / "kwin_wayland";
    // Overwriting lets a folder that already holds a copy be used again.
    std::filesystem::copy_file("/usr/bin/kwin_wayland", binary,
                               std::filesystem::copy_options::overwrite_existing);
    const auto script = m_folder / "ready.sh";
    writeReadyScript(script, m_folder / "ready");
    ProcessEnvironment env = m_env;
    // KWin otherwise keeps fake input and its screenshot interface from programs it doesn't know,
    // and both the test's client and the seat helper would be refused.
    env.set("KWIN_WAYLAND_NO_PERMISSION_CHECKS", "1");
    env.set("KWIN_SCREENSHOT_NO_PERMISSION_CHECKS", "1");
    m_process = ChildProcess::spawn({binary.string(), "--virtual", "--xwayland", "--no-lockscreen",
                                     "--width", std::to_string(m_screen.width()), "--height",
                                     std::to_string(m_screen.height()), "--socket", "loftbar-kwin",
                                     script.string()},
                                    env, {.stdoutPath = m_log, .stderrPath = m_log});
}

// sway gets its own home and runtime folder, and awaitReady looks there whenever m_userFolder is
// set. Run by root, it is started through setpriv as the user nobody; run by anyone else, argv
// holds sway alone.
void WaylandDesktop::startSway()
{
    // Its folder is its own user's when it has to run as another one.
    m_userFolder.emplace("loftbar-sway-");
    const auto home = m_userFolder->path();
    const auto runtime = home / "runtime";
    std::filesystem::create_directory(runtime);
    // A runtime folder must be open to its owner alone. The mode stays as it is when the folder
    // changes hands below.
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    std::vector<std::string> argv;
    std::string testUser;
    if (::geteuid() == 0) {
        const passwd* user = ::getpwnam("nobody");
        if (!user)
            throw std::runtime_error("sway refuses root, and there is no user nobody");
        // Both folders were made by root, and sway could otherwise create neither its socket nor
        // the ready file in them.
        for (const auto& path : {home, runtime})
            if (::chown(path.c_str(), user->pw_uid, user->pw_gid) != 0)
                throw std::runtime_error("cannot hand " + path.string() + " to nobody");
        // A changed user drops the signal that ends it with the test process.
        argv = {"setpriv", "--reuid=" + std::to_string(user->pw_uid),
                "--regid=" + std::to_string(user->pw_gid), "--clear-groups", "--pdeathsig=KILL"};
        // XWayland will run as nobody and would turn root's clients away, so the ready script has
        // to let root in. Without root this stays empty and the script has no xhost line.
        testUser = "root";
    }
    // Others may pass through to a file whose name they know but can't list the folder.
    std::filesystem::permissions(home, std::filesystem::perms::owner_all |
                                           std::filesystem::perms::group_exec |
                                           std::filesystem::perms::others_exec);
    const auto script = home / "ready.sh";
    writeReadyScript(script, home / "ready", testUser);
    const auto config = home / "config";
    // sway's defaults otherwise; no key bindings, nothing started but the script.
    writeFile(config, "output * mode " + sizeText(m_screen) +
                          "\n"
                          // From the start, and kept when its last client leaves.
                          "xwayland force\n"
                          "exec " +
                          script.string() + "\n");
    // The file belongs to the user running the test, not to nobody, so sway can read it only
    // through the permission for others.
    std::filesystem::permissions(config, std::filesystem::perms::owner_read |
                                             std::filesystem::perms::owner_write |
                                             std::filesystem::perms::others_read);
    // Appended after any setpriv options, because setpriv runs the first word that isn't an
    // option: "setpriv --reuid=... --pdeathsig=KILL sway -c ...".
    argv.insert(argv.end(), {"sway", "-c", config.string()});
    ProcessEnvironment env = m_env;
    env.set("HOME", home.string());
    env.set("XDG_RUNTIME_DIR", runtime.string());
    // With these three, wlroots needs no monitor, draws in software and starts although there are
    // no input devices.
    env.set("WLR_BACKENDS", "headless");
    env.set("WLR_RENDERER", "pixman");
    env.set("WLR_LIBINPUT_NO_DEVICES", "1");
    m_process = ChildProcess::spawn(argv, env, {.stdoutPath = m_log, .stderrPath = m_log});
}

void WaylandDesktop::awaitReady(const std::string& name)
{
    const auto ready = (m_userFolder ? m_userFolder->path() : m_folder) / "ready";
    // A compositor that dies ends the wait at once instead of after the full 60 seconds. The wait
    // succeeds in that case too, so running() is asked again afterwards.
    if (!waitUntil([&] { return std::filesystem::exists(ready) || !m_process.running(); },
                   startTimeout) ||
        !m_process.running())
        throw std::runtime_error(name + " did not start XWayland\n" + logTail(m_log));
    std::istringstream lines(readFile(ready));
    std::string authority;
    std::string socket;
    std::getline(lines, m_xDisplay);
    std::getline(lines, authority);
    std::getline(lines, socket);
    if (!authority.empty())
        m_xAuthority = authority;
    const auto runtime = m_userFolder
                             ? m_userFolder->path() / "runtime"
                             : std::filesystem::path(m_env.value("XDG_RUNTIME_DIR").value_or(""));
    // "wayland-1" becomes runtime/wayland-1, while a full path is kept. An empty name would turn
    // into the runtime folder itself, which is why the check below looks at `socket` and not at
    // m_socket.
    m_socket = socket.starts_with('/') ? socket : (runtime / socket).string();
    if (m_xDisplay.empty() || socket.empty())
        throw std::runtime_error(name + " named no displays\n" + logTail(m_log));
}

std::unique_ptr<DesktopSeat> WaylandDesktop::makeSeat()
{
    std::unique_ptr<WaylandInput> input;
    std::unique_ptr<BusSeatHelper> bus;
    switch (m_compositor) {
    case WindowManager::Mutter:
        bus = std::make_unique<BusSeatHelper>("mutter", m_env, m_folder);
        break;
    case WindowManager::KWin:
        input = std::make_unique<WaylandInput>(m_socket, m_screen);
        bus = std::make_unique<BusSeatHelper>("kwin", m_env, m_folder);
        break;
    // Only sway gets here, as the constructor throws for anything but the three compositors.
    default:
        input = std::make_unique<WaylandInput>(m_socket, m_screen);
        break;
    }
    auto seat = std::make_unique<CompositorSeat>(std::move(input), std::move(bus), m_socket, m_env,
                                                 m_folder);
    // The seat owns the helper and leaves with the caller, so its process id is noted here for
    // processIds.
    m_helperPid = seat->helperPid();
    return seat;
}

bool WaylandDesktop::running()
{
    return m_process.running();
}

// Ids that aren't positive are skipped: the helper is listed only after makeSeat has started one.
std::vector<pid_t> WaylandDesktop::processIds() const
{
    std::vector<pid_t> pids{m_process.pid()};
    for (const pid_t pid : {m_pipewire.pid(), m_wireplumber.pid(), m_helperPid})
        if (pid > 0)
            pids.push_back(pid);
    return pids;
}

} // namespace loftbar::e2e
