#pragma once

#include "support/child_process.h"
#include "support/temp_folder.h"
#include "support/window_managers.h"
#include "support/x_connection.h"

#include <QSize>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace loftbar::e2e {

// A Wayland compositor running headless with XWayland, the X display the
// bar is tested on: mutter, KWin or sway. Input and pixels go through the
// compositor's own channels (see DesktopSeat); the X side is read as on Xvfb.
class WaylandDesktop
{
public:
    // Its files go under `folder`; `environment` is the session's, with its
    // private runtime folder and bus.
    WaylandDesktop(WindowManager compositor, QSize screen, const std::filesystem::path& folder,
                   const ProcessEnvironment& environment);
    ~WaylandDesktop();
    WaylandDesktop(const WaylandDesktop&) = delete;
    WaylandDesktop& operator=(const WaylandDesktop&) = delete;

    // XWayland's display, its authority file if it has one, and the
    // compositor's socket as a full path.
    const std::string& xDisplay() const { return m_xDisplay; }
    const std::optional<std::string>& xAuthority() const { return m_xAuthority; }
    const std::string& waylandSocket() const { return m_socket; }

    // Input and pixels of this compositor; call once XWayland answers.
    std::unique_ptr<DesktopSeat> makeSeat();

    bool running();
    std::vector<pid_t> processIds() const;

private:
    void startMutter();
    void startKwin();
    void startSway();
    void awaitReady(const std::string& name);

    WindowManager m_compositor;
    QSize m_screen;
    std::filesystem::path m_folder;
    ProcessEnvironment m_env;
    std::filesystem::path m_log;
    // sway refuses to run as root: its files then belong to another user.
    std::optional<testing_support::TempFolder> m_userFolder;
    std::string m_xDisplay;
    std::optional<std::string> m_xAuthority;
    std::string m_socket;
    ChildProcess m_pipewire;
    ChildProcess m_wireplumber;
    ChildProcess m_process;
    pid_t m_helperPid = -1;
};

} // namespace loftbar::e2e
