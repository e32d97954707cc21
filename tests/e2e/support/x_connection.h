#pragma once

#include "support/common.h"

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace loftbar::e2e {

// An X window id (Xlib's Window), kept free of Xlib's headers.
using WindowId = unsigned long;

// What a window must carry to be found. Empty fields match anything.
struct WindowQuery
{
    std::string className = {};            // the class part of WM_CLASS
    std::optional<std::string> title = {}; // WM_NAME or _NET_WM_NAME, exactly
    std::optional<pid_t> pid = {};         // _NET_WM_PID
    bool viewableOnly = true;              // mapped, with every ancestor mapped
};

enum class MapState
{
    Unmapped,
    Unviewable,
    Viewable
};

struct WindowInfo
{
    QRect geometry; // root coordinates, inside the border
    MapState mapState = MapState::Unmapped;
    bool overrideRedirect = false;
    std::string instanceName; // WM_CLASS, first part
    std::string className;    // WM_CLASS, second part
    std::string wmName;
    std::string netWmName;
    std::string wmIconName;
    std::string netWmIconName;
    std::vector<std::string> netWmState; // atom names, such as "_NET_WM_STATE_ABOVE"
    std::optional<pid_t> pid;

    bool hasState(std::string_view atomName) const;
};

struct KeyboardRepeat
{
    int delayMs = 0;
    int intervalMs = 0;
    // Characters per second, as `xset q` shows it.
    int rate() const { return intervalMs > 0 ? 1000 / intervalMs : 0; }
};

// Where the user's input enters and the screen is seen, when that is not the
// X server: a Wayland compositor that runs it as XWayland. Codes are evdev's.
class DesktopSeat
{
public:
    virtual ~DesktopSeat() = default;
    virtual void movePointer(QPoint rootPos) = 0;
    virtual void button(int code, bool down) = 0;
    virtual void key(int code, bool down) = 0;
    // The whole screen as the compositor shows it.
    virtual QImage grab() = 0;
};

// A connection to an X display that finds and reads windows, sends input
// through XTest (or the seat) and takes screenshots. Every request is synchronised, so a
// call's effect has reached the server when it returns. Failures throw.
class XConnection
{
public:
    explicit XConnection(const std::string& displayName);
    ~XConnection();
    XConnection(XConnection&& other) noexcept;
    XConnection& operator=(XConnection&& other) noexcept;
    XConnection(const XConnection&) = delete;
    XConnection& operator=(const XConnection&) = delete;

    WindowId root() const;
    QSize screenSize() const;
    // True once a window manager has announced itself (_NET_SUPPORTING_WM_CHECK).
    bool windowManagerRunning();
    // Maps small windows, one after another, until the window manager has
    // taken one (set WM_STATE on it); destroys them.
    bool windowManagerManagesNewWindows(std::chrono::milliseconds timeout = defaultTimeout);
    // Whether the root window has the property `name` (such as the
    // _XROOTPMAP_ID a wallpaper setter leaves).
    bool rootHasProperty(const std::string& name);
    // The managed windows of programs other than the manager (docks and
    // desktop windows left out), each as "title (class)".
    std::vector<std::string> clientWindows();

    // A plain top-level window of one colour, managed as any application's;
    // it lives until destroyWindow or the end of the connection.
    WindowId createWindow(const QRect& geometry, const QColor& colour, const std::string& title);
    void destroyWindow(WindowId window);

    // Matching windows anywhere under the root, bottom of the stack first.
    std::vector<WindowId> windows(const WindowQuery& query);
    std::optional<WindowId> waitForWindow(const WindowQuery& query,
                                          std::chrono::milliseconds timeout = defaultTimeout);
    // Asks the window manager to focus `window`; true once it is active and
    // has the keyboard focus.
    bool activate(WindowId window, std::chrono::milliseconds timeout = defaultTimeout);
    // Asks the window manager to make `window` fullscreen, or no longer
    // (_NET_WM_STATE_FULLSCREEN).
    void setFullscreen(WindowId window, bool fullscreen);
    // The window manager's _NET_ACTIVE_WINDOW, 0 for none.
    WindowId activeWindow();
    // Whether the keyboard focus is on `window` or inside it.
    bool hasInputFocus(WindowId window);
    // The window that has the keyboard focus (PointerRoot is 1), for messages.
    WindowId inputFocus();
    // Nullopt once the window is gone.
    std::optional<WindowInfo> windowInfo(WindowId window);

    // Buttons are X numbers: 1 left, 2 middle, 3 right, 4 and 5 the wheel.
    void movePointer(QPoint rootPos);
    void buttonDown(int button = 1);
    void buttonUp(int button = 1);
    void click(QPoint rootPos, int button = 1);
    void doubleClick(QPoint rootPos, int button = 1);
    // Types printable ASCII, "\n" as Return and "\t" as Tab.
    void typeText(std::string_view text);
    // Presses and releases a key given by its keysym name, with optional
    // modifiers: "Return", "Escape", "a", "ctrl+Return", "shift+alt+F4".
    void pressKey(std::string_view combination);
    // Holds the key down for `duration`, then lets it go.
    void holdKey(std::string_view combination, std::chrono::milliseconds duration);

    // Part of the screen as it is shown; the whole screen for an empty area.
    QImage grab(const QRect& area = {});
    QColor pixel(QPoint rootPos);

    KeyboardRepeat keyboardRepeat();

    // From now on input goes through `seat` and screenshots come from it.
    void useSeat(std::unique_ptr<DesktopSeat> seat);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace loftbar::e2e
