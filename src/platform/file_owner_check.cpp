/*
 * Tells whether someone other than the user, or root where allowed, could change a file, judging
 * by owner and mode bits. settingsFileUntrusted resolves links and runs checkPath on the file and
 * the folders around it; the first problem found is returned as text, and nullopt means none was
 * found.
 */
#include "platform/file_owner_check.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unistd.h>

namespace loftbar {

namespace {

std::optional<std::string> checkPath(const std::filesystem::path& path, bool rootToo)
{
    struct stat info
    {
    };
    if (::stat(path.c_str(), &info) != 0)
        return "cannot inspect " + path.string() + ": " + std::strerror(errno);
    if (auto problem = foreignWriteAccess(info, rootToo))
        return path.string() + " " + *problem;
    return std::nullopt;
}

} // namespace

// Returns a phrase without the path, which checkPath puts in front. Mode 0664 gives "is writable
// by its group", 0666 names "others". The sticky bit does not help a folder: 1777 is refused too.
std::optional<std::string> foreignWriteAccess(const struct stat& info, bool rootToo)
{
    const uid_t user = ::getuid();
    if (info.st_uid != user && !(rootToo && info.st_uid == 0))
        return "belongs to another user (uid " + std::to_string(info.st_uid) + ")";
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return std::string("is writable by ") +
               ((info.st_mode & S_IWOTH) != 0 ? "others" : "its group");
    return std::nullopt;
}

std::optional<std::string> settingsFileUntrusted(const std::filesystem::path& file)
{
    // Where the name stands, and where a link leads: whoever may change
    // either folder may put another file in its place.
    const std::unique_ptr<char, decltype(&std::free)> real(::realpath(file.c_str(), nullptr),
                                                           &std::free);
    // A file that does not exist ends here as well, and so counts as a problem.
    if (!real)
        return "cannot resolve " + file.string() + ": " + std::strerror(errno);
    const std::filesystem::path target(real.get());
    for (const auto& path : {target, target.parent_path(), file.parent_path()})
        if (auto problem = checkPath(path, true))
            return problem;
    return std::nullopt;
}

} // namespace loftbar
