#pragma once

#include <chrono>
#include <functional>
#include <string>

class QObject;

namespace loftbar {

struct WindowCloseOutcome
{
    bool allClosed = false;
    // The windows could not be asked at all (the display cannot be opened),
    // rather than some of them refusing.
    bool failed = false;
    // Why not: the windows that stayed, or the display's error.
    std::string reason;
};

// Asks every top-level client window of the X display `display` to close, as
// a window manager's close button does (WM_DELETE_WINDOW), all at once, and
// watches for up to `wait` whether they go, from the Qt event loop: the call
// returns at once and `done` follows, unless `context` is destroyed first.
//
// Clients are read from the window manager's _NET_CLIENT_LIST, else from the
// root's children (with WM_STATE, or mapped when no window manager runs).
// Never asked: windows whose _NET_WM_PID is `ownPid`, docks and desktop
// windows (panels and backgrounds hold no work). A window that does not take
// WM_DELETE_WINDOW cannot be asked, and counts as refusing if it stays.
//
// An empty `display` means there is no X display: nothing to close.
void closeOtherWindows(const std::string& display, long ownPid, std::chrono::milliseconds wait,
                       QObject* context, std::function<void(const WindowCloseOutcome&)> done);

} // namespace loftbar
