#include "support/window_managers.h"

#include "support/common.h"

#include <stdexcept>

namespace loftbar::e2e {
namespace {

struct Entry
{
    WindowManager manager;
    std::string_view name;
};

constexpr Entry entries[] = {
    {WindowManager::Openbox, "openbox"}, {WindowManager::Xfwm4, "xfwm4"},
    {WindowManager::IceWM, "icewm"},     {WindowManager::Fluxbox, "fluxbox"},
    {WindowManager::I3, "i3"},           {WindowManager::Mutter, "mutter"},
    {WindowManager::KWin, "kwin"},       {WindowManager::Sway, "sway"},
};

// No key bindings, so every key reaches the client. No bindings on client
// windows either: openbox would hold every click until it had focused the
// window, and input sent meanwhile could overtake it or be lost (a right
// click released within about 300 ms opened no menu). Tests focus windows
// with XConnection::activate instead; the other managers focus on a click.
constexpr std::string_view openboxConfig = R"(<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <focus>
    <focusNew>yes</focusNew>
    <followMouse>no</followMouse>
  </focus>
  <placement>
    <policy>Smart</policy>
  </placement>
  <theme>
    <name>Clearlooks</name>
    <titleLayout>NLC</titleLayout>
  </theme>
  <desktops>
    <number>1</number>
  </desktops>
  <keyboard/>
  <mouse>
    <context name="Titlebar">
      <mousebind button="Left" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
      <mousebind button="Left" action="Drag"><action name="Move"/></mousebind>
    </context>
    <context name="Close">
      <mousebind button="Left" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
      <mousebind button="Left" action="Click"><action name="Close"/></mousebind>
    </context>
  </mouse>
</openbox_config>
)";

// i3's defaults otherwise (tiling, focus follows the mouse, title bars); no
// key bindings, no i3bar and nothing started.
constexpr std::string_view i3Config = "# i3 config file (v4)\n"
                                      "font pango:DejaVu Sans 8\n";

constexpr std::string_view fluxboxInit = "session.screen0.workspaces: 1\n"
                                         "session.screen0.toolbar.visible: true\n";

} // namespace

std::string_view windowManagerName(WindowManager manager)
{
    for (const Entry& entry : entries) {
        if (entry.manager == manager) {
            return entry.name;
        }
    }
    throw std::invalid_argument("unknown window manager");
}

std::optional<WindowManager> windowManagerNamed(std::string_view name)
{
    for (const Entry& entry : entries) {
        if (entry.name == name) {
            return entry.manager;
        }
    }
    return std::nullopt;
}

bool isWaylandCompositor(WindowManager manager)
{
    return manager == WindowManager::Mutter || manager == WindowManager::KWin ||
           manager == WindowManager::Sway;
}

std::string desktopName(WindowManager manager, ManagerConfig config)
{
    return std::string(windowManagerName(manager)) +
           (config == ManagerConfig::Stock ? "-stock" : "");
}

namespace {

// As the package installs it: its own files, a HOME of its own with nothing
// in it yet (where a manager copies its defaults on first start).
void prepareStock(WindowManager manager, const std::filesystem::path& folder,
                  WindowManagerStart& start)
{
    switch (manager) {
    case WindowManager::Openbox:
        // Click to focus and raise, key bindings, the desktop menu.
        start.readyFile = folder / "ready";
        start.argv = {"openbox",      "--config-file", "/etc/xdg/openbox/rc.xml",
                      "--sm-disable", "--startup",     "touch " + start.readyFile.string()};
        break;
    case WindowManager::Xfwm4:
        // Its compositor on, as by default.
        start.argv = {"xfwm4", "--sm-client-disable"};
        break;
    case WindowManager::IceWM:
        start.argv = {"icewm"};
        break;
    case WindowManager::Fluxbox:
        // It copies /etc/X11/fluxbox into ~/.fluxbox: the Debian style and
        // its wallpaper, set by fbsetbg.
        start.argv = {"fluxbox"};
        start.startedProperty = "_XROOTPMAP_ID";
        break;
    case WindowManager::I3: {
        // The package's config as the user's own, which is what makes its
        // first-run wizard exit at once: i3bar with i3status, dex's
        // autostart, Alt bindings.
        const auto config = folder / ".config";
        std::filesystem::create_directories(config / "i3");
        std::filesystem::copy_file("/etc/i3/config", config / "i3" / "config");
        start.environment.emplace_back("XDG_CONFIG_HOME", config.string());
        start.argv = {"i3"};
        break;
    }
    case WindowManager::Mutter:
    case WindowManager::KWin:
    case WindowManager::Sway:
        throw std::invalid_argument("a Wayland compositor starts as a WaylandDesktop");
    }
}

} // namespace

WindowManagerStart prepareWindowManager(WindowManager manager, ManagerConfig managerConfig,
                                        const std::filesystem::path& folder)
{
    std::filesystem::create_directories(folder);
    WindowManagerStart start{{}, {{"HOME", folder.string()}}};
    if (managerConfig == ManagerConfig::Stock) {
        prepareStock(manager, folder, start);
        return start;
    }
    switch (manager) {
    case WindowManager::Openbox: {
        const auto config = folder / "openbox-rc.xml";
        writeFile(config, openboxConfig);
        // Its startup command runs once it is about to handle events.
        start.readyFile = folder / "ready";
        start.argv = {"openbox",      "--config-file", config.string(),
                      "--sm-disable", "--startup",     "touch " + start.readyFile.string()};
        break;
    }
    case WindowManager::Xfwm4:
        // Its settings come from xfconf, started on the session's private bus
        // and kept under the session's XDG_CONFIG_HOME.
        start.argv = {"xfwm4", "--compositor=off", "--sm-client-disable"};
        break;
    case WindowManager::IceWM: {
        const auto config = folder / "icewm";
        std::filesystem::create_directories(config);
        writeFile(config / "preferences", "# the defaults\n");
        start.argv = {"icewm", "--config=" + (config / "preferences").string()};
        start.environment.emplace_back("ICEWM_PRIVCFG", config.string());
        break;
    }
    case WindowManager::Fluxbox: {
        const auto init = folder / "fluxbox-init";
        writeFile(init, fluxboxInit);
        start.argv = {"fluxbox", "-rc", init.string()};
        // Its style's wallpaper is set by fbsetbg through a setter it finds
        // on PATH (hsetroot, from the test packages); with none it shows a
        // box saying so, which takes the focus from the test's windows.
        start.startedProperty = "_XROOTPMAP_ID";
        break;
    }
    case WindowManager::I3: {
        const auto config = folder / "i3-config";
        writeFile(config, i3Config);
        start.argv = {"i3", "-c", config.string()};
        break;
    }
    case WindowManager::Mutter:
    case WindowManager::KWin:
    case WindowManager::Sway:
        throw std::invalid_argument("a Wayland compositor starts as a WaylandDesktop");
    }
    return start;
}

} // namespace loftbar::e2e
