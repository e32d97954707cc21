#include "platform/x11_display.h"

#include <QGuiApplication>

// Xlib's macros clash with Qt's names, so it comes after every Qt header.
#include <X11/Xlib.h>
#include <cstdlib>
#include <xcb/xcb.h>

namespace loftbar {

void XDisplayCloser::operator()(_XDisplay* display) const
{
    XCloseDisplay(display);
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
