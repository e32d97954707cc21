#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace loftbar {

// A window's place and size on the screen, inside any frame.
struct WindowRect
{
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;

    friend bool operator==(const WindowRect&, const WindowRect&) = default;
};

// The desktop's window manager, as far as the bar needs it.
class WindowManager
{
public:
    virtual ~WindowManager() = default;
    // The name the running window manager gives itself; empty when none says.
    virtual std::string name() = 0;
    // Where `window` is on the screen now; nullopt when that cannot be read.
    virtual std::optional<WindowRect> placeOf(std::uintptr_t window) = 0;
    // Gives `window` the keyboard focus at once, as a manager gives it to a
    // window it maps.
    virtual void focus(std::uintptr_t window) = 0;
    // From now on puts `window`, which the manager does not manage, back
    // above any managed window that comes over it.
    virtual void keepAbove(std::uintptr_t window) = 0;
    // The window the manager has made active; 0 for none.
    virtual std::uintptr_t activeWindow() = 0;
    // The top-level windows the manager manages now.
    virtual std::vector<std::uintptr_t> managedWindows() = 0;
};

} // namespace loftbar
