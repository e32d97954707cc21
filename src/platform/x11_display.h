#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct _XDisplay; // Xlib's Display

namespace loftbar {

// Xlib's Window and Atom (both XIDs), without its header and its macros.
using XId = unsigned long;

// Owns a connection to an X server and closes it.
struct XDisplayCloser
{
    void operator()(_XDisplay* display) const;
};
using XDisplayConnection = std::unique_ptr<_XDisplay, XDisplayCloser>;

// Owns what Xlib hands out to be freed with XFree.
struct XFreer
{
    void operator()(void* data) const;
};
template <typename T> using XFreed = std::unique_ptr<T, XFreer>;

// Qt's own X connection; null where Qt runs on another platform than xcb.
_XDisplay* qtX11Display();

// Opens the X display `name` ($DISPLAY when empty); null when it cannot.
XDisplayConnection openXDisplay(const std::string& name = {});

// While it lives, X errors of `display` are kept from Xlib's default
// handler, which ends the program: a window may go between two requests
// about it. Errors of requests made before it, and of other connections, go
// on to the handler that was there. Traps nest; X is used from one thread.
class XErrorTrap
{
public:
    explicit XErrorTrap(_XDisplay* display);
    ~XErrorTrap();
    XErrorTrap(const XErrorTrap&) = delete;
    XErrorTrap& operator=(const XErrorTrap&) = delete;

    // Whether a request made so far under the trap failed.
    bool caught();

private:
    // Whether a trap of `display` is open, which then counts the error.
    static bool take(_XDisplay* display);

    _XDisplay* m_display;
    XErrorTrap* m_outer;
    bool m_caught = false;
};

XId internAtom(_XDisplay* display, const char* name);

// The 32-bit items of `property` on `window` if it has type `type`;
// nullopt when it is absent, of another type or the window is gone.
std::optional<std::vector<unsigned long>> longsProperty(_XDisplay* display, XId window,
                                                        XId property, XId type);
// The first window a property of type WINDOW names.
std::optional<XId> windowProperty(_XDisplay* display, XId window, XId property);
// An 8-bit property of type `type`; empty when absent.
std::string textProperty(_XDisplay* display, XId window, XId property, XId type);

// The window the running EWMH manager checks in with
// (_NET_SUPPORTING_WM_CHECK, named by itself too, so that a property left by
// a manager that has gone does not count).
std::optional<XId> windowManagerCheckWindow(_XDisplay* display);

// Whether an X display can be opened; otherwise why not. Checked before the
// application object exists, because Qt aborts when it has no display.
bool x11DisplayAvailable(std::string& whyNot);

// The X server a DISPLAY text names, for naming per-server resources: an
// empty or "unix" host is the local machine (":N"), the screen number is
// dropped; another host stays ("host:N"). Empty when the text names no
// server.
std::string displayServerName(std::string_view display);

// The server of $DISPLAY (the text itself where it names none), else
// $WAYLAND_DISPLAY, else "none".
std::string currentDisplayName();

} // namespace loftbar
