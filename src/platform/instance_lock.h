#pragma once

#include "platform/unique_fd.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace loftbar {

// The mark of a running bar where it shows on no X server (whose selection
// marks it there, X11InstanceSelection): an advisory lock on a per-user,
// per-display file. The kernel frees it when the process ends, however it
// ends.
class InstanceLock
{
public:
    // Tries to take the lock for `display` (a name from displayServerName),
    // in `folder` when given, else in $XDG_RUNTIME_DIR; none where that is
    // unset or not a private folder of the user.
    explicit InstanceLock(std::string_view display, std::filesystem::path folder = {});
    InstanceLock(InstanceLock&& other) noexcept = default;
    InstanceLock& operator=(InstanceLock&&) = delete;
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    bool held() const { return static_cast<bool>(m_fd); }
    // True when another process holds the lock.
    bool anotherInstanceRunning() const { return m_busy; }
    // Why no lock could be taken at all; empty otherwise.
    const std::string& error() const { return m_error; }
    const std::filesystem::path& path() const { return m_path; }

private:
    void tryFolder(const std::filesystem::path& path);

    UniqueFd m_fd;
    bool m_busy = false;
    std::string m_error;
    std::filesystem::path m_path;
};

} // namespace loftbar
