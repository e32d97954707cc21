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

std::string errnoText(const std::string& what, int error)
{
    return what + ": " + std::strerror(error);
}

// Whether `folder` is a real folder (no symbolic link) of this user that no
// one else may enter; otherwise why not.
bool isPrivateFolder(const std::filesystem::path& folder, std::string& whyNot)
{
    struct stat info
    {
    };
    if (lstat(folder.c_str(), &info) != 0) {
        whyNot = errnoText("cannot inspect " + folder.string(), errno);
        return false;
    }
    if (!S_ISDIR(info.st_mode) || info.st_uid != getuid() || (info.st_mode & 077) != 0) {
        whyNot = folder.string() + " is not a private folder of this user";
        return false;
    }
    return true;
}

// /tmp/loftbar-<uid>, made when missing.
std::filesystem::path tmpFolder(std::string& error)
{
    const std::filesystem::path folder = "/tmp/loftbar-" + std::to_string(getuid());
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        error = errnoText("cannot create " + folder.string(), errno);
        return {};
    }
    if (!isPrivateFolder(folder, error))
        return {};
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
    const std::string name = "loftbar-" + fileSafe(display) + ".lock";
    if (!folder.empty()) {
        tryFolder(folder / name);
        return;
    }
    // $XDG_RUNTIME_DIR where it is usable, else the private folder in /tmp.
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::string whyNotRuntime;
    if (runtime && runtime[0] == '/') {
        if (isPrivateFolder(runtime, whyNotRuntime)) {
            tryFolder(std::filesystem::path(runtime) / name);
            if (held() || m_busy)
                return;
            whyNotRuntime = m_error;
        }
    }
    std::string error;
    const auto fallback = tmpFolder(error);
    if (fallback.empty()) {
        m_error = whyNotRuntime.empty() ? error : whyNotRuntime + "; " + error;
        return;
    }
    m_error.clear();
    tryFolder(fallback / name);
}

void InstanceLock::tryFolder(const std::filesystem::path& path)
{
    m_path = path;
    m_error.clear();
    UniqueFd fd(open(m_path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd) {
        m_error = errnoText("cannot open " + m_path.string(), errno);
        return;
    }
    if (flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK)
            m_busy = true;
        else
            m_error = errnoText("cannot lock " + m_path.string(), errno);
        return;
    }
    m_fd = std::move(fd);
}

} // namespace loftbar
