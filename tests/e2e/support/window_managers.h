#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace loftbar::e2e {

// The window managers the bar is tested under, each a Debian package.
enum class WindowManager
{
    Openbox,
    Xfwm4,
    IceWM,
    Fluxbox,
    I3,
    // Wayland compositors with XWayland (see wayland_desktops.h).
    Mutter,
    KWin,
    Sway,
};

inline constexpr WindowManager allWindowManagers[] = {
    WindowManager::Openbox, WindowManager::Xfwm4, WindowManager::IceWM,
    WindowManager::Fluxbox, WindowManager::I3,
};

// Each manager runs with a minimal configuration the tests write, and with
// the one its Debian package installs, as a new user gets it.
enum class ManagerConfig
{
    Minimal,
    Stock,
};

// "openbox", "xfwm4", "icewm", "fluxbox", "i3", and "mutter", "kwin",
// "sway": the program's name.
std::string_view windowManagerName(WindowManager manager);
std::optional<WindowManager> windowManagerNamed(std::string_view name);
// Whether the X display is a Wayland compositor's XWayland.
bool isWaylandCompositor(WindowManager manager);
// The name, with "-stock" for the stock configuration: "openbox-stock".
std::string desktopName(WindowManager manager, ManagerConfig config);

// How to start one: the command and the variables it needs besides the
// session's. Its configuration is written under `folder`, which is also its
// HOME, so nothing of the user's is read and nothing is written there.
struct WindowManagerStart
{
    std::vector<std::string> argv;
    std::vector<std::pair<std::string, std::string>> environment;
    // Where the manager says it handles events, if it can; else a window
    // mapped for the purpose shows it.
    std::filesystem::path readyFile = {};
    // A root property that shows the programs the manager starts with it
    // have done their work (a wallpaper set), where it starts any.
    std::string startedProperty = {};
};

WindowManagerStart prepareWindowManager(WindowManager manager, ManagerConfig managerConfig,
                                        const std::filesystem::path& folder);

} // namespace loftbar::e2e
