#include "platform/x11_display.h"

#include <QGuiApplication>

// Xlib's macros clash with Qt's names, so it comes after every Qt header.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <cstdlib>
#include <xcb/xcb.h>

namespace loftbar {

namespace {

// The innermost open trap, and the handler the outermost one found.
XErrorTrap* innermostTrap = nullptr;
XErrorHandler handlerBeforeTraps = nullptr;

} // namespace

void XDisplayCloser::operator()(_XDisplay* display) const
{
    XCloseDisplay(display);
}

void XFreer::operator()(void* data) const
{
    if (data)
        XFree(data);
}

_XDisplay* qtX11Display()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->display() : nullptr;
}

XDisplayConnection openXDisplay(const std::string& name)
{
    return XDisplayConnection(XOpenDisplay(name.empty() ? nullptr : name.c_str()));
}

XErrorTrap::XErrorTrap(_XDisplay* display) : m_display(display), m_outer(innermostTrap)
{
    // Errors already on their way belong to whoever made those requests.
    XSync(m_display, False);
    if (!m_outer) {
        handlerBeforeTraps = XSetErrorHandler([](Display* x, XErrorEvent* error) {
            if (take(x))
                return 0;
            return handlerBeforeTraps ? handlerBeforeTraps(x, error) : 0;
        });
    }
    innermostTrap = this;
}

XErrorTrap::~XErrorTrap()
{
    // The errors of requests still in flight arrive while trapped.
    XSync(m_display, False);
    innermostTrap = m_outer;
    if (!m_outer)
        XSetErrorHandler(handlerBeforeTraps);
}

bool XErrorTrap::caught()
{
    XSync(m_display, False);
    return m_caught;
}

bool XErrorTrap::take(_XDisplay* display)
{
    for (XErrorTrap* trap = innermostTrap; trap; trap = trap->m_outer) {
        if (trap->m_display == display) {
            trap->m_caught = true;
            return true;
        }
    }
    return false;
}

XId internAtom(_XDisplay* display, const char* name)
{
    return XInternAtom(display, name, False);
}

std::optional<std::vector<unsigned long>> longsProperty(_XDisplay* display, XId window,
                                                        XId property, XId type)
{
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, property, 0, 65536, False, type, &actualType, &format,
                           &count, &remaining, &data) != Success)
        return std::nullopt;
    const XFreed<unsigned char> owner(data);
    if (!data || actualType != type || format != 32)
        return std::nullopt;
    // Xlib hands format-32 items over as longs, whatever the platform, and
    // sign-extends them: a timestamp past 2^31 would read as a huge number.
    const auto* items = reinterpret_cast<const long*>(data);
    std::vector<unsigned long> values;
    values.reserve(count);
    for (unsigned long i = 0; i < count; ++i)
        values.push_back(static_cast<unsigned long>(items[i]) & 0xffffffffUL);
    return values;
}

std::optional<XId> windowProperty(_XDisplay* display, XId window, XId property)
{
    const auto items = longsProperty(display, window, property, XA_WINDOW);
    if (!items || items->empty())
        return std::nullopt;
    return items->front();
}

std::string textProperty(_XDisplay* display, XId window, XId property, XId type)
{
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, property, 0, 1024, False, type, &actualType, &format,
                           &count, &remaining, &data) != Success)
        return {};
    const XFreed<unsigned char> owner(data);
    if (!data || actualType != type || format != 8)
        return {};
    return std::string(reinterpret_cast<const char*>(data), count);
}

std::optional<XId> windowManagerCheckWindow(_XDisplay* display)
{
    const XErrorTrap trap(display);
    const XId check = internAtom(display, "_NET_SUPPORTING_WM_CHECK");
    const auto window = windowProperty(display, DefaultRootWindow(display), check);
    if (!window || windowProperty(display, *window, check) != window)
        return std::nullopt;
    return window;
}

bool x11DisplayAvailable(std::string& whyNot)
{
    const char* name = std::getenv("DISPLAY");
    // A bare connection: Xlib's would ask the server about extensions too.
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const bool failed = xcb_connection_has_error(connection) != 0;
    xcb_disconnect(connection);
    if (failed) {
        whyNot = (name && *name) ? "cannot open X display \"" + std::string(name) + "\""
                                 : "no X display: DISPLAY is not set";
        return false;
    }
    return true;
}

std::string displayServerName(std::string_view display)
{
    // Parsed as the X libraries parse it, so that every spelling of one
    // server gives one name.
    const std::string text(display);
    char* host = nullptr;
    int number = 0;
    if (text.empty() || !xcb_parse_display(text.c_str(), &host, &number, nullptr))
        return {};
    std::string server = host ? host : "";
    std::free(host);
    if (server == "unix")
        server.clear();
    return server + ":" + std::to_string(number);
}

std::string currentDisplayName()
{
    const char* display = std::getenv("DISPLAY");
    if (display && *display) {
        // A text the X libraries cannot read still names one lock.
        const std::string server = displayServerName(display);
        return server.empty() ? std::string(display) : server;
    }
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (wayland && *wayland)
        return wayland;
    return "none";
}

} // namespace loftbar
