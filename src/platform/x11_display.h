#pragma once

#include <memory>
#include <string>
#include <string_view>

struct _XDisplay; // Xlib's Display

namespace loftbar {

// Owns a connection to an X server and closes it.
struct XDisplayCloser
{
    void operator()(_XDisplay* display) const;
};
using XDisplayConnection = std::unique_ptr<_XDisplay, XDisplayCloser>;

// Qt's own X connection; null where Qt runs on another platform than xcb.
_XDisplay* qtX11Display();

// Opens the X display `name` ($DISPLAY when empty); null when it cannot.
XDisplayConnection openXDisplay(const std::string& name = {});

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
