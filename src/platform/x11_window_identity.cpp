#include "platform/x11_window_identity.h"

#include "platform/x11_display.h"

#include <QByteArray>
#include <QString>
#include <string>

// Xlib's macros clash with Qt's names, so it comes after every Qt header.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace loftbar {

namespace {

// The icon name changes every other second, and each change came back to the
// bar as an event, echoed once more by the window manager: four wake-ups of
// two threads for a text nobody in the bar reads. The bar has no frame and
// keeps its own state, so its window reports no property changes to it.
void stopOwnPropertyEvents(Display* display, Window window)
{
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes))
        return;
    XSetWindowAttributes changed;
    changed.event_mask = attributes.your_event_mask & ~PropertyChangeMask;
    XChangeWindowAttributes(display, window, CWEventMask, &changed);
}

} // namespace

void X11WindowIdentity::setWindowClass(std::uintptr_t window, std::string_view className)
{
    Display* display = qtX11Display();
    if (!display || window == 0)
        return;
    std::string instance = "loftbar";
    std::string cls(className);
    XClassHint hint;
    hint.res_name = instance.data();
    hint.res_class = cls.data();
    XSetClassHint(display, static_cast<Window>(window), &hint);
    XFlush(display);
}

void X11WindowIdentity::setIconName(std::uintptr_t window, std::string_view text)
{
    Display* display = qtX11Display();
    if (!display || window == 0)
        return;
    // Qt sets only _NET_WM_ICON_NAME (setWindowIconText); older task lists
    // read WM_ICON_NAME, which is Latin-1 by protocol.
    if (window != m_quietWindow) {
        stopOwnPropertyEvents(display, static_cast<Window>(window));
        m_quietWindow = window;
    }
    const std::string utf8(text);
    const QByteArray latin1 =
        QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())).toLatin1();
    XChangeProperty(display, static_cast<Window>(window), XA_WM_ICON_NAME, XA_STRING, 8,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(latin1.constData()),
                    static_cast<int>(latin1.size()));
    XFlush(display);
}

} // namespace loftbar
