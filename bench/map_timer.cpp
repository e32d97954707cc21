// Times how long a program takes until a window of its own is viewable on the
// screen (mapped, with every ancestor mapped), from the X server's events:
//
//   map_timer start PROGRAM [ARGUMENT...]
//       starts PROGRAM (output to /dev/null), prints "PID MILLISECONDS WINDOW"
//       once its first window is viewable, then waits for it to end and
//       exits with its status.
//   map_timer click WINDOW X Y BUTTON
//       clicks at X, Y through XTest and prints "MILLISECONDS CLASS" once a
//       window of WINDOW's program that was not viewable becomes so (hints
//       aside); then closes that window again and waits until it is gone.
//
// A window belongs to a program when its id carries the X resource base of a
// client that had no window before the program started: that covers Xt, tint2
// and Qt alike, and programs with more than one connection.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <set>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Xlibint.h for the display's resource id mask; its min and max macros come
// after the standard headers and are dropped.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xlibint.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#undef min
#undef max

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto timeout = std::chrono::seconds(20);

[[noreturn]] void fail(const std::string& what)
{
    std::fprintf(stderr, "map_timer: %s\n", what.c_str());
    std::exit(3);
}

// Windows come and go while they are looked at; a BadWindow is no failure.
int ignoreXError(Display*, XErrorEvent*)
{
    return 0;
}

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

class Watcher
{
public:
    Watcher()
    {
        m_display = XOpenDisplay(nullptr);
        if (!m_display)
            fail("cannot open the X display");
        XSetErrorHandler(ignoreXError);
        m_root = DefaultRootWindow(m_display);
        m_mask = m_display->resource_mask;
        // New top-level windows and every map and unmap of one.
        XSelectInput(m_display, m_root, SubstructureNotifyMask);
        XSync(m_display, False);
    }
    ~Watcher()
    {
        if (m_display)
            XCloseDisplay(m_display);
    }
    Watcher(const Watcher&) = delete;
    Watcher& operator=(const Watcher&) = delete;

    Display* display() const { return m_display; }
    Window root() const { return m_root; }
    XID baseOf(Window window) const { return window & ~m_mask; }

    void close()
    {
        XCloseDisplay(m_display);
        m_display = nullptr;
    }

    // Every window under the root, frames and the clients inside them.
    std::vector<Window> allWindows()
    {
        std::vector<Window> found;
        std::vector<Window> next{m_root};
        while (!next.empty()) {
            const Window window = next.back();
            next.pop_back();
            Window rootReturn = 0;
            Window parent = 0;
            Window* children = nullptr;
            unsigned count = 0;
            if (!XQueryTree(m_display, window, &rootReturn, &parent, &children, &count))
                continue;
            for (unsigned i = 0; i < count; ++i) {
                found.push_back(children[i]);
                next.push_back(children[i]);
            }
            if (children)
                XFree(children);
        }
        return found;
    }

    // Follows `window`'s own map, unmap and reparenting.
    void follow(Window window)
    {
        XSelectInput(m_display, window, StructureNotifyMask);
        m_followed.push_back(window);
    }
    const std::vector<Window>& followed() const { return m_followed; }

    bool viewable(Window window)
    {
        XWindowAttributes attributes{};
        return XGetWindowAttributes(m_display, window, &attributes) &&
               attributes.map_state == IsViewable;
    }

    bool overrideRedirect(Window window)
    {
        XWindowAttributes attributes{};
        return XGetWindowAttributes(m_display, window, &attributes) && attributes.override_redirect;
    }

    bool isHint(Window window)
    {
        const Atom type = XInternAtom(m_display, "_NET_WM_WINDOW_TYPE", False);
        const Atom tooltip = XInternAtom(m_display, "_NET_WM_WINDOW_TYPE_TOOLTIP", False);
        Atom actualType = 0;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        bool hint = false;
        if (XGetWindowProperty(m_display, window, type, 0, 16, False, XA_ATOM, &actualType, &format,
                               &count, &after, &data) == Success &&
            data) {
            const auto* atoms = reinterpret_cast<const Atom*>(data);
            hint = std::find(atoms, atoms + count, tooltip) != atoms + count;
            XFree(data);
        }
        return hint;
    }

    std::string className(Window window)
    {
        XClassHint hint{};
        if (!XGetClassHint(m_display, window, &hint))
            return "-";
        std::string name = hint.res_class ? hint.res_class : "-";
        XFree(hint.res_name);
        XFree(hint.res_class);
        return name;
    }

    // The next event, or nothing once `deadline` has passed.
    std::optional<XEvent> nextEvent(Clock::time_point deadline)
    {
        while (XPending(m_display) == 0) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0)
                return std::nullopt;
            pollfd fd{ConnectionNumber(m_display), POLLIN, 0};
            poll(&fd, 1, static_cast<int>(left.count()) + 1);
        }
        XEvent event;
        XNextEvent(m_display, &event);
        return event;
    }

private:
    Display* m_display = nullptr;
    Window m_root = 0;
    XID m_mask = 0;
    std::vector<Window> m_followed;
};

pid_t spawn(char** argv)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int error = posix_spawnp(&pid, argv[0], &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0)
        fail(std::string("cannot start ") + argv[0] + ": " + std::strerror(error));
    return pid;
}

int start(char** argv)
{
    Watcher watcher;
    // Whoever has windows already (the window manager) is not the program.
    std::set<XID> others;
    for (const Window window : watcher.allWindows())
        others.insert(watcher.baseOf(window));

    const auto started = Clock::now();
    const pid_t pid = spawn(argv);
    const auto deadline = started + timeout;
    std::optional<Window> shown;
    while (!shown) {
        const auto event = watcher.nextEvent(deadline);
        if (!event) {
            kill(pid, SIGTERM);
            fail(std::string(argv[0]) + " showed no window");
        }
        if (event->type == CreateNotify) {
            const Window window = event->xcreatewindow.window;
            // Any new client is the program's: it may open more than one
            // connection (the bar's single-instance window has its own).
            if (!others.contains(watcher.baseOf(window)))
                watcher.follow(window);
        }
        if (event->type != MapNotify && event->type != CreateNotify)
            continue;
        for (const Window window : watcher.followed()) {
            if (watcher.viewable(window)) {
                shown = window;
                break;
            }
        }
    }
    const double elapsed = millisecondsSince(started);
    watcher.close();
    std::printf("%d %.2f 0x%lx\n", pid, elapsed, *shown);
    std::fflush(stdout);
    // The caller reads the figure while the program runs on.
    const int devNull = open("/dev/null", O_WRONLY);
    dup2(devNull, 1);
    close(devNull);

    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

int click(Window program, int x, int y, unsigned button)
{
    Watcher watcher;
    Display* display = watcher.display();
    const XID base = watcher.baseOf(program);
    for (const Window window : watcher.allWindows()) {
        if (watcher.baseOf(window) == base && !watcher.viewable(window))
            watcher.follow(window);
    }
    XSync(display, False);

    XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
    XSync(display, False);
    const auto clicked = Clock::now();
    XTestFakeButtonEvent(display, button, True, CurrentTime);
    XTestFakeButtonEvent(display, button, False, CurrentTime);
    XFlush(display);

    const auto deadline = clicked + timeout;
    std::optional<Window> shown;
    while (!shown) {
        const auto event = watcher.nextEvent(deadline);
        if (!event)
            fail("no window was shown after the click");
        if (event->type == CreateNotify && watcher.baseOf(event->xcreatewindow.window) == base)
            watcher.follow(event->xcreatewindow.window);
        if (event->type != MapNotify)
            continue;
        for (const Window window : watcher.followed()) {
            if (watcher.viewable(window) && !watcher.isHint(window)) {
                shown = window;
                break;
            }
        }
    }
    const double elapsed = millisecondsSince(clicked);
    std::printf("%.2f %s\n", elapsed, watcher.className(*shown).c_str());
    std::fflush(stdout);

    // A menu closes on Escape; a window as its close button asks.
    if (watcher.overrideRedirect(*shown)) {
        const KeyCode escape = XKeysymToKeycode(display, XK_Escape);
        XTestFakeKeyEvent(display, escape, True, CurrentTime);
        XTestFakeKeyEvent(display, escape, False, CurrentTime);
    } else {
        XEvent close{};
        close.xclient.type = ClientMessage;
        close.xclient.window = *shown;
        close.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
        close.xclient.format = 32;
        close.xclient.data.l[0] =
            static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
        close.xclient.data.l[1] = CurrentTime;
        XSendEvent(display, *shown, False, NoEventMask, &close);
    }
    XFlush(display);
    const auto closeDeadline = Clock::now() + timeout;
    while (watcher.viewable(*shown)) {
        if (!watcher.nextEvent(closeDeadline))
            fail("the window shown by the click did not close");
    }
    // Away from the panels, so that no hint opens before the next click.
    XTestFakeMotionEvent(display, -1, DisplayWidth(display, DefaultScreen(display)) / 2,
                         DisplayHeight(display, DefaultScreen(display)) / 2, CurrentTime);
    XSync(display, False);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "start" && argc > 2)
        return start(argv + 2);
    if (mode == "click" && argc == 6) {
        return click(std::strtoul(argv[2], nullptr, 0), std::atoi(argv[3]), std::atoi(argv[4]),
                     static_cast<unsigned>(std::atoi(argv[5])));
    }
    std::fprintf(stderr, "usage: map_timer start PROGRAM [ARGUMENT...]\n"
                         "       map_timer click WINDOW X Y BUTTON\n");
    return 2;
}
