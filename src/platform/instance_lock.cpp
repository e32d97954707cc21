#include "platform/instance_lock.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace loftbar {

namespace {

std::string errnoText(const std::string& what)
{
    return what + ": " + std::strerror(errno);
}

// A folder only this user can enter: $XDG_RUNTIME_DIR, or /tmp/loftbar-<uid>,
// which must be ours, a real folder (no symbolic link) and closed to others.
std::filesystem::path privateFolder(std::string& error)
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/')
        return runtime;

    const std::filesystem::path folder = "/tmp/loftbar-" + std::to_string(getuid());
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        error = errnoText("cannot create " + folder.string());
        return {};
    }
    struct stat info
    {
    };
    if (lstat(folder.c_str(), &info) != 0) {
        error = errnoText("cannot inspect " + folder.string());
        return {};
    }
    if (!S_ISDIR(info.st_mode) || info.st_uid != getuid() || (info.st_mode & 077) != 0) {
        error = folder.string() + " is not a private folder of this user";
        return {};
    }
    return folder;
}

std::string fileSafe(std::string_view display)
{
    std::string name;
    for (char c : display)
        name += (c == '/' || c == '\0') ? '_' : c;
    return name;
}

} // namespace

InstanceLock::InstanceLock(std::string_view display, std::filesystem::path folder)
{
    if (folder.empty())
        folder = privateFolder(m_error);
    if (folder.empty())
        return;
    m_path = folder / ("loftbar-" + fileSafe(display) + ".lock");

    m_fd = open(m_path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (m_fd < 0) {
        m_error = errnoText("cannot open " + m_path.string());
        return;
    }
    if (flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK)
            m_busy = true;
        else
            m_error = errnoText("cannot lock " + m_path.string());
        close(m_fd);
        m_fd = -1;
    }
}

InstanceLock::InstanceLock(InstanceLock&& other) noexcept
    : m_fd(other.m_fd), m_busy(other.m_busy), m_error(std::move(other.m_error)),
      m_path(std::move(other.m_path))
{
    other.m_fd = -1;
}

InstanceLock::~InstanceLock()
{
    if (m_fd >= 0)
        close(m_fd);
}

} // namespace loftbar
