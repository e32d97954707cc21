#include "platform/x11_display.h"

#include <X11/Xlib.h>
#include <cstdlib>

namespace loftbar {

bool x11DisplayAvailable(std::string& whyNot)
{
    const char* name = std::getenv("DISPLAY");
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        whyNot = (name && *name) ? "cannot open X display \"" + std::string(name) + "\""
                                 : "no X display: DISPLAY is not set";
        return false;
    }
    XCloseDisplay(display);
    return true;
}

std::string currentDisplayName()
{
    const char* display = std::getenv("DISPLAY");
    if (display && *display) {
        std::string name = display;
        // ":0" and ":0.0" are one server: the screen number does not count.
        const auto colon = name.rfind(':');
        const auto dot = name.find('.', colon == std::string::npos ? 0 : colon);
        if (colon != std::string::npos && dot != std::string::npos)
            name.erase(dot);
        return name;
    }
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (wayland && *wayland)
        return wayland;
    return "none";
}

} // namespace loftbar
