#pragma once

#include "support/child_process.h"
#include "support/temp_folder.h"
#include "support/wayland_desktops.h"
#include "support/window_managers.h"
#include "support/x_connection.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace loftbar::e2e {

struct ScreenSize
{
    int width = 1024;
    int height = 768;
};

// Xvfb on a free display, a window manager (openbox unless chosen otherwise)
// managing it and a private D-Bus session bus; or, for a Wayland compositor,
// the compositor headless, with the tests on its XWayland display.
// The session's environment (DISPLAY, DBUS_SESSION_BUS_ADDRESS, private XDG
// folders, no QT_QPA_PLATFORM, a system bus address where nothing listens) is
// also applied to the test process. Everything it started, and every orphan
// that was reparented to the test process, is killed and reaped when it goes.
class DesktopSession
{
public:
    explicit DesktopSession(ScreenSize screen = {},
                            WindowManager windowManager = WindowManager::Openbox,
                            ManagerConfig config = ManagerConfig::Minimal);
    ~DesktopSession();
    DesktopSession(const DesktopSession&) = delete;
    DesktopSession& operator=(const DesktopSession&) = delete;

    const std::string& display() const { return m_display; }
    ScreenSize screenSize() const { return m_screen; }
    WindowManager windowManager() const { return m_manager; }
    ManagerConfig managerConfig() const { return m_config; }
    const ProcessEnvironment& environment() const { return m_env; }
    XConnection& x() { return *m_x; }
    const std::filesystem::path& root() const { return m_root.path(); }
    std::filesystem::path runtimeDir() const { return root() / "runtime"; }
    std::filesystem::path configHome() const { return root() / "config"; }

    // Starts a second private bus and points DBUS_SYSTEM_BUS_ADDRESS at it.
    // Calling it again keeps the running one.
    void startSystemBus();

    // Starts a program in the session's environment.
    ChildProcess spawn(const std::vector<std::string>& argv,
                       const SpawnOptions& options = {}) const;

    // Kills and reaps every child of the test process the session did not
    // start itself, such as programs a launched program left behind.
    void killStrays();

private:
    void setEnv(const std::string& name, const std::string& value);
    std::string startBus(const std::string& name, ChildProcess& bus);
    void startWindowManager();
    void startWaylandDesktop();

    ScreenSize m_screen;
    WindowManager m_manager;
    ManagerConfig m_config;
    testing_support::TempFolder m_root;
    ProcessEnvironment m_env;
    std::string m_display;
    ChildProcess m_xvfb;
    std::unique_ptr<XConnection> m_x;
    ChildProcess m_sessionBus;
    ChildProcess m_systemBus;
    ChildProcess m_windowManager;
    std::unique_ptr<WaylandDesktop> m_wayland;
};

// Runs one DesktopSession around all tests of an executable. Register it once,
// at namespace scope in a test file:
//   const auto* const desktopEnvironment =
//       ::testing::AddGlobalTestEnvironment(new DesktopEnvironment({1024, 768}));
class DesktopEnvironment : public ::testing::Environment
{
public:
    explicit DesktopEnvironment(ScreenSize screen = {},
                                WindowManager windowManager = WindowManager::Openbox,
                                ManagerConfig config = ManagerConfig::Minimal)
        : m_screen(screen), m_windowManager(windowManager), m_config(config)
    {
    }

    void SetUp() override;
    void TearDown() override;

private:
    ScreenSize m_screen;
    WindowManager m_windowManager;
    ManagerConfig m_config;
};

// The running session; throws std::logic_error when none was registered.
DesktopSession& desktop();

} // namespace loftbar::e2e
