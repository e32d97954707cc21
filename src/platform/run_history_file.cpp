#include "platform/run_history_file.h"

#include "core/run_history.h"
#include "core/run_line.h"
#include "platform/file_owner_check.h"
#include "platform/unique_fd.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace loftbar {

namespace {

// Every kept line at its longest, with its newline and a spare line ending.
constexpr std::size_t MaxReadBytes = HistoryMaxLines * (RunLineMaxLength * 4 + 2);

enum class ReadResult
{
    Read,
    Missing,
    Unreadable,
    Foreign // someone else could have written it: neither read nor replaced
};

// Why the history's folder is not the user's alone, or nullopt.
std::optional<std::string> foreignFolder(const std::filesystem::path& folder)
{
    struct stat info
    {
    };
    if (::lstat(folder.c_str(), &info) != 0)
        return std::nullopt; // missing: made private when a line is added
    if (!S_ISDIR(info.st_mode))
        return folder.string() + " is not a folder";
    // The user's own folder is closed again, as a write would: whatever
    // others put there belongs to them, which the file's check finds.
    if (info.st_uid == ::getuid() && (info.st_mode & 077) != 0 &&
        ::chmod(folder.c_str(), 0700) == 0)
        info.st_mode &= ~mode_t(077);
    if (const auto problem = foreignWriteAccess(info, false))
        return folder.string() + " " + *problem;
    return std::nullopt;
}

ReadResult readLines(const std::filesystem::path& path, std::vector<std::string>& lines,
                     std::string& foreign)
{
    if (auto problem = foreignFolder(path.parent_path())) {
        foreign = std::move(*problem);
        return ReadResult::Foreign;
    }
    // Non-blocking, so a FIFO put in the file's place cannot stall the read.
    const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!fd)
        return errno == ENOENT ? ReadResult::Missing : ReadResult::Unreadable;
    struct stat info
    {
    };
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode))
        return ReadResult::Unreadable;
    if (const auto problem = foreignWriteAccess(info, false)) {
        foreign = path.string() + " " + *problem;
        return ReadResult::Foreign;
    }
    std::string text(MaxReadBytes, '\0');
    std::size_t filled = 0;
    while (filled < text.size()) {
        const auto got = ::read(fd.get(), text.data() + filled, text.size() - filled);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return ReadResult::Unreadable;
        if (got == 0)
            break;
        filled += static_cast<std::size_t>(got);
    }
    text.resize(filled);
    lines = parseHistory(text);
    return ReadResult::Read;
}

// Makes each missing folder of `folder` closed to others, as the base
// directory rules ask, and closes the program's own folder if it was open.
bool makePrivateFolder(const std::filesystem::path& folder)
{
    std::filesystem::path built;
    for (const auto& part : folder) {
        built /= part;
        if (::mkdir(built.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    struct stat info
    {
    };
    if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return false;
    if ((info.st_mode & 077) != 0 && info.st_uid == ::getuid())
        ::chmod(folder.c_str(), 0700);
    return true;
}

// Waits a little for another bar's write; a lock that stays taken (a hung
// holder) does not stop this write.
void lockFolder(const UniqueFd& folder)
{
    using namespace std::chrono_literals;
    for (int attempt = 0; attempt < 200; ++attempt) {
        if (::flock(folder.get(), LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK)
            return;
        std::this_thread::sleep_for(10ms);
    }
}

bool writeWhole(int fd, const std::string& text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        const auto wrote = ::write(fd, text.data() + done, text.size() - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return false;
        done += static_cast<std::size_t>(wrote);
    }
    return true;
}

bool replaceFile(const std::filesystem::path& path, const std::string& text)
{
    std::string temporary = path.string() + ".XXXXXX";
    const UniqueFd fd(::mkostemp(temporary.data(), O_CLOEXEC));
    if (!fd)
        return false;
    const bool ok = ::fchmod(fd.get(), 0600) == 0 && writeWhole(fd.get(), text) &&
                    ::fsync(fd.get()) == 0 && ::rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok)
        ::unlink(temporary.c_str());
    return ok;
}

} // namespace

std::vector<std::string> readHistoryFile(const std::filesystem::path& path, std::string* foreign)
{
    std::vector<std::string> lines;
    std::string why;
    if (!path.empty())
        readLines(path, lines, why);
    if (foreign)
        *foreign = std::move(why);
    return lines;
}

HistoryWrite addToHistoryFile(const std::filesystem::path& path, const std::string& line)
{
    HistoryWrite result;
    RunHistory history;
    if (path.empty() || !makePrivateFolder(path.parent_path())) {
        history.remember(line);
        result.lines = history.lines();
        return result;
    }
    const UniqueFd folder(::open(path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder)
        lockFolder(folder);
    std::vector<std::string> kept;
    const ReadResult read = readLines(path, kept, result.foreign);
    history.replace(std::move(kept));
    history.remember(line);
    result.lines = history.lines();
    if (read == ReadResult::Read || read == ReadResult::Missing)
        result.written = replaceFile(path, formatHistory(result.lines));
    // The lock goes with the folder's descriptor.
    return result;
}

} // namespace loftbar
