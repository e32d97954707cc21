/*
 * Drives and inspects an X display for tests: finds windows by walking the tree, reads their
 * properties, sends input and takes screenshots. Queries, client messages and window creation go
 * over one Xlib connection held by Impl. Input goes out through XTEST, and screenshots come from
 * the root window, until useSeat() hands over a DesktopSeat, which then takes both. Requests that
 * change something end in XSync, so the server has processed them on return, but a window manager
 * may react later; callers wait for its effects by polling. Failed requests show up as zero
 * results or empty optionals, since the X error handler swallows errors.
 */
#include "support/x_connection.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <map>
#include <stdexcept>
#include <thread>

// Xlib's macros (None, Bool, Status, ...) break Qt headers, so it comes last.
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace loftbar::e2e {
namespace {

// Windows may vanish while the tree is walked; Xlib's default handler would
// end the test process on the resulting BadWindow.
int ignoreXError(Display*, XErrorEvent*)
{
    // Xlib ignores the value. What matters is returning at all: the failed call then reports zero,
    // which the callers check.
    return 0;
}

// A Latin-1 byte is its own code point, so those from 0x80 up become two UTF-8 bytes. 0xE9 gives
// 0xC0 | 3 = 0xC3 and 0x80 | 0x29 = 0xA9.
std::string latin1ToUtf8(std::string_view bytes)
{
    std::string result;
    for (const unsigned char c : bytes) {
        if (c < 0x80) {
            result += static_cast<char>(c);
        } else {
            result += static_cast<char>(0xC0 | (c >> 6));
            result += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return result;
}

// Scales a masked channel of a pixel to 0..255.
int channel(unsigned long pixel, unsigned long mask)
{
    // An empty mask would make the shift as wide as the type and the divisor zero.
    if (mask == 0) {
        return 0;
    }
    // With the 5-bit mask 0xF800 the shift is 11 and max is 31, so a channel value of 16 becomes
    // 16 * 255 / 31 = 131. An 8-bit channel comes out unchanged.
    const int shift = std::countr_zero(mask);
    const unsigned long max = mask >> shift;
    return static_cast<int>(((pixel & mask) >> shift) * 255 / max);
}

std::string lower(std::string_view text)
{
    std::string result(text);
    // The lambda takes unsigned char because tolower is undefined for negative values, which a
    // plain char above 0x7F may be.
    std::transform(result.begin(), result.end(), result.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return result;
}

} // namespace

// Compares whole atom names, such as "_NET_WM_STATE_FULLSCREEN", against the list windowInfo()
// read. It is a snapshot: fetch the WindowInfo again to see a change.
bool WindowInfo::hasState(std::string_view atomName) const
{
    return std::find(netWmState.begin(), netWmState.end(), atomName) != netWmState.end();
}

// Owns the connection and the optional seat. The constructor fills in display after Impl exists,
// so the destructor must cope with a null one when opening failed.
struct XConnection::Impl
{
    Display* display = nullptr;
    Window rootWindow = 0;
    std::map<std::string, Atom, std::less<>> atoms;
    std::unique_ptr<DesktopSeat> seat;

    ~Impl()
    {
        if (display != nullptr) {
            XCloseDisplay(display);
        }
    }

    // Interning costs a round trip to the server, so results are cached by name; polling loops
    // look up the same few atoms over and over. Passing False creates a missing atom, so a name no
    // client has used yet still gets a value.
    Atom atom(const std::string& name)
    {
        const auto it = atoms.find(name);
        if (it != atoms.end()) {
            return it->second;
        }
        const Atom value = XInternAtom(display, name.c_str(), False);
        atoms.emplace(name, value);
        return value;
    }

    // One property value, filled according to its format: 8 goes to bytes, 32 to elements. For
    // format 16 both stay empty.
    struct Property
    {
        Atom type = 0;
        int format = 0;
        std::string bytes;          // format 8
        std::vector<long> elements; // format 32, as Xlib hands them out
    };

    // Reads a property of whatever type. Nullopt means the window is gone or lacks the property; a
    // property that exists but is empty still gives a value. The length is counted in 4-byte
    // units, so at most 65536 * 4 = 262144 bytes are read and anything beyond is left out.
    std::optional<Property> property(Window window, Atom name)
    {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        // A missing property is still a Success, with type None (0), hence the second test.
        if (XGetWindowProperty(display, window, name, 0, 1 << 16, False, AnyPropertyType, &type,
                               &format, &count, &after, &data) != Success ||
            type == 0) {
            if (data != nullptr) {
                XFree(data);
            }
            return std::nullopt;
        }
        Property result{type, format, {}, {}};
        if (format == 8) {
            result.bytes.assign(reinterpret_cast<const char*>(data), count);
        } else if (format == 32) {
            // Xlib delivers format 32 as an array of long, 8 bytes each on 64-bit Linux, so
            // reading it as 32-bit integers would give wrong values.
            const long* values = reinterpret_cast<const long*>(data);
            result.elements.assign(values, values + count);
        }
        XFree(data);
        return result;
    }

    // Returns UTF-8: STRING is Latin-1 by the X conventions and gets converted, other 8-bit types
    // pass through as they are. A missing property and an empty one both give an empty string.
    std::string text(Window window, const std::string& name)
    {
        const auto value = property(window, atom(name));
        if (!value || value->format != 8) {
            return {};
        }
        return value->type == XA_STRING ? latin1ToUtf8(value->bytes) : value->bytes;
    }

    // First element of a format 32 property. The type is not checked, so this also serves for
    // properties that hold a window, such as _NET_ACTIVE_WINDOW.
    std::optional<long> cardinal(Window window, const std::string& name)
    {
        const auto value = property(window, atom(name));
        if (!value || value->elements.empty()) {
            return std::nullopt;
        }
        return value->elements.front();
    }

    // The conditions that are set must all hold; an empty query matches every window. A window
    // that vanishes midway fails the class or viewable test rather than raising an error.
    bool matches(Window window, const WindowQuery& query)
    {
        if (!query.className.empty()) {
            XClassHint hint{nullptr, nullptr};
            if (XGetClassHint(display, window, &hint) == 0) {
                return false;
            }
            const bool classMatches =
                hint.res_class != nullptr && query.className == hint.res_class;
            // XGetClassHint allocates both strings, so they are freed before the early return,
            // after the comparison has used them.
            XFree(hint.res_name);
            XFree(hint.res_class);
            if (!classMatches) {
                return false;
            }
        }
        if (query.viewableOnly) {
            XWindowAttributes attributes;
            if (XGetWindowAttributes(display, window, &attributes) == 0 ||
                attributes.map_state != IsViewable) {
                return false;
            }
        }
        // Either name may match, since a client may set just one of them. An empty title also
        // matches a window with no name at all.
        if (query.title && text(window, "WM_NAME") != *query.title &&
            text(window, "_NET_WM_NAME") != *query.title) {
            return false;
        }
        // A window without _NET_WM_PID yields nullopt, which equals no pid, so it is left out when
        // a pid is asked for.
        return !query.pid || cardinal(window, "_NET_WM_PID") == *query.pid;
    }

    // Adds matches to found depth first, a parent before its children and siblings from the bottom
    // of the stack up. The starting window itself is not tested. It descends into windows that do
    // not match too, because managers put client windows inside their own frames.
    void collect(Window window, const WindowQuery& query, std::vector<WindowId>& found)
    {
        Window rootReturn = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (XQueryTree(display, window, &rootReturn, &parent, &children, &count) == 0) {
            return;
        }
        // Copied so that Xlib's array can be freed before the recursion.
        const std::vector<Window> list(children, children + count);
        if (children != nullptr) {
            XFree(children);
        }
        for (const Window child : list) {
            if (matches(child, query)) {
                found.push_back(child);
            }
            collect(child, query, found);
        }
    }

    // Finds the key that carries sym and whether Shift is needed to get it. On a US layout XK_A is
    // on the key whose plain level is XK_a and whose shifted level is XK_A, so shift is true; for
    // XK_a it is false. Only the first layout group is looked at.
    KeyCode keycode(KeySym sym, bool& shift)
    {
        const KeyCode code = XKeysymToKeycode(display, sym);
        if (code == 0) {
            throw std::invalid_argument("no key for keysym " + std::to_string(sym));
        }
        shift = XkbKeycodeToKeysym(display, code, 0, 0) != sym &&
                XkbKeycodeToKeysym(display, code, 0, 1) == sym;
        return code;
    }

    void key(KeyCode code, bool down)
    {
        // X key code 38 (the A key) becomes evdev code 30.
        if (seat) {
            // XWayland's key codes are the evdev codes plus 8.
            seat->key(code - 8, down);
            return;
        }
        XTestFakeKeyEvent(display, code, down ? True : False, CurrentTime);
        XSync(display, False);
    }

    // Presses `sym` with `modifiers` held, releasing them in reverse order.
    void tap(KeySym sym, std::vector<KeySym> modifiers,
             std::chrono::milliseconds hold = std::chrono::milliseconds(0))
    {
        // Shift joins the modifiers by itself when sym sits on the shifted level, so typing "A"
        // needs no modifier from the caller. It is pressed last and released first.
        bool shift = false;
        const KeyCode code = keycode(sym, shift);
        if (shift) {
            modifiers.push_back(XK_Shift_L);
        }
        std::vector<KeyCode> held;
        for (const KeySym modifier : modifiers) {
            // Only the modifier's key matters here, not the level its keysym is on.
            bool unused = false;
            held.push_back(keycode(modifier, unused));
            key(held.back(), true);
        }
        key(code, true);
        if (hold.count() > 0) {
            // The server repeats the key meanwhile, as for a user holding it.
            std::this_thread::sleep_for(hold);
        }
        key(code, false);
        for (auto it = held.rbegin(); it != held.rend(); ++it) {
            key(*it, false);
        }
    }

    void button(int number, bool down)
    {
        // X numbers the buttons left, middle, right, while evdev's codes run left, right, middle,
        // so 2 maps to 0x112 and 3 to 0x111. Wheel buttons (4 and up) throw here but are passed on
        // with XTEST.
        if (seat) {
            // BTN_LEFT, BTN_MIDDLE, BTN_RIGHT.
            static constexpr int codes[] = {0x110, 0x112, 0x111};
            if (number < 1 || number > 3)
                throw std::invalid_argument("no such button on the seat: " +
                                            std::to_string(number));
            seat->button(codes[number - 1], down);
            return;
        }
        XTestFakeButtonEvent(display, static_cast<unsigned int>(number), down ? True : False,
                             CurrentTime);
        XSync(display, False);
    }
};

XConnection::XConnection(const std::string& displayName) : m_impl(std::make_unique<Impl>())
{
    // The handler is shared by the whole process and stays in place after this object is gone.
    XSetErrorHandler(ignoreXError);
    m_impl->display = XOpenDisplay(displayName.c_str());
    if (m_impl->display == nullptr) {
        throw std::runtime_error("cannot open X display " + displayName);
    }
    int event = 0;
    int error = 0;
    int major = 0;
    int minor = 0;
    // Checked at once, so a display that cannot take test input fails here and not at the first
    // click. The constructor throwing still destroys m_impl, which closes the display.
    if (XTestQueryExtension(m_impl->display, &event, &error, &major, &minor) == 0) {
        throw std::runtime_error("X display " + displayName + " has no XTEST extension");
    }
    m_impl->rootWindow = DefaultRootWindow(m_impl->display);
}

// Defaulted here, where Impl is complete, as unique_ptr needs. A moved-from connection has no Impl
// left and may only be assigned to or destroyed.
XConnection::~XConnection() = default;
XConnection::XConnection(XConnection&& other) noexcept = default;
XConnection& XConnection::operator=(XConnection&& other) noexcept = default;

WindowId XConnection::root() const
{
    return m_impl->rootWindow;
}

QSize XConnection::screenSize() const
{
    const int screen = DefaultScreen(m_impl->display);
    return {DisplayWidth(m_impl->display, screen), DisplayHeight(m_impl->display, screen)};
}

// The root names a check window, and that window must name itself. check is known to hold a value
// here, so the comparison fails if the second property is missing.
bool XConnection::windowManagerRunning()
{
    // The check window names itself too, so a stale property left by a dead
    // manager does not count.
    const auto check = m_impl->cardinal(m_impl->rootWindow, "_NET_SUPPORTING_WM_CHECK");
    return check &&
           m_impl->cardinal(static_cast<Window>(*check), "_NET_SUPPORTING_WM_CHECK") == check;
}

bool XConnection::windowManagerManagesNewWindows(std::chrono::milliseconds timeout)
{
    // A manager still starting up may lose the map request: try anew.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // Each attempt maps a fresh probe and gives the manager 500 ms to set WM_STATE on it, the mark
    // of a managed window. The deadline is tested only between attempts, so the call may overrun
    // it by about one attempt, and a zero timeout probes nothing.
    while (std::chrono::steady_clock::now() < deadline) {
        const WindowId probe = createWindow(QRect(0, 0, 10, 10), Qt::black, "window manager probe");
        const bool managed =
            waitUntil([&] { return m_impl->property(probe, m_impl->atom("WM_STATE")).has_value(); },
                      std::chrono::milliseconds(500));
        // Destroyed on success too, so that no probe is left on the screen.
        destroyWindow(probe);
        if (managed) {
            return true;
        }
    }
    return false;
}

// Tests for presence only; an empty property counts.
bool XConnection::rootHasProperty(const std::string& name)
{
    return m_impl->property(m_impl->rootWindow, m_impl->atom(name)).has_value();
}

// Describes the managed windows for reading, as "title" (class), leaving out docks and desktop
// windows. Those that vanish before windowInfo() reads them are skipped.
std::vector<std::string> XConnection::clientWindows()
{
    std::vector<Window> clients;
    if (const auto list = m_impl->property(m_impl->rootWindow, m_impl->atom("_NET_CLIENT_LIST"))) {
        clients.assign(list->elements.begin(), list->elements.end());
    } else {
        // A manager without a client list still marks its clients (and
        // perhaps windows of its own).
        for (const WindowId window : windows({}))
            if (m_impl->property(window, m_impl->atom("WM_STATE")))
                clients.push_back(window);
    }
    std::vector<std::string> names;
    for (const Window window : clients) {
        bool panel = false;
        if (const auto types = m_impl->property(window, m_impl->atom("_NET_WM_WINDOW_TYPE")))
            for (const long type : types->elements)
                panel = panel ||
                        static_cast<Atom>(type) == m_impl->atom("_NET_WM_WINDOW_TYPE_DOCK") ||
                        static_cast<Atom>(type) == m_impl->atom("_NET_WM_WINDOW_TYPE_DESKTOP");
        const auto info = windowInfo(window);
        if (panel || !info)
            continue;
        names.push_back("\"" + (info->netWmName.empty() ? info->wmName : info->netWmName) + "\" (" +
                        info->className + ")");
    }
    return names;
}

// Makes a plain window filled with one colour and maps it without waiting for the manager. It is
// not override-redirect, so a running manager may place and frame it.
WindowId XConnection::createWindow(const QRect& geometry, const QColor& colour,
                                   const std::string& title)
{
    Display* display = m_impl->display;
    const int screen = DefaultScreen(display);
    XColor pixel{};
    // XColor channels have 16 bits; multiplying by 257 maps 0..255 onto the full range: 255 gives
    // 65535 and 128 gives 0x8080.
    pixel.red = static_cast<unsigned short>(colour.red() * 257);
    pixel.green = static_cast<unsigned short>(colour.green() * 257);
    pixel.blue = static_cast<unsigned short>(colour.blue() * 257);
    XAllocColor(display, DefaultColormap(display, screen), &pixel);
    const Window window = XCreateSimpleWindow(
        display, m_impl->rootWindow, geometry.x(), geometry.y(),
        static_cast<unsigned int>(geometry.width()), static_cast<unsigned int>(geometry.height()),
        0, pixel.pixel, pixel.pixel);
    XSizeHints hints{};
    // USPosition and USSize mark the geometry as the user's choice, which managers tend to respect
    // over their own placement.
    hints.flags = USPosition | USSize;
    hints.x = geometry.x();
    hints.y = geometry.y();
    hints.width = geometry.width();
    hints.height = geometry.height();
    XSetWMNormalHints(display, window, &hints);
    XStoreName(display, window, title.c_str());
    XClassHint classHint{const_cast<char*>("e2e"), const_cast<char*>("LoftbarE2e")};
    XSetClassHint(display, window, &classHint);
    XMapWindow(display, window);
    XSync(display, False);
    return window;
}

void XConnection::destroyWindow(WindowId window)
{
    XDestroyWindow(m_impl->display, window);
    XSync(m_impl->display, False);
}

// Walks the whole tree anew on each call, so the result is a snapshot and its windows may be gone
// by the time they are used.
std::vector<WindowId> XConnection::windows(const WindowQuery& query)
{
    std::vector<WindowId> found;
    m_impl->collect(m_impl->rootWindow, query, found);
    return found;
}

std::optional<WindowId> XConnection::waitForWindow(const WindowQuery& query,
                                                   std::chrono::milliseconds timeout)
{
    // Filled inside the condition, so the last search's result is still there after the wait.
    std::vector<WindowId> found;
    waitUntil(
        [&] {
            found = windows(query);
            return !found.empty();
        },
        timeout);
    if (found.empty()) {
        return std::nullopt;
    }
    // With several matches this is the first in collect()'s order, not the newest.
    return found.front();
}

// Asks the manager for activation by a message to the root window, then polls until it shows.
// False means the focus did not arrive in time.
bool XConnection::activate(WindowId window, std::chrono::milliseconds timeout)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = m_impl->atom("_NET_ACTIVE_WINDOW");
    event.xclient.format = 32;
    event.xclient.data.l[0] = 2; // from a pager: no focus stealing prevention
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(m_impl->display, m_impl->rootWindow, False,
               SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XSync(m_impl->display, False);
    // The active window may already be this one, from before the focus went
    // elsewhere (to a window that was then unmapped): wait for the focus too.
    return waitUntil([&] { return activeWindow() == window && hasInputFocus(window); }, timeout);
}

// Only sends the request. The change is done when windowInfo() lists _NET_WM_STATE_FULLSCREEN, or
// no longer lists it, so callers should wait for that.
void XConnection::setFullscreen(WindowId window, bool fullscreen)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = m_impl->atom("_NET_WM_STATE");
    event.xclient.format = 32;
    event.xclient.data.l[0] = fullscreen ? 1 : 0; // add, remove
    event.xclient.data.l[1] = static_cast<long>(m_impl->atom("_NET_WM_STATE_FULLSCREEN"));
    event.xclient.data.l[3] = 2; // from a pager
    XSendEvent(m_impl->display, m_impl->rootWindow, False,
               SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XSync(m_impl->display, False);
}

// Gives 0 both when no window is active and when the manager does not set the property.
WindowId XConnection::activeWindow()
{
    return static_cast<WindowId>(
        m_impl->cardinal(m_impl->rootWindow, "_NET_ACTIVE_WINDOW").value_or(0));
}

// True if the focus is on window or on a descendant of it. Focus on None, PointerRoot or the root
// itself counts as no window's.
bool XConnection::hasInputFocus(WindowId window)
{
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(m_impl->display, &focus, &revert);
    // Qt focuses a child of its top-level window; walk up to the root.
    while (focus != 0 && focus != PointerRoot && focus != m_impl->rootWindow) {
        if (focus == window) {
            return true;
        }
        Window rootReturn = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (XQueryTree(m_impl->display, focus, &rootReturn, &parent, &children, &count) == 0) {
            return false;
        }
        if (children != nullptr) {
            XFree(children);
        }
        focus = parent;
    }
    return false;
}

// The raw focus window: it may be 0 (None), PointerRoot, or a child of the top-level window, so
// comparing it with a top-level window can fail where hasInputFocus() succeeds.
WindowId XConnection::inputFocus()
{
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(m_impl->display, &focus, &revert);
    return focus;
}

std::optional<WindowInfo> XConnection::windowInfo(WindowId window)
{
    Display* display = m_impl->display;
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, window, &attributes) == 0) {
        return std::nullopt;
    }
    int x = 0;
    int y = 0;
    Window child = 0;
    // The position in the attributes is relative to the parent, often the manager's frame.
    // Translating the window's own origin gives root coordinates, so geometry is the client area
    // without the frame.
    if (XTranslateCoordinates(display, window, m_impl->rootWindow, 0, 0, &x, &y, &child) == 0) {
        return std::nullopt;
    }

    WindowInfo info;
    info.geometry = QRect(x, y, attributes.width, attributes.height);
    info.mapState = attributes.map_state == IsViewable     ? MapState::Viewable
                    : attributes.map_state == IsUnviewable ? MapState::Unviewable
                                                           : MapState::Unmapped;
    info.overrideRedirect = attributes.override_redirect != 0;
    XClassHint hint{nullptr, nullptr};
    if (XGetClassHint(display, window, &hint) != 0) {
        info.instanceName = hint.res_name != nullptr ? hint.res_name : "";
        info.className = hint.res_class != nullptr ? hint.res_class : "";
        XFree(hint.res_name);
        XFree(hint.res_class);
    }
    info.wmName = m_impl->text(window, "WM_NAME");
    info.netWmName = m_impl->text(window, "_NET_WM_NAME");
    info.wmIconName = m_impl->text(window, "WM_ICON_NAME");
    info.netWmIconName = m_impl->text(window, "_NET_WM_ICON_NAME");
    if (const auto state = m_impl->property(window, m_impl->atom("_NET_WM_STATE"))) {
        for (const long atom : state->elements) {
            // The window's client can put values here that are no atoms; XGetAtomName returns null
            // for those and they are skipped.
            if (char* name = XGetAtomName(display, static_cast<Atom>(atom))) {
                info.netWmState.emplace_back(name);
                XFree(name);
            }
        }
    }
    if (const auto pid = m_impl->cardinal(window, "_NET_WM_PID")) {
        info.pid = static_cast<pid_t>(*pid);
    }
    return info;
}

// Positions are root coordinates. With a seat it waits up to a second for the X server to report
// the new position and then carries on either way, since over a native Wayland window that report
// may not come.
void XConnection::movePointer(QPoint rootPos)
{
    if (m_impl->seat) {
        m_impl->seat->movePointer(rootPos);
        // The compositor hands the pointer to XWayland in its own time, and a
        // press sent before then goes to the window it was over. Outside
        // every X window XWayland never sees it arrive.
        waitUntil(
            [&] {
                Window rootReturn = 0;
                Window child = 0;
                int x = 0;
                int y = 0;
                int windowX = 0;
                int windowY = 0;
                unsigned int mask = 0;
                return XQueryPointer(m_impl->display, m_impl->rootWindow, &rootReturn, &child, &x,
                                     &y, &windowX, &windowY, &mask) != 0 &&
                       QPoint(x, y) == rootPos;
            },
            std::chrono::milliseconds(1000));
        return;
    }
    XTestFakeMotionEvent(m_impl->display, -1, rootPos.x(), rootPos.y(), CurrentTime);
    XSync(m_impl->display, False);
}

void XConnection::buttonDown(int button)
{
    m_impl->button(button, true);
}

void XConnection::buttonUp(int button)
{
    m_impl->button(button, false);
}

// The motion comes first because a button event carries no position: it lands wherever the pointer
// is.
void XConnection::click(QPoint rootPos, int button)
{
    movePointer(rootPos);
    buttonDown(button);
    buttonUp(button);
}

// The second click follows with no motion and no pause, so both fall on the same point and close
// together in time.
void XConnection::doubleClick(QPoint rootPos, int button)
{
    click(rootPos, button);
    buttonDown(button);
    buttonUp(button);
}

// Handles printable ASCII, newline and tab. Other bytes throw when they are reached, after the
// text before them has been typed: the first byte of a UTF-8 "é" gives "cannot type character
// 195".
void XConnection::typeText(std::string_view text)
{
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\n') {
            m_impl->tap(XK_Return, {});
        } else if (c == '\t') {
            m_impl->tap(XK_Tab, {});
        } else if (byte >= 0x20 && byte < 0x7F) {
            // Printable ASCII keysyms equal their character codes.
            m_impl->tap(byte, {});
        } else {
            throw std::invalid_argument("cannot type character " + std::to_string(byte));
        }
    }
}

void XConnection::pressKey(std::string_view combination)
{
    holdKey(combination, std::chrono::milliseconds(0));
}

// Takes names joined by "+", the key last: "ctrl+shift+Tab" collects Control_L and Shift_L and
// leaves "Tab". Modifier names ignore case. Nothing is pressed until the whole text has been
// parsed.
void XConnection::holdKey(std::string_view combination, std::chrono::milliseconds duration)
{
    std::vector<KeySym> modifiers;
    std::string_view rest = combination;
    // A "+" at the very end does not split, so the key name is never empty; "ctrl++" leaves "+",
    // which is not a keysym name and throws. The plus key is written "plus".
    for (std::size_t plus = rest.find('+');
         plus != std::string_view::npos && plus + 1 < rest.size(); plus = rest.find('+')) {
        const std::string name = lower(rest.substr(0, plus));
        if (name == "ctrl" || name == "control") {
            modifiers.push_back(XK_Control_L);
        } else if (name == "shift") {
            modifiers.push_back(XK_Shift_L);
        } else if (name == "alt") {
            modifiers.push_back(XK_Alt_L);
        } else if (name == "super" || name == "meta") {
            modifiers.push_back(XK_Super_L);
        } else {
            throw std::invalid_argument("unknown modifier in " + std::string(combination));
        }
        rest.remove_prefix(plus + 1);
    }
    // Keysym names are case-sensitive: "a" and "A" differ, and tap() adds Shift for the latter.
    const KeySym sym = XStringToKeysym(std::string(rest).c_str());
    if (sym == NoSymbol) {
        throw std::invalid_argument("unknown key name in " + std::string(combination));
    }
    m_impl->tap(sym, std::move(modifiers), duration);
}

QImage XConnection::grab(const QRect& area)
{
    const QRect screen(QPoint(0, 0), screenSize());
    // An empty area means the whole screen. Otherwise the area is clipped, so the image can be
    // smaller than asked: on a 1920 pixel wide screen, 50 pixels from x = 1900 come back as 20.
    // XGetImage would fail on an area reaching outside the root window.
    const QRect wanted = area.isEmpty() ? screen : area.intersected(screen);
    if (wanted.isEmpty()) {
        throw std::invalid_argument("screenshot area lies outside the screen");
    }
    // The seat's picture is cropped with root coordinates, so it has to cover the screen at the
    // same scale and origin.
    if (m_impl->seat)
        return m_impl->seat->grab().copy(wanted);
    XImage* image = XGetImage(m_impl->display, m_impl->rootWindow, wanted.x(), wanted.y(),
                              static_cast<unsigned int>(wanted.width()),
                              static_cast<unsigned int>(wanted.height()), AllPlanes, ZPixmap);
    if (image == nullptr) {
        throw std::runtime_error("XGetImage of the root window failed");
    }
    QImage result(wanted.size(), QImage::Format_RGB32);
    for (int y = 0; y < wanted.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < wanted.width(); ++x) {
            // XGetPixel deals with the image's byte order and bits per pixel, and channel() with
            // its masks, so this does not depend on the display's depth.
            const unsigned long value = XGetPixel(image, x, y);
            line[x] = qRgb(channel(value, image->red_mask), channel(value, image->green_mask),
                           channel(value, image->blue_mask));
        }
    }
    // Frees the pixel data along with the XImage; result has its own copy.
    XDestroyImage(image);
    return result;
}

// Takes a new screenshot each time, so use one grab() to compare several pixels of the same
// moment. A point off the screen throws.
QColor XConnection::pixel(QPoint rootPos)
{
    return grab(QRect(rootPos, QSize(1, 1))).pixelColor(0, 0);
}

// Takes ownership and destroys a previous seat. Passing null goes back to XTEST and XGetImage.
void XConnection::useSeat(std::unique_ptr<DesktopSeat> seat)
{
    m_impl->seat = std::move(seat);
}

// Reads the server's repeat delay and interval for the core keyboard, both in milliseconds.
KeyboardRepeat XConnection::keyboardRepeat()
{
    XkbDescPtr keyboard = XkbAllocKeyboard();
    if (keyboard == nullptr) {
        throw std::runtime_error("cannot allocate an XKB keyboard description");
    }
    // XkbGetControls reads the device from the description, so this has to be set before the call.
    keyboard->device_spec = XkbUseCoreKbd;
    KeyboardRepeat repeat;
    const bool ok = XkbGetControls(m_impl->display, XkbRepeatKeysMask, keyboard) == Success &&
                    keyboard->ctrls != nullptr;
    if (ok) {
        // Copied out now because the controls belong to keyboard, which is freed next, before the
        // throw, so that a failure does not leak it.
        repeat = {keyboard->ctrls->repeat_delay, keyboard->ctrls->repeat_interval};
    }
    XkbFreeKeyboard(keyboard, 0, True);
    if (!ok) {
        throw std::runtime_error("cannot read the XKB repeat controls");
    }
    return repeat;
}

} // namespace loftbar::e2e
