#include "platform/posix_process_starter.h"

#include "core/command_words.h"
#include "platform/child_reaper.h"
#include "platform/default_application.h"
#include "platform/path_search.h"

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

// Owns an initialised posix_spawn_file_actions_t (kept on the heap, since
// POSIX does not promise that the object may be copied byte by byte).
class SpawnFileActions
{
public:
    // Errno of the initialisation, 0 when it worked.
    int init()
    {
        auto actions = std::make_unique<posix_spawn_file_actions_t>();
        if (const int error = posix_spawn_file_actions_init(actions.get()))
            return error;
        m_actions.reset(actions.release());
        return 0;
    }
    posix_spawn_file_actions_t* get() const { return m_actions.get(); }

private:
    struct Destroy
    {
        void operator()(posix_spawn_file_actions_t* actions) const
        {
            posix_spawn_file_actions_destroy(actions);
            delete actions;
        }
    };
    std::unique_ptr<posix_spawn_file_actions_t, Destroy> m_actions;
};

// Owns an initialised posix_spawnattr_t.
class SpawnAttributes
{
public:
    int init()
    {
        auto attributes = std::make_unique<posix_spawnattr_t>();
        if (const int error = posix_spawnattr_init(attributes.get()))
            return error;
        m_attributes.reset(attributes.release());
        return 0;
    }
    posix_spawnattr_t* get() const { return m_attributes.get(); }

private:
    struct Destroy
    {
        void operator()(posix_spawnattr_t* attributes) const
        {
            posix_spawnattr_destroy(attributes);
            delete attributes;
        }
    };
    std::unique_ptr<posix_spawnattr_t, Destroy> m_attributes;
};

// Builds the file actions of every start: stdin, stdout and stderr on
// /dev/null, every other descriptor closed.
int prepareFileActions(SpawnFileActions& actions)
{
    if (const int error = actions.init())
        return error;
    posix_spawn_file_actions_t* fa = actions.get();
    if (const int error = posix_spawn_file_actions_addopen(fa, 0, "/dev/null", O_RDONLY, 0))
        return error;
    if (const int error = posix_spawn_file_actions_addopen(fa, 1, "/dev/null", O_WRONLY, 0))
        return error;
    if (const int error = posix_spawn_file_actions_addopen(fa, 2, "/dev/null", O_WRONLY, 0))
        return error;
    return posix_spawn_file_actions_addclosefrom_np(fa, 3);
}

// New session, empty signal mask, every catchable signal at its default.
int prepareAttributes(SpawnAttributes& attributes)
{
    if (const int error = attributes.init())
        return error;
    posix_spawnattr_t* attr = attributes.get();
    sigset_t mask;
    sigemptyset(&mask);
    if (const int error = posix_spawnattr_setsigmask(attr, &mask))
        return error;
    // Every signal, glibc's two internal ones (32, 33) included: sigfillset
    // leaves those out, and glibc's child then sets them to SIG_IGN, which
    // the new program would inherit. Setting every bit of the set by hand
    // makes the child set them to SIG_DFL like all others. Safe: the child
    // is a process of its own that no thread of ours signals.
    sigset_t defaults;
    std::memset(&defaults, 0xff, sizeof defaults);
    sigdelset(&defaults, SIGKILL);
    sigdelset(&defaults, SIGSTOP);
    if (const int error = posix_spawnattr_setsigdefault(attr, &defaults))
        return error;
    const short flags = POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    return posix_spawnattr_setflags(attr, flags);
}

struct Spawned
{
    int error = 0; // errno of the start (exec errors included), 0 on success
    pid_t pid = -1;
};

// Starts the program file `path` with the argument vector `args` (args[0]
// included) and the environment `environment`. glibc's posix_spawn never
// retries an ENOEXEC file with /bin/sh.
Spawned spawnProcess(const std::string& path, const std::vector<std::string>& args,
                     const std::vector<std::string>& environment)
{
    Spawned result;
    SpawnFileActions actions;
    if ((result.error = prepareFileActions(actions)))
        return result;
    SpawnAttributes attributes;
    if ((result.error = prepareAttributes(attributes)))
        return result;

    const auto pointers = [](const std::vector<std::string>& texts) {
        std::vector<char*> list;
        list.reserve(texts.size() + 1);
        for (const auto& text : texts)
            list.push_back(const_cast<char*>(text.c_str()));
        list.push_back(nullptr);
        return list;
    };
    const std::vector<char*> argv = pointers(args);
    const std::vector<char*> envp = pointers(environment);

    pid_t pid = -1;
    result.error =
        posix_spawn(&pid, path.c_str(), actions.get(), attributes.get(), argv.data(), envp.data());
    if (result.error == 0)
        result.pid = pid;
    return result;
}

// Starts a program detached: a new session, reaped once it ends.
int startDetached(const std::string& path, const std::vector<std::string>& args,
                  const std::vector<std::string>& environment)
{
    const Spawned spawned = spawnProcess(path, args, environment);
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

PosixProcessStarter::PosixProcessStarter(std::chrono::milliseconds lookupTimeout)
    : PosixProcessStarter(currentEnvironment(), lookupTimeout)
{
}

PosixProcessStarter::PosixProcessStarter(std::vector<std::string> environment,
                                         std::chrono::milliseconds lookupTimeout)
    : m_environment(std::move(environment)),
      m_lookup(std::make_unique<DefaultApplicationLookup>(lookupTimeout))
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

    const bool folder = S_ISDIR(info.st_mode);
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
    m_lookup->find(*target, folder, [this, target = *target, done = std::move(done)](bool found) {
        // xdg-open takes one name; the parameters are not passed to
        // documents. Where no desktop runs it runs the viewer in the
        // foreground, so it is never waited for here.
        const std::string xdgOpen = findProgramOnPath("xdg-open");
        if (!found || xdgOpen.empty() ||
            startDetached(xdgOpen, {"xdg-open", target}, m_environment) != 0)
            done(ExecResultValue::NoAssociation);
        else
            done(ExecResultValue::Started);
    });
    return std::nullopt;
}

} // namespace loftbar
