/*
 * Answers questions about windows on Qt's X connection, gives them focus, and keeps one window
 * above the managed ones. Name, place and focus are single requests made under an IgnoredErrors
 * guard. Keeping above uses a second connection, held by Watch, that listens for changes among the
 * root's children and raises the window when something covers it. The error guard works through
 * variables shared by the whole file, so guards must follow one another and not nest.
 */
#include "platform/x11_window_manager.h"

#include "platform/x11_display.h"

#include <QSocketNotifier>
#include <vector>

// Xlib's macros clash with Qt's names, so it comes after every Qt header.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace loftbar {

namespace {

// Reads a property holding a single window id. A missing property, another type or a window that
// has gone gives nullopt.
std::optional<Window> windowProperty(Display* display, Window window, Atom name)
{
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::optional<Window> result;
    if (XGetWindowProperty(display, window, name, 0, 1, False, XA_WINDOW, &type, &format, &count,
                           &after, &data) == Success &&
        type == XA_WINDOW && format == 32 && count == 1)
        result = *reinterpret_cast<const Window*>(data);
    // Xlib may hand over memory even when the type or format does not match, so it is freed on
    // every path.
    if (data)
        XFree(data);
    return result;
}

// Reads at most 256 units of four bytes, so 1024 bytes; a missing property or one of another type
// gives an empty string.
std::string textProperty(Display* display, Window window, Atom name, Atom type)
{
    Atom actualType = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::string result;
    if (XGetWindowProperty(display, window, name, 0, 256, False, type, &actualType, &format, &count,
                           &after, &data) == Success &&
        actualType == type && format == 8)
        result.assign(reinterpret_cast<const char*>(data), count);
    if (data)
        XFree(data);
    return result;
}

// Reading a window that has just gone must not end the program: Xlib's
// default handler exits on every error.
int (*previousHandler)(Display*, XErrorEvent*) = nullptr;
bool ignoringErrors = false;

int ignoreError(Display* display, XErrorEvent* error)
{
    if (ignoringErrors)
        return 0;
    return previousHandler ? previousHandler(display, error) : 0;
}

// Ignores X errors for its lifetime. A nested guard would save ignoreError itself as the previous
// handler, which would then call itself without end once ignoring is off.
class IgnoredErrors
{
public:
    explicit IgnoredErrors(Display* display) : m_display(display)
    {
        // Errors of requests made before the guard arrive now and still reach the previous
        // handler.
        XSync(m_display, False);
        previousHandler = XSetErrorHandler(ignoreError);
        ignoringErrors = true;
    }
    ~IgnoredErrors()
    {
        // Waits for the errors of the guarded requests while they are still being ignored.
        XSync(m_display, False);
        ignoringErrors = false;
        XSetErrorHandler(previousHandler);
    }
    IgnoredErrors(const IgnoredErrors&) = delete;
    IgnoredErrors& operator=(const IgnoredErrors&) = delete;

private:
    Display* m_display;
};

} // namespace

// The notifier's callback holds a plain pointer to this object, so it must stay at one address for
// as long as the notifier lives.
struct X11WindowManager::Watch
{
    Display* display = nullptr;
    Window window = 0;
    std::unique_ptr<QSocketNotifier> notifier;

    ~Watch()
    {
        // The notifier watches the connection's socket, so it goes before the connection is
        // closed.
        notifier.reset();
        if (display)
            XCloseDisplay(display);
    }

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
        // The order is bottom to top. With the stack A, window, B, A is passed over and a
        // viewable, managed B means covered. If `window` is not a direct child of the root, it is
        // not met and the answer is false.
        const std::vector<Window> stack(children, children + count);
        if (children)
            XFree(children);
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

    // Events read while checking wait in Xlib's queue, not on the socket,
    // hence the loop.
    void handleEvents(bool restacked = false)
    {
        // A raise causes a ConfigureNotify of its own, so one more round usually follows, finds
        // nothing above and ends. The limit returns control to the event loop when another program
        // keeps raising its window as well.
        for (int round = 0; round < 10; ++round) {
            while (XPending(display)) {
                XEvent event;
                XNextEvent(display, &event);
                // These are the events after which a window can lie above ours. ConfigureNotify
                // also reports plain moves and resizes, so covered() decides whether a raise is
                // needed.
                restacked = restacked || event.type == MapNotify || event.type == ConfigureNotify ||
                            event.type == CirculateNotify || event.type == ReparentNotify;
            }
            if (!restacked)
                return;
            // Cleared so that a further round checks again only if new events arrived.
            restacked = false;
            const IgnoredErrors guard(display);
            if (covered())
                XRaiseWindow(display, window);
        }
    }
};

// Defaulted here, where Watch is a complete type, which destroying m_watch needs.
X11WindowManager::X11WindowManager() = default;
X11WindowManager::~X11WindowManager() = default;

// Empty when Qt does not run on X, when no living manager is found, or when it gives no UTF-8
// name.
std::string X11WindowManager::name()
{
    Display* display = qtX11Display();
    if (!display)
        return {};
    const IgnoredErrors guard(display);
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    const auto checkWindow = windowProperty(display, DefaultRootWindow(display), check);
    // The check window names itself too, so a property left by a manager
    // that has gone does not count.
    if (!checkWindow || windowProperty(display, *checkWindow, check) != checkWindow)
        return {};
    return textProperty(display, *checkWindow, XInternAtom(display, "_NET_WM_NAME", False),
                        XInternAtom(display, "UTF8_STRING", False));
}

std::optional<WindowRect> X11WindowManager::placeOf(std::uintptr_t window)
{
    Display* display = qtX11Display();
    if (!display || window == 0)
        return std::nullopt;
    const IgnoredErrors guard(display);
    XWindowAttributes attributes;
    int left = 0;
    int top = 0;
    Window child = 0;
    const auto id = static_cast<Window>(window);
    // The attributes give a position relative to the parent, which may be a manager's frame, so
    // the window's origin is translated to the root. A client at 4,24 inside a frame at 100,50
    // gives 104,74.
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
    // The server answers with BadMatch if the window is not viewable; the guard turns that into no
    // effect.
    const IgnoredErrors guard(display);
    XSetInputFocus(display, static_cast<Window>(window), RevertToParent, CurrentTime);
}

void X11WindowManager::keepAbove(std::uintptr_t window)
{
    // Only one window is watched: once a watch exists, further calls change nothing, even for
    // another window.
    if (m_watch || window == 0 || !qtX11Display())
        return;
    auto watch = std::make_unique<Watch>();
    // A separate connection has its own event mask on the root, so selecting events here does not
    // replace the mask Qt has set there, and the events stay out of Qt's queue.
    watch->display = XOpenDisplay(nullptr);
    if (!watch->display)
        return;
    watch->window = static_cast<Window>(window);
    XSelectInput(watch->display, DefaultRootWindow(watch->display), SubstructureNotifyMask);
    XFlush(watch->display);
    watch->notifier =
        std::make_unique<QSocketNotifier>(ConnectionNumber(watch->display), QSocketNotifier::Read);
    // Stays valid after the move below, which hands over ownership but leaves the Watch where it
    // is.
    Watch* raw = watch.get();
    QObject::connect(watch->notifier.get(), &QSocketNotifier::activated, watch->notifier.get(),
                     [raw] { raw->handleEvents(); });
    m_watch = std::move(watch);
    // Whatever came over it before the watch began.
    m_watch->handleEvents(true);
}

} // namespace loftbar
