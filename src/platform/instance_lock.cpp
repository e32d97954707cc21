#include "platform/instance_lock.h"

#include "platform/errno_text.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace loftbar {

namespace {

// "what: reason"; `error` is read by the caller right after the failed call,
// before building `what` can change errno.
// Whether `folder` is a real folder (no symbolic link) of this user that no
// one else may enter; otherwise why not.
bool isPrivateFolder(const std::filesystem::path& folder, std::string& whyNot)
{
    struct stat info
    {
    };
    if (lstat(folder.c_str(), &info) != 0) {
        const int error = errno;
        whyNot = errnoText("cannot inspect " + folder.string(), error);
        return false;
    }
    if (!S_ISDIR(info.st_mode) || info.st_uid != getuid() || (info.st_mode & 077) != 0) {
        whyNot = folder.string() + " is not a private folder of this user";
        return false;
    }
    return true;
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
    // $XDG_RUNTIME_DIR alone: a shared folder such as /tmp would let
    // another user take the name first.
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || runtime[0] != '/') {
        m_error = "XDG_RUNTIME_DIR is not set";
        return;
    }
    if (isPrivateFolder(runtime, m_error))
        tryFolder(std::filesystem::path(runtime) / name);
}

void InstanceLock::tryFolder(const std::filesystem::path& path)
{
    m_path = path;
    m_error.clear();
    UniqueFd fd(open(m_path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd) {
        const int error = errno;
        m_error = errnoText("cannot open " + m_path.string(), error);
        return;
    }
    if (flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        if (error == EWOULDBLOCK)
            m_busy = true;
        else
            m_error = errnoText("cannot lock " + m_path.string(), error);
        return;
    }
    m_fd = std::move(fd);
}

} // namespace loftbar
