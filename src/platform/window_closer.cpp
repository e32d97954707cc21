/*
 * Asks other programs' windows on an X display to close and polls until they are gone or time runs
 * out. closeOtherWindows opens a connection of its own, lists the clients, drops the exempt ones
 * and sends WM_DELETE_WINDOW to those that accept it. A timer then compares fresh client lists
 * with the asked windows, and the final outcome is judged on all windows that were not exempt,
 * asked or not. The connection, atoms and window lists live in one shared Closing, which the
 * timer's callback keeps alive. Requests about foreign windows run under an ErrorTrap, since such
 * a window can vanish at any moment.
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

// Deleter for memory that Xlib allocates, which must go back through XFree and not delete or free.
struct XFreer
{
    void operator()(void* data) const
    {
        if (data)
            XFree(data);
    }
};

// A window may go between two requests about it. The BadWindow that follows
// must not reach Xlib's default handler, which would end the program.
class ErrorTrap
{
public:
    // Xlib's error handler belongs to the whole process, not to one display, so a trap should span
    // only a short, synchronous stretch of requests. Traps here follow one another and are not
    // nested.
    explicit ErrorTrap(Display* display) : m_display(display), m_previous(XSetErrorHandler(&ignore))
    {
    }
    ~ErrorTrap()
    {
        // Errors of requests still in flight arrive while trapped.
        XSync(m_display, False);
        // Restored only after the XSync above; the other way round, a late BadWindow would reach
        // the previous handler.
        XSetErrorHandler(m_previous);
    }
    ErrorTrap(const ErrorTrap&) = delete;
    ErrorTrap& operator=(const ErrorTrap&) = delete;

private:
    static int ignore(Display*, XErrorEvent*) { return 0; }

    Display* m_display;
    XErrorHandler m_previous;
};

// Atoms are numbers given out by the server, so they are looked up once per connection and then
// compared as plain integers. Passing False creates a name the server does not know yet, so no
// field is None for that reason.
struct Atoms
{
    explicit Atoms(Display* display)
    {
        const auto atom = [display](const char* name) { return XInternAtom(display, name, False); };
        netClientList = atom("_NET_CLIENT_LIST");
        netSupportingWmCheck = atom("_NET_SUPPORTING_WM_CHECK");
        netWmPid = atom("_NET_WM_PID");
        netWmName = atom("_NET_WM_NAME");
        netWmWindowType = atom("_NET_WM_WINDOW_TYPE");
        netWmWindowTypeDock = atom("_NET_WM_WINDOW_TYPE_DOCK");
        netWmWindowTypeDesktop = atom("_NET_WM_WINDOW_TYPE_DESKTOP");
        utf8String = atom("UTF8_STRING");
        wmState = atom("WM_STATE");
        wmProtocols = atom("WM_PROTOCOLS");
        wmDeleteWindow = atom("WM_DELETE_WINDOW");
        // The selection a window manager owns while it runs is named per screen: screen 0 gives
        // "WM_S0".
        const std::string selection = "WM_S" + std::to_string(DefaultScreen(display));
        wmSelection = atom(selection.c_str());
    }

    Atom netClientList;
    Atom netSupportingWmCheck;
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

// The 32-bit items of a property of type `type`; nullopt when it is absent.
std::optional<std::vector<unsigned long>> longs(Display* display, Window window, Atom property,
                                                Atom type)
{
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    // The length counts 32-bit units, so up to 65536 items are read and anything beyond is left
    // out.
    if (XGetWindowProperty(display, window, property, 0, 65536, False, type, &actualType, &format,
                           &count, &remaining, &data) != Success)
        return std::nullopt;
    // Takes ownership before the checks, so that data of a wrong type or format is freed too.
    const std::unique_ptr<unsigned char, XFreer> owner(data);
    if (!data || actualType != type || format != 32)
        return std::nullopt;
    // Xlib hands format-32 items over as longs, whatever the platform.
    const auto* items = reinterpret_cast<const unsigned long*>(data);
    // A property that exists but holds nothing gives an empty vector, not nullopt, so callers test
    // for both before using front().
    return std::vector<unsigned long>(items, items + count);
}

// WM_STATE is the property's type as well as its name. A window manager sets it on the client
// window itself, which is how clientIn tells a client from the frame around it.
std::optional<long> wmState(Display* display, Window window, const Atoms& atoms)
{
    const auto state = longs(display, window, atoms.wmState, atoms.wmState);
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
    // Fails when the window has gone, which then counts as having no children. The list runs from
    // the bottom of the stack to the top.
    if (!XQueryTree(display, window, &root, &parent, &list, &count))
        return {};
    const std::unique_ptr<Window, XFreer> owner(list);
    return std::vector<Window>(list, list + count);
}

// Under a reparenting window manager the client sits inside its frame.
std::optional<Window> clientIn(Display* display, Window frame, const Atoms& atoms, int depth)
{
    // The window itself is tested before its children, so a client that was never put in a frame
    // is found at once. With depth 2 the search covers the window, its children and its
    // grandchildren.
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

// A stale _NET_CLIENT_LIST outlives a window manager that died.
bool ewmhManagerRuns(Display* display, Window root, const Atoms& atoms)
{
    const auto check = longs(display, root, atoms.netSupportingWmCheck, XA_WINDOW);
    if (!check || check->empty())
        return false;
    // The root names a check window, and that window must name itself in the same property. After
    // a manager's death its check window is gone, or its id belongs to a window without this
    // property, and the test fails.
    const auto self = longs(display, check->front(), atoms.netSupportingWmCheck, XA_WINDOW);
    return self && !self->empty() && self->front() == check->front();
}

std::vector<Window> clientWindows(Display* display, const Atoms& atoms)
{
    const Window root = DefaultRootWindow(display);
    if (ewmhManagerRuns(display, root, atoms)) {
        // If the manager publishes no client list, the search goes on through the window tree.
        if (const auto list = longs(display, root, atoms.netClientList, XA_WINDOW))
            return std::vector<Window>(list->begin(), list->end());
    }
    // Without a window manager nothing has WM_STATE, and the clients are
    // the mapped children of the root; with one, its own windows are not.
    bool managed = XGetSelectionOwner(display, atoms.wmSelection) != None;
    std::vector<Window> withState;
    std::vector<Window> mapped;
    for (const Window child : children(display, root)) {
        XWindowAttributes attributes;
        // Override-redirect windows, such as menus and tooltips, bypass the window manager and are
        // not clients.
        if (!XGetWindowAttributes(display, child, &attributes) || attributes.override_redirect)
            continue;
        if (const auto client = clientIn(display, child, atoms, 2)) {
            // One window with WM_STATE proves a manager even if nobody owns the selection;
            // `mapped` is then dropped as a whole.
            managed = true;
            // Iconic windows stay in, so minimised programs are asked too. If the property
            // vanished since clientIn saw it, the empty optional differs from WithdrawnState and
            // the window is kept.
            if (wmState(display, *client, atoms) != WithdrawnState)
                withState.push_back(*client);
        } else if (attributes.map_state == IsViewable) {
            mapped.push_back(child);
        }
    }
    return managed ? withState : mapped;
}

// A window without _NET_WM_PID cannot be matched to this process and is treated as foreign.
bool neverAsked(Display* display, Window window, const Atoms& atoms, long ownPid)
{
    const auto pid = longs(display, window, atoms.netWmPid, XA_CARDINAL);
    if (pid && !pid->empty() && static_cast<long>(pid->front()) == ownPid)
        return true;
    // The property may list several types in order of preference; a dock or desktop entry at any
    // position exempts the window.
    if (const auto types = longs(display, window, atoms.netWmWindowType, XA_ATOM)) {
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
    // Returns zero when the window has no WM_PROTOCOLS or has gone; both mean it cannot be asked.
    if (!XGetWMProtocols(display, window, &protocols, &count))
        return false;
    const std::unique_ptr<Atom, XFreer> owner(protocols);
    return std::find(protocols, protocols + count, atoms.wmDeleteWindow) != protocols + count;
}

// Builds the WM_PROTOCOLS client message of the ICCCM: the first data item names the protocol, the
// second is a time stamp.
void askToClose(Display* display, Window window, const Atoms& atoms)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = atoms.wmProtocols;
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(atoms.wmDeleteWindow);
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers the event to the client that created the
    // window. The request is only queued here; the XSync that ends the caller's ErrorTrap sends
    // it.
    XSendEvent(display, window, False, NoEventMask, &event);
}

// Tries the UTF-8 _NET_WM_NAME, then the older WM_NAME, then falls back to the window id, so the
// result is never empty. The first read takes 1024 units of four bytes, cutting a title after 4096
// bytes.
std::string title(Display* display, Window window, const Atoms& atoms)
{
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, atoms.netWmName, 0, 1024, False, atoms.utf8String,
                           &actualType, &format, &count, &remaining, &data) == Success) {
        const std::unique_ptr<unsigned char, XFreer> owner(data);
        if (data && actualType == atoms.utf8String && format == 8 && count > 0)
            return std::string(reinterpret_cast<const char*>(data), count);
    }
    char* name = nullptr;
    if (XFetchName(display, window, &name) && name) {
        const std::unique_ptr<char, XFreer> owner(name);
        if (*name)
            return name;
    }
    // The buffer holds the longest case: 9 characters of prefix, 16 hexadecimal digits and the
    // final zero make 26.
    char id[32];
    std::snprintf(id, sizeof id, "window 0x%lx", window);
    return id;
}

// One round of asking: the connection and the windows, kept while the
// windows are watched.
struct Closing
{
    XDisplayConnection connection;
    // Optional because the atoms can be looked up only once the connection is open; filled before
    // any member function runs.
    std::optional<Atoms> atoms;
    // Every window that is not exempt, including those that do not take WM_DELETE_WINDOW; the
    // outcome is judged on these.
    std::vector<Window> others;
    // The part of `others` that was sent the message. Only these are waited for, as the rest have
    // no reason to go.
    std::vector<Window> asked;

    // Compares with a freshly read client list and keeps the order of `windows`. Windows opened
    // since the round began, such as a "save changes?" dialog, are not counted.
    std::vector<Window> stillThere(const std::vector<Window>& windows) const
    {
        Display* const x = connection.get();
        const ErrorTrap trap(x);
        const std::vector<Window> now = clientWindows(x, *atoms);
        std::vector<Window> left;
        for (const Window window : windows) {
            if (std::find(now.begin(), now.end(), window) != now.end())
                left.push_back(window);
        }
        return left;
    }

    // Two windows left give, for example: 2 windows did not close: "Notes", "Mail". A title that
    // can no longer be read appears as the window's id.
    WindowCloseOutcome outcome() const
    {
        const std::vector<Window> stayed = stillThere(others);
        if (stayed.empty())
            return {true, false, {}};
        Display* const x = connection.get();
        std::string reason = std::to_string(stayed.size()) +
                             (stayed.size() == 1 ? " window" : " windows") + " did not close:";
        // Set only now, after the trap inside stillThere has ended, so the two do not overlap.
        const ErrorTrap trap(x);
        for (std::size_t i = 0; i < stayed.size(); ++i)
            reason += (i ? ", \"" : " \"") + title(x, stayed[i], *atoms) + "\"";
        return {false, false, reason};
    }
};

} // namespace

void closeOtherWindows(const std::string& display, long ownPid, std::chrono::milliseconds wait,
                       QObject* context, std::function<void(const WindowCloseOutcome&)> done)
{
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
        // The block ends the trap before outcome() sets its own, and its closing XSync pushes the
        // queued close messages out to the server.
        const ErrorTrap trap(x);
        for (const Window window : clientWindows(x, *closing->atoms)) {
            if (neverAsked(x, window, *closing->atoms, ownPid))
                continue;
            // Recorded before the protocol test, so a window that cannot be asked still counts if
            // it stays.
            closing->others.push_back(window);
            if (takesDeleteWindow(x, window, *closing->atoms)) {
                askToClose(x, window, *closing->atoms);
                closing->asked.push_back(window);
            }
        }
    }
    // Nothing to wait for: either no foreign window exists, which is success, or none of them can
    // be asked, which is reported as windows that stayed. `done` runs before this function
    // returns, as in the early exits above.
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
                         // Goes on waiting only while time is left and an asked window remains;
                         // either end leads to the same final count.
                         if (!deadline.hasExpired() && !closing->stillThere(closing->asked).empty())
                             return;
                         poll->stop();
                         // Deleted later because this code runs inside the timer's own signal.
                         // Deleting the timer destroys the callback and with it the last hold on
                         // `closing`, which closes the connection.
                         poll->deleteLater();
                         done(closing->outcome());
                     });
    // The first look comes after 100 ms, and the deadline is noticed only on a tick, so the wait
    // can run over by about one interval.
    poll->start(100);
}

} // namespace loftbar
