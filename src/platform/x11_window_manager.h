#pragma once

#include "core/window_manager.h"

#include <memory>

namespace loftbar {

// The X11 window manager: its name from _NET_SUPPORTING_WM_CHECK, window
// places through Qt's connection, and a watch on the root window's children
// on a connection of its own that raises a window bypassing the manager when
// a managed one is stacked over it. Does nothing on platforms other than xcb.
class X11WindowManager final : public WindowManager
{
public:
    X11WindowManager();
    ~X11WindowManager() override;
    X11WindowManager(const X11WindowManager&) = delete;
    X11WindowManager& operator=(const X11WindowManager&) = delete;

    std::string name() override;
    std::optional<WindowRect> placeOf(std::uintptr_t window) override;
    void focus(std::uintptr_t window) override;
    void keepAbove(std::uintptr_t window) override;
    std::uintptr_t activeWindow() override;
    std::vector<std::uintptr_t> managedWindows() override;

private:
    struct Watch;
    std::unique_ptr<Watch> m_watch;
};

} // namespace loftbar
