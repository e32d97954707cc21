/*
 * Answers questions about windows and their manager over Qt's X connection, and keeps one chosen
 * window on top over a second connection. That watch is event driven: a socket notifier wakes
 * handleEvents, which drains the queue and, if the stacking or the active window may have changed,
 * looks at the real state again and restacks when needed. A fullscreen active window takes
 * precedence, so the bar then goes below it instead of being raised. Windows of other programs can
 * vanish between two requests, so most queries run under an error trap.
 */
#include "platform/x11_window_manager.h"

#include "platform/x11_display.h"

#include <QSocketNotifier>
#include <algorithm>
#include <vector>

// Xlib's macros clash with Qt's names, so it comes after every Qt header.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace loftbar {

struct X11WindowManager::Watch
{
    // Declared first, so closed after the notifier on its socket has gone.
    XDisplayConnection connection;
    // Borrowed from `connection`, which closes it.
    Display* display = nullptr;
    Window window = 0;
    // The active window whose property changes this connection gets.
    Window watchedActive = 0;
    std::unique_ptr<QSocketNotifier> notifier;

    // Whether a viewable managed window lies above `window` among the root's
    // children. Menus and hints bypass the manager too and may stay on top.
    bool covered()
    {
        Window root = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
            return false;
        const XFreed<Window> owner(children);
        // The server lists children from bottom to top, so whatever follows `window` lies above
        // it. With A, bar, menu, B, A is passed over, the menu is skipped as override-redirect,
        // and a viewable B gives true.
        const std::vector<Window> stack(children, children + count);
        bool above = false;
        for (const Window child : stack) {
            if (child == window) {
                above = true;
                continue;
            }
            XWindowAttributes attributes;
            if (above && XGetWindowAttributes(display, child, &attributes) &&
                attributes.map_state == IsViewable && !attributes.override_redirect)
                return true;
        }
        return false;
    }

    // Where the bar goes past the manager, a fullscreen window (a video, a
    // game) must stay over it, as the managers keep it over windows that ask
    // to be above: the top-level holding the manager's active window when
    // that is fullscreen and overlaps the bar, else 0.
    Window fullscreenOverBar()
    {
        const Window root = DefaultRootWindow(display);
        const auto active = windowProperty(display, root, atom("_NET_ACTIVE_WINDOW"));
        if (!active || *active == 0)
            return 0;
        if (*active != watchedActive) {
            // Its leaving fullscreen comes as a change of its state.
            XSelectInput(display, *active, PropertyChangeMask);
            watchedActive = *active;
        }
        const auto states = longsProperty(display, *active, atom("_NET_WM_STATE"), XA_ATOM);
        const Atom fullscreen = atom("_NET_WM_STATE_FULLSCREEN");
        if (!states || std::find(states->begin(), states->end(), fullscreen) == states->end())
            return 0;
        Window topLevel = *active;
        // Managers may wrap a client in frames, and stacking can only be compared between
        // siblings. For a client inside a frame inside the root, the climb ends with the frame.
        for (;;) {
            Window rootReturn = 0;
            Window parent = 0;
            Window* children = nullptr;
            unsigned int count = 0;
            if (!XQueryTree(display, topLevel, &rootReturn, &parent, &children, &count))
                return 0;
            const XFreed<Window> owner(children);
            if (parent == root || parent == 0)
                break;
            topLevel = parent;
        }
        XWindowAttributes bar;
        XWindowAttributes other;
        if (!XGetWindowAttributes(display, window, &bar) ||
            !XGetWindowAttributes(display, topLevel, &other) || other.map_state != IsViewable)
            return 0;
        // Strict comparisons, so windows that merely touch do not overlap: a bar at x 0 with width
        // 110 and a window starting at x 110 fail 110 < 110.
        const bool overlaps = bar.x < other.x + other.width && other.x < bar.x + bar.width &&
                              bar.y < other.y + other.height && other.y < bar.y + bar.height;
        return overlaps ? topLevel : 0;
    }

    // Whether `window` lies above `other` among the root's children.
    bool isAbove(Window other)
    {
        Window root = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
            return false;
        const XFreed<Window> owner(children);
        // Children come bottom first, so the one met first is the lower; if neither is found the
        // answer is false.
        for (unsigned int i = 0; i < count; ++i) {
            if (children[i] == window)
                return false;
            if (children[i] == other)
                return true;
        }
        return false;
    }

    Atom atom(const char* name) { return internAtom(display, name); }

    // Events read while checking wait in Xlib's queue, not on the socket,
    // hence the loop.
    void handleEvents(bool restacked = false)
    {
        const Atom activeAtom = atom("_NET_ACTIVE_WINDOW");
        const Atom stateAtom = atom("_NET_WM_STATE");
        // Restacking the bar brings a ConfigureNotify of its own, which asks for another round;
        // the loop normally ends once a check changes nothing. The limit of ten keeps a contest
        // with another client that also restacks from holding up the event loop.
        for (int round = 0; round < 10; ++round) {
            while (XPending(display)) {
                XEvent event;
                XNextEvent(display, &event);
                // Once set, the flag stays set while the queue drains, so a burst of events costs
                // one check. A caller passing true gets a check even with no event waiting.
                restacked = restacked || event.type == MapNotify || event.type == ConfigureNotify ||
                            event.type == CirculateNotify || event.type == ReparentNotify ||
                            event.type == UnmapNotify ||
                            (event.type == PropertyNotify && (event.xproperty.atom == activeAtom ||
                                                              event.xproperty.atom == stateAtom));
            }
            if (!restacked)
                return;
            restacked = false;
            // Set anew each round: a window may be gone before it is queried or named as a
            // sibling, and Xlib's default error handler would end the program.
            const XErrorTrap trap(display);
            if (const Window fullscreen = fullscreenOverBar()) {
                // Moves the bar only when it is on the wrong side; an unconditional move could
                // cause events and rounds without need.
                if (isAbove(fullscreen)) {
                    XWindowChanges changes{};
                    changes.sibling = fullscreen;
                    changes.stack_mode = Below;
                    XConfigureWindow(display, window, CWSibling | CWStackMode, &changes);
                }
            } else if (covered()) {
                XRaiseWindow(display, window);
            }
        }
    }
};

// Defined here, where Watch is complete, because the unique_ptr has to be able to delete it.
X11WindowManager::X11WindowManager() = default;
X11WindowManager::~X11WindowManager() = default;

std::string X11WindowManager::name()
{
    Display* display = qtX11Display();
    if (!display)
        return {};
    const auto checkWindow = windowManagerCheckWindow(display);
    if (!checkWindow)
        return {};
    const XErrorTrap trap(display);
    return textProperty(display, *checkWindow, internAtom(display, "_NET_WM_NAME"),
                        internAtom(display, "UTF8_STRING"));
}

std::optional<WindowRect> X11WindowManager::placeOf(std::uintptr_t window)
{
    Display* display = qtX11Display();
    if (!display || window == 0)
        return std::nullopt;
    const XErrorTrap trap(display);
    XWindowAttributes attributes;
    int left = 0;
    int top = 0;
    Window child = 0;
    const auto id = static_cast<Window>(window);
    // The attributes give a position relative to the parent, which may be a manager's frame, so
    // the window's own 0, 0 is translated to root coordinates. Width and height leave out frame
    // and border.
    if (!XGetWindowAttributes(display, id, &attributes) ||
        !XTranslateCoordinates(display, id, attributes.root, 0, 0, &left, &top, &child))
        return std::nullopt;
    return WindowRect{left, top, attributes.width, attributes.height};
}

void X11WindowManager::focus(std::uintptr_t window)
{
    Display* display = qtX11Display();
    if (!display || window == 0)
        return;
    // The server refuses focus to a window that is not viewable with an error, which must not end
    // the program.
    const XErrorTrap trap(display);
    XSetInputFocus(display, static_cast<Window>(window), RevertToParent, CurrentTime);
}

void X11WindowManager::keepAbove(std::uintptr_t window)
{
    // The first successful call wins; later ones are ignored, even for another window. If the
    // connection cannot be opened, m_watch stays empty and a later call may try again.
    if (m_watch || window == 0 || !qtX11Display())
        return;
    auto watch = std::make_unique<Watch>();
    watch->connection = openXDisplay();
    watch->display = watch->connection.get();
    if (!watch->display)
        return;
    watch->window = static_cast<Window>(window);
    // The first mask reports restacking, mapping and moving of the root's children, the second a
    // change of the active window.
    XSelectInput(watch->display, DefaultRootWindow(watch->display),
                 SubstructureNotifyMask | PropertyChangeMask);
    XFlush(watch->display);
    watch->notifier =
        std::make_unique<QSocketNotifier>(ConnectionNumber(watch->display), QSocketNotifier::Read);
    // Moving the unique_ptr leaves the Watch at the same address, and the notifier belongs to it,
    // so the pointer stays valid as long as the slot can run.
    Watch* raw = watch.get();
    QObject::connect(watch->notifier.get(), &QSocketNotifier::activated, watch->notifier.get(),
                     [raw] { raw->handleEvents(); });
    m_watch = std::move(watch);
    // Whatever came over it before the watch began.
    m_watch->handleEvents(true);
}

std::uintptr_t X11WindowManager::activeWindow()
{
    Display* display = qtX11Display();
    if (!display)
        return 0;
    const XErrorTrap trap(display);
    // A missing property and a manager reporting no active window both come out as 0.
    return windowProperty(display, DefaultRootWindow(display),
                          internAtom(display, "_NET_ACTIVE_WINDOW"))
        .value_or(0);
}

std::vector<std::uintptr_t> X11WindowManager::managedWindows()
{
    Display* display = qtX11Display();
    if (!display)
        return {};
    const XErrorTrap trap(display);
    const auto list = longsProperty(display, DefaultRootWindow(display),
                                    internAtom(display, "_NET_CLIENT_LIST"), XA_WINDOW);
    // Without a list, as when no manager publishes one, the result is empty.
    return list ? std::vector<std::uintptr_t>(list->begin(), list->end())
                : std::vector<std::uintptr_t>();
}

} // namespace loftbar
