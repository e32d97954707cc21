#include "platform/keyboard_repeat.h"

#include "platform/x11_display.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>

namespace loftbar {

std::string setKeyboardAutoRepeat(unsigned delayMs, unsigned intervalMs)
{
    // Qt's connection where there is one: a connection of its own would cost
    // the start a few round trips to the server.
    XDisplayConnection own;
    Display* display = qtX11Display();
    if (!display) {
        own = openXDisplay();
        display = own.get();
    }
    if (!display)
        return "keyboard auto-repeat not set: no X display";
    int opcode = 0;
    int event = 0;
    int error = 0;
    int major = XkbMajorVersion;
    int minor = XkbMinorVersion;
    if (!XkbQueryExtension(display, &opcode, &event, &error, &major, &minor))
        return "keyboard auto-repeat not set: the X display has no XKB extension";
    if (!XkbSetAutoRepeatRate(display, XkbUseCoreKbd, delayMs, intervalMs))
        return "keyboard auto-repeat not set: the X server refused the XKB request";
    XSync(display, False);
    return {};
}

} // namespace loftbar
