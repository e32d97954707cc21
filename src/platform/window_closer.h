#pragma once

#include <chrono>
#include <string>

namespace loftbar {

struct WindowCloseOutcome
{
    bool allClosed = false;
    // Why not: the windows that stayed, or a display that cannot be opened.
    std::string reason;
};

// Asks every top-level client window of the X display `display` to close, as
// a window manager's close button does (WM_DELETE_WINDOW), and waits up to
// `wait` for them to go, running the Qt event loop (without user input) so
// the caller's windows keep painting.
//
// Clients are read from the window manager's _NET_CLIENT_LIST, else from the
// root's children (with WM_STATE, or mapped when no window manager runs).
// Never asked: windows whose _NET_WM_PID is `ownPid`, docks and desktop
// windows (panels and backgrounds hold no work). A window that does not take
// WM_DELETE_WINDOW cannot be asked, and counts as refusing if it stays.
//
// An empty `display` means there is no X display: nothing to close.
WindowCloseOutcome closeOtherWindows(const std::string& display, long ownPid,
                                     std::chrono::milliseconds wait);

} // namespace loftbar
