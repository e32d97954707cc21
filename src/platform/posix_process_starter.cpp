#include "platform/posix_process_starter.h"

#include "core/command_words.h"
#include "platform/child_reaper.h"
#include "platform/child_spawn.h"
#include "platform/default_application.h"
#include "platform/path_search.h"
#include "platform/watched_child.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>
#include <utility>
#include <vector>

namespace loftbar {

namespace {

// Starts a program detached: a new session, reaped once it ends.
int startDetached(const std::string& path, const std::vector<std::string>& args,
                  const std::vector<std::string>& environment, const std::string& folder = {})
{
    const Spawned spawned = spawnChild(path, args, environment, -1, folder);
    if (spawned.error == 0)
        reapWhenEnded(spawned.pid);
    return spawned.error;
}

bool hasSlash(std::string_view text)
{
    return text.find('/') != std::string_view::npos;
}

// The folder part of a name that holds a '/': everything before its last
// component ("/" for a name in the root). Empty when the name is the root.
std::string folderOf(const std::string& name)
{
    std::size_t end = name.size();
    while (end > 0 && name[end - 1] == '/')
        --end; // "dir/sub/" names "sub" in "dir"
    if (end == 0)
        return {};
    const auto slash = name.rfind('/', end - 1);
    if (slash == std::string::npos)
        return ".";
    std::size_t folderEnd = slash;
    while (folderEnd > 0 && name[folderEnd - 1] == '/')
        --folderEnd;
    return folderEnd == 0 ? std::string("/") : name.substr(0, folderEnd);
}

std::optional<std::string> absolutePath(const std::string& path)
{
    if (!path.empty() && path.front() == '/')
        return path;
    std::string relative = path;
    while (relative.size() > 2 && relative.compare(0, 2, "./") == 0)
        relative.erase(0, 2);
    std::vector<char> buffer(4096);
    while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE)
            return std::nullopt;
        buffer.resize(buffer.size() * 2);
    }
    std::string cwd(buffer.data());
    if (cwd.empty() || cwd.back() != '/')
        cwd += '/';
    return cwd + relative;
}

} // namespace

std::uint16_t execResultFromErrno(int error)
{
    switch (error) {
    case ENOENT:
    case ELOOP:
    case ENAMETOOLONG:
        return ExecResultValue::FileNotFound;
    case ENOTDIR:
        return ExecResultValue::PathNotFound;
    case EACCES:
    case EPERM:
    case ETXTBSY:
        return ExecResultValue::AccessDenied;
    case ENOMEM:
    case EAGAIN:
    case E2BIG:
    case EMFILE:
    case ENFILE:
        return ExecResultValue::NotEnoughMemory;
    case ENOEXEC:
    case ELIBBAD:
    case ELIBACC:
    case EISDIR:
    case EINVAL:
        return ExecResultValue::InvalidExecutable;
    default:
        return ExecResultValue::OutOfMemoryOrCorrupt;
    }
}

std::vector<std::string> currentEnvironment()
{
    std::vector<std::string> entries;
    for (char** entry = environ; *entry; ++entry) {
        const std::string_view text(*entry);
        // The start-up notice meant for this program, which Qt takes out of
        // its own environment once it has read it.
        if (!text.starts_with("DESKTOP_STARTUP_ID="))
            entries.emplace_back(text);
    }
    return entries;
}

PosixProcessStarter::PosixProcessStarter(std::chrono::milliseconds lookupTimeout,
                                         std::chrono::milliseconds openWatch)
    : PosixProcessStarter(currentEnvironment(), lookupTimeout, openWatch)
{
}

PosixProcessStarter::PosixProcessStarter(std::vector<std::string> environment,
                                         std::chrono::milliseconds lookupTimeout,
                                         std::chrono::milliseconds openWatch)
    : m_environment(std::move(environment)),
      m_lookup(std::make_unique<DefaultApplicationLookup>(m_environment, lookupTimeout)),
      m_openWatch(openWatch)
{
}

PosixProcessStarter::~PosixProcessStarter() = default;

void PosixProcessStarter::winExec(std::string_view commandLine)
{
    const std::vector<std::string> words = splitCommandWords(commandLine);
    if (words.empty() || words.front().empty())
        return;
    const std::string path =
        hasSlash(words.front()) ? words.front() : findProgramOnPath(words.front());
    if (!path.empty())
        startDetached(path, words, m_environment);
}

void PosixProcessStarter::startProgram(const ProgramStart& start, Done done)
{
    done(startProgramNow(start));
}

std::uint16_t PosixProcessStarter::startProgramNow(const ProgramStart& start) const
{
    if (start.arguments.empty() || start.arguments.front().empty())
        return ExecResultValue::FileNotFound;
    if (!start.folder.empty()) {
        struct stat info;
        if (::stat(start.folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
            return ExecResultValue::PathNotFound;
    }
    const std::string& program = start.arguments.front();
    // A relative path names a file in the folder the program starts in.
    std::string path = program;
    if (!hasSlash(program))
        path = findProgramOnPath(program);
    else if (!program.starts_with('/') && !start.folder.empty())
        path = start.folder + "/" + program;
    if (path.empty())
        return ExecResultValue::FileNotFound;
    struct stat info;
    if (::stat(path.c_str(), &info) != 0)
        return execResultFromErrno(errno);
    if (!S_ISREG(info.st_mode) || (info.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) == 0)
        return ExecResultValue::AccessDenied;

    std::vector<std::string> environment = m_environment;
    if (!start.startupId.empty())
        environment.push_back("DESKTOP_STARTUP_ID=" + start.startupId);
    // The path found, not the name: the child's chdir must not change which
    // program a bare name is.
    const int error = startDetached(path.starts_with('/') ? path : program, start.arguments,
                                    environment, start.folder);
    return error == 0 ? ExecResultValue::Started : execResultFromErrno(error);
}

void PosixProcessStarter::shellExecute(std::string_view file, std::string_view params, Done done)
{
    if (const auto result = startOrLookUp(file, params, done))
        done(*result);
}

std::optional<std::uint16_t> PosixProcessStarter::startOrLookUp(std::string_view file,
                                                                std::string_view params, Done& done)
{
    if (file.empty())
        return ExecResultValue::FileNotFound;
    const std::string name(file);

    // Where the name leads: a path as given, or a program found in PATH,
    // or a document in the current folder. As in a shell, a program runs
    // from a folder only when its name holds a slash: a program that
    // someone else left in the folder the bar was started from is never
    // run by its bare name.
    std::string path;
    bool inWorkingFolder = false;
    if (hasSlash(name)) {
        const std::string folder = folderOf(name);
        if (!folder.empty()) {
            struct stat info;
            if (::stat(folder.c_str(), &info) != 0) {
                const int error = errno;
                if (error == ENOENT || error == ENOTDIR || error == ELOOP || error == ENAMETOOLONG)
                    return ExecResultValue::PathNotFound;
                return execResultFromErrno(error);
            }
            if (!S_ISDIR(info.st_mode))
                return ExecResultValue::PathNotFound;
        }
        path = name;
    } else if (std::string found = findProgramOnPath(name); !found.empty()) {
        path = std::move(found);
    } else {
        path = "./" + name;
        inWorkingFolder = true;
    }

    struct stat info;
    if (::stat(path.c_str(), &info) != 0)
        return execResultFromErrno(errno);

    if (S_ISREG(info.st_mode) && (info.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0) {
        if (inWorkingFolder)
            return ExecResultValue::FileNotFound;
        std::vector<std::string> args{name};
        for (auto& word : splitCommandWords(params))
            args.push_back(std::move(word));
        const int error = startDetached(path, args, m_environment);
        return error == 0 ? ExecResultValue::Started : execResultFromErrno(error);
    }

    // A document, a folder or another kind of file: its default application.
    if (::access(path.c_str(), R_OK) != 0)
        return execResultFromErrno(errno);
    const auto target = absolutePath(path);
    if (!target)
        return ExecResultValue::PathNotFound;

    // The lookup is this object's own: `done` never comes after it is gone.
    m_lookup->find(*target, [this, target = *target, done = std::move(done)](bool found) mutable {
        const std::string xdgOpen = findProgramOnPath("xdg-open");
        if (!found || xdgOpen.empty()) {
            done(ExecResultValue::NoAssociation);
            return;
        }
        // xdg-open takes one name; the parameters are not passed to
        // documents. A desktop's opener returns at once, and so does a
        // failure; where no desktop runs xdg-open runs the viewer in the
        // foreground, so one still running after a while has started it.
        new WatchedChild(m_lookup.get(), xdgOpen, {"xdg-open", target}, m_environment, false,
                         m_openWatch, WatchedChild::Overtime::LeaveRunning,
                         [done = std::move(done)](const WatchedChild::Outcome& outcome) {
                             const bool opened =
                                 outcome.startError == 0 && (!outcome.ended || outcome.succeeded);
                             done(opened ? ExecResultValue::Started
                                         : ExecResultValue::NoAssociation);
                         });
    });
    return std::nullopt;
}

} // namespace loftbar
