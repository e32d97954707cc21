/*
 * Asks the other client windows of an X display to close and reports which of them stayed.
 * closeOtherWindows opens its own connection, lists the clients, leaves out the bar's own windows,
 * docks and desktops, and sends the rest a close request where they accept one. A timer then lists
 * the clients again until the asked ones are gone or the time is up. The helpers that query
 * windows rely on their caller to hold an XErrorTrap, since a window can vanish between two
 * requests.
 */
#include "platform/window_closer.h"

#include "platform/x11_display.h"

#include <QDeadlineTimer>
#include <QObject>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// Xlib's macros clash with Qt's names, so it comes after every Qt header.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace loftbar {

namespace {

// Atom numbers belong to one server, so they are looked up once for each connection and kept with
// it.
struct Atoms
{
    explicit Atoms(Display* display)
    {
        const auto atom = [display](const char* name) { return internAtom(display, name); };
        netClientList = atom("_NET_CLIENT_LIST");
        netWmPid = atom("_NET_WM_PID");
        netWmName = atom("_NET_WM_NAME");
        netWmWindowType = atom("_NET_WM_WINDOW_TYPE");
        netWmWindowTypeDock = atom("_NET_WM_WINDOW_TYPE_DOCK");
        netWmWindowTypeDesktop = atom("_NET_WM_WINDOW_TYPE_DESKTOP");
        utf8String = atom("UTF8_STRING");
        wmState = atom("WM_STATE");
        wmProtocols = atom("WM_PROTOCOLS");
        wmDeleteWindow = atom("WM_DELETE_WINDOW");
        // A window manager owns the selection WM_Sn for the screen n it manages: WM_S0 on screen
        // 0.
        const std::string selection = "WM_S" + std::to_string(DefaultScreen(display));
        wmSelection = atom(selection.c_str());
    }

    Atom netClientList;
    Atom netWmPid;
    Atom netWmName;
    Atom netWmWindowType;
    Atom netWmWindowTypeDock;
    Atom netWmWindowTypeDesktop;
    Atom utf8String;
    Atom wmState;
    Atom wmProtocols;
    Atom wmDeleteWindow;
    Atom wmSelection;
};

// The first item of WM_STATE is the state. nullopt means that the window has no such property,
// which is how clientIn tells a client from a frame.
std::optional<long> wmState(Display* display, Window window, const Atoms& atoms)
{
    const auto state = longsProperty(display, window, atoms.wmState, atoms.wmState);
    if (!state || state->empty())
        return std::nullopt;
    return static_cast<long>(state->front());
}

std::vector<Window> children(Display* display, Window window)
{
    Window root = None;
    Window parent = None;
    Window* list = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, window, &root, &parent, &list, &count))
        return {};
    const XFreed<Window> owner(list);
    // The windows are copied out before `owner` frees Xlib's list; a window without children gives
    // a null list and a count of 0.
    return std::vector<Window>(list, list + count);
}

// Under a reparenting window manager the client sits inside its frame.
std::optional<Window> clientIn(Display* display, Window frame, const Atoms& atoms, int depth)
{
    // The window itself is tested before its children, so depth 2 reaches the window, its children
    // and its grandchildren. The first match ends the search.
    if (wmState(display, frame, atoms))
        return frame;
    if (depth == 0)
        return std::nullopt;
    for (const Window child : children(display, frame)) {
        if (const auto client = clientIn(display, child, atoms, depth - 1))
            return client;
    }
    return std::nullopt;
}

// Takes the manager's own list when a live manager offers one, else walks the tree below the root.
// The walk fills two lists, and what it learns about a manager on the way decides which of them
// counts.
std::vector<Window> clientWindows(Display* display, const Atoms& atoms)
{
    const Window root = DefaultRootWindow(display);
    // A stale _NET_CLIENT_LIST outlives a window manager that died.
    if (windowManagerCheckWindow(display)) {
        if (const auto list = longsProperty(display, root, atoms.netClientList, XA_WINDOW))
            return std::vector<Window>(list->begin(), list->end());
    }
    // Without a window manager nothing has WM_STATE, and the clients are
    // the mapped children of the root; with one, its own windows are not.
    bool managed = XGetSelectionOwner(display, atoms.wmSelection) != None;
    std::vector<Window> withState;
    std::vector<Window> mapped;
    for (const Window child : children(display, root)) {
        XWindowAttributes attributes;
        // Windows with override_redirect, such as menus and tooltips, bypass the window manager
        // and are no clients. A failed query means that the window has just gone.
        if (!XGetWindowAttributes(display, child, &attributes) || attributes.override_redirect)
            continue;
        if (const auto client = clientIn(display, child, atoms, 2)) {
            // A WM_STATE found anywhere proves a manager even when nobody owns the selection, and
            // turns the choice to `withState`.
            managed = true;
            // A minimised window is iconic, not withdrawn, so it stays in the list.
            if (wmState(display, *client, atoms) != WithdrawnState)
                withState.push_back(*client);
        } else if (attributes.map_state == IsViewable) {
            mapped.push_back(child);
        }
    }
    return managed ? withState : mapped;
}

bool neverAsked(Display* display, Window window, const Atoms& atoms, long ownPid)
{
    const auto pid = longsProperty(display, window, atoms.netWmPid, XA_CARDINAL);
    // A window without _NET_WM_PID cannot be recognised as the bar's own and is judged by its type
    // alone.
    if (pid && !pid->empty() && static_cast<long>(pid->front()) == ownPid)
        return true;
    if (const auto types = longsProperty(display, window, atoms.netWmWindowType, XA_ATOM)) {
        for (const unsigned long type : *types) {
            if (type == atoms.netWmWindowTypeDock || type == atoms.netWmWindowTypeDesktop)
                return true;
        }
    }
    return false;
}

bool takesDeleteWindow(Display* display, Window window, const Atoms& atoms)
{
    Atom* protocols = nullptr;
    int count = 0;
    if (!XGetWMProtocols(display, window, &protocols, &count))
        return false;
    const XFreed<Atom> owner(protocols);
    return std::find(protocols, protocols + count, atoms.wmDeleteWindow) != protocols + count;
}

// The message WM_PROTOCOLS defines for a close request. With an empty event mask the server sends
// it to the client that created the window, which may still ask its user or refuse. It may wait in
// Xlib's buffer until the caller's trap ends with an XSync.
void askToClose(Display* display, Window window, const Atoms& atoms)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = atoms.wmProtocols;
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(atoms.wmDeleteWindow);
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
}

// Tries the UTF-8 name, then the older WM_NAME, then falls back to the id, as in "window
// 0x1a00003", so that the result is not empty.
std::string title(Display* display, Window window, const Atoms& atoms)
{
    std::string text = textProperty(display, window, atoms.netWmName, atoms.utf8String);
    if (!text.empty())
        return text;
    char* name = nullptr;
    if (XFetchName(display, window, &name) && name) {
        const XFreed<char> owner(name);
        if (*name)
            return name;
    }
    char id[32];
    std::snprintf(id, sizeof id, "window 0x%lx", window);
    return id;
}

// One round of asking: the connection and the windows, kept while the
// windows are watched.
struct Closing
{
    XDisplayConnection connection;
    std::optional<Atoms> atoms;
    std::vector<Window> others;
    std::vector<Window> asked;

    // Compares with a fresh client list and keeps the order of `windows`. Windows opened since the
    // round began are not in `windows` and do not count.
    std::vector<Window> stillThere(const std::vector<Window>& windows) const
    {
        Display* const x = connection.get();
        const XErrorTrap trap(x);
        const std::vector<Window> now = clientWindows(x, *atoms);
        std::vector<Window> left;
        for (const Window window : windows) {
            if (std::find(now.begin(), now.end(), window) != now.end())
                left.push_back(window);
        }
        return left;
    }

    // Judges `others`, not `asked`, so windows that could not be asked count too. Two that stay
    // give: 2 windows did not close: "A", "B".
    WindowCloseOutcome outcome() const
    {
        const std::vector<Window> stayed = stillThere(others);
        if (stayed.empty())
            return {true, false, {}};
        Display* const x = connection.get();
        std::string reason = std::to_string(stayed.size()) +
                             (stayed.size() == 1 ? " window" : " windows") + " did not close:";
        // stillThere's trap ended with its call, and reading the titles sends new requests.
        const XErrorTrap trap(x);
        for (std::size_t i = 0; i < stayed.size(); ++i)
            reason += (i ? ", \"" : " \"") + title(x, stayed[i], *atoms) + "\"";
        return {false, false, reason};
    }
};

} // namespace

void closeOtherWindows(const std::string& display, long ownPid, std::chrono::milliseconds wait,
                       QObject* context, std::function<void(const WindowCloseOutcome&)> done)
{
    // Here, on a failed open and when no window was asked, `done` runs before this function
    // returns.
    if (display.empty()) {
        done({true, false, {}});
        return;
    }
    auto closing = std::make_shared<Closing>();
    closing->connection = openXDisplay(display);
    if (!closing->connection) {
        done({false, true, "the X display \"" + display + "\" cannot be opened"});
        return;
    }
    Display* const x = closing->connection.get();
    closing->atoms.emplace(x);
    {
        const XErrorTrap trap(x);
        for (const Window window : clientWindows(x, *closing->atoms)) {
            if (neverAsked(x, window, *closing->atoms, ownPid))
                continue;
            // Noted before the protocol check, so that outcome also reports a window that takes no
            // close request.
            closing->others.push_back(window);
            if (takesDeleteWindow(x, window, *closing->atoms)) {
                askToClose(x, window, *closing->atoms);
                closing->asked.push_back(window);
            }
        }
    }
    // Waiting could change nothing the bar asked for, so the result is given at once; with no
    // other windows at all it is a success.
    if (closing->asked.empty()) {
        done(closing->outcome());
        return;
    }

    // Polled, since a window's going shows only in the client list (or the
    // tree), which this connection does not watch for events. The timer
    // holds the round; it goes with `context`.
    auto* poll = new QTimer(context);
    const QDeadlineTimer deadline(wait);
    QObject::connect(poll, &QTimer::timeout, poll,
                     [poll, closing, deadline, done = std::move(done)] {
                         // Only the asked windows are waited for: one that could not be asked does
                         // not hold the round until the deadline, but outcome still names it.
                         if (!deadline.hasExpired() && !closing->stillThere(closing->asked).empty())
                             return;
                         // Stopped before `done`, so that an event loop run inside it cannot fire
                         // this timer again. The deletion is put off because the timer is still
                         // emitting; it frees the lambda and with it the connection.
                         poll->stop();
                         poll->deleteLater();
                         done(closing->outcome());
                     });
    poll->start(100);
}

} // namespace loftbar
