/*
 * Finds the installed applications by walking XDG data folders for .desktop files.
 * applicationFolders gives the search order, and readApplications walks that list with one Reader,
 * whose claimed ids and file count carry over from folder to folder, so the order of the folders
 * decides which of two files with the same id wins. readFolder passes .desktop files to readFile,
 * which derives the id, reads and parses the file, claims the id and keeps the application if it
 * is to be offered. A file that fails one of these steps is dropped without an error.
 */
#include "platform/desktop_applications.h"

#include "platform/path_search.h"
#include "platform/unique_fd.h"

#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace loftbar {

namespace {

// Far beyond any real desktop, small enough for a hostile folder.
constexpr std::size_t MaxFiles = 50000;
// The starting folder is depth 0, so files six levels below it are still read and a seventh level
// is not entered. This also ends a walk caught in a loop of links, which isFolder follows.
constexpr int MaxDepth = 6;

// The file's bytes, or nothing when it is no regular file, is too large or
// cannot be read. Never blocks on a pipe someone left in the folder.
std::optional<std::string> readSmallFile(int folder, const char* name)
{
    const UniqueFd fd(::openat(folder, name, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (!fd)
        return std::nullopt;
    struct stat info
    {
    };
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) ||
        static_cast<std::size_t>(info.st_size) > MaxDesktopFileBytes)
        return std::nullopt;
    // One byte more than fstat reported, so growth can show: a file of exactly MaxDesktopFileBytes
    // that grows meanwhile fills the spare byte, and the check after the loop refuses it.
    std::string text(static_cast<std::size_t>(info.st_size) + 1, '\0');
    std::size_t got = 0;
    while (got < text.size()) {
        const ssize_t n = ::read(fd.get(), text.data() + got, text.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    // A file that grew past the limit while it was read is skipped too.
    if (got > MaxDesktopFileBytes)
        return std::nullopt;
    text.resize(got);
    return text;
}

// A name with a slash is tested as that very file, any other is looked up on PATH. The
// regular-file test is needed because a folder can pass X_OK as well.
bool programFound(std::string_view program)
{
    if (program.find('/') == std::string_view::npos)
        return programOnPath(program);
    struct stat info
    {
    };
    const std::string path(program);
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

class Reader
{
public:
    Reader(const ApplicationPlaces& places, std::vector<std::string>* watched,
           std::vector<std::string>* ownFiles)
        : m_places(places), m_watched(watched), m_ownFiles(ownFiles)
    {
    }

    // Whether the folders read now are the user's own.
    void setOwnFolder(bool own) { m_own = own; }

    void readFolder(const std::string& folder, const std::string& relative, int depth)
    {
        const UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!fd)
            return;
        // closedir also closes the descriptor under the stream, so the stream gets a duplicate and
        // fd stays open for isFolder and readFile.
        DIR* dir = ::fdopendir(::dup(fd.get()));
        if (!dir)
            return;
        if (m_watched)
            m_watched->push_back(folder);
        // Entered only after this folder's stream is closed and its own files are read, so a file
        // here claims its id before one further down.
        std::vector<std::string> subfolders;
        while (const dirent* entry = ::readdir(dir)) {
            // Leaves the loop instead of returning, so that closedir still runs. The count spans
            // the whole search, not this folder alone.
            if (m_files >= MaxFiles)
                break;
            const std::string name = entry->d_name;
            if (name.starts_with('.'))
                continue;
            // Links and file systems that report no type need a stat to tell; other entries are
            // spared it.
            if (entry->d_type == DT_DIR ||
                ((entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) &&
                 isFolder(fd.get(), name))) {
                subfolders.push_back(name);
                continue;
            }
            if (!name.ends_with(".desktop"))
                continue;
            ++m_files;
            // Listed before it is read, so a file that is broken or not offered at the moment is
            // reported too.
            if (m_own && m_ownFiles)
                m_ownFiles->push_back(folder + "/" + name);
            readFile(fd.get(), folder + "/" + name, relative + name);
        }
        ::closedir(dir);
        if (depth >= MaxDepth)
            return;
        for (const auto& subfolder : subfolders)
            readFolder(folder + "/" + subfolder, relative + subfolder + "/", depth + 1);
    }

    std::vector<Application> take() { return std::move(m_applications); }

private:
    static bool isFolder(int folder, const std::string& name)
    {
        struct stat info
        {
        };
        return ::fstatat(folder, name.c_str(), &info, 0) == 0 && S_ISDIR(info.st_mode);
    }

    void readFile(int folder, const std::string& path, const std::string& relative)
    {
        std::string id = desktopFileId(relative);
        if (id.empty() || m_ids.contains(id))
            return;
        const auto slash = path.rfind('/');
        const auto text = readSmallFile(folder, path.c_str() + slash + 1);
        if (!text)
            return;
        const auto entry = parseDesktopEntry(*text, m_places.locale);
        if (!entry)
            return;
        // Claimed before the offer is decided: a user's file that parses but is not offered still
        // hides a file of the same id in a later folder.
        m_ids.insert(id);
        if (!offeredApplication(*entry, m_places.currentDesktops, programFound))
            return;
        if (auto application =
                applicationFromEntry(*entry, std::move(id), path, m_places.terminalCommand))
            m_applications.push_back(std::move(*application));
    }

    const ApplicationPlaces& m_places;
    std::vector<std::string>* m_watched;
    std::vector<std::string>* m_ownFiles;
    bool m_own = false;
    std::set<std::string, std::less<>> m_ids;
    std::vector<Application> m_applications;
    std::size_t m_files = 0;
};

} // namespace

// With no xdgDataHome, home "/home/u" and xdgDataDirs "/usr/share/:share:/usr/share", the result
// is "/home/u/.local/share/applications" and "/usr/share/applications": trailing slashes go first,
// so the two spellings match, and the relative entry is dropped.
std::vector<std::string> applicationFolders(std::string_view xdgDataHome, std::string_view home,
                                            std::string_view xdgDataDirs)
{
    std::vector<std::string> folders;
    std::set<std::string> seen;
    const auto add = [&](std::string folder) {
        while (folder.size() > 1 && folder.ends_with('/'))
            folder.pop_back();
        if (!folder.starts_with('/'))
            return;
        folder += "/applications";
        if (seen.insert(folder).second)
            folders.push_back(std::move(folder));
    };
    if (xdgDataHome.starts_with('/'))
        add(std::string(xdgDataHome));
    else if (home.starts_with('/'))
        add(std::string(home) + "/.local/share");
    if (xdgDataDirs.empty())
        xdgDataDirs = "/usr/local/share/:/usr/share/";
    while (!xdgDataDirs.empty()) {
        const auto colon = xdgDataDirs.find(':');
        add(std::string(xdgDataDirs.substr(0, colon)));
        xdgDataDirs.remove_prefix(colon == std::string_view::npos ? xdgDataDirs.size() : colon + 1);
    }
    return folders;
}

std::string messagesLocale()
{
    // A variable set to the empty string counts as unset, and the next one is tried.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        if (const char* value = std::getenv(name); value && *value)
            return value;
    }
    return {};
}

std::vector<Application> readApplications(const ApplicationPlaces& places,
                                          std::vector<std::string>* watched,
                                          std::vector<std::string>* ownFiles)
{
    Reader reader(places, watched, ownFiles);
    for (std::size_t i = 0; i < places.folders.size(); ++i) {
        reader.setOwnFolder(i == 0);
        reader.readFolder(places.folders[i], {}, 0);
    }
    return reader.take();
}

} // namespace loftbar
