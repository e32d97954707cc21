#include "platform/child_spawn.h"

#include <cstring>
#include <fcntl.h>
#include <memory>
#include <signal.h>
#include <spawn.h>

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
// /dev/null (stdout on `stdoutFd` when given), every other descriptor closed.
int prepareFileActions(SpawnFileActions& actions, int stdoutFd)
{
    if (const int error = actions.init())
        return error;
    posix_spawn_file_actions_t* fa = actions.get();
    if (const int error = posix_spawn_file_actions_addopen(fa, 0, "/dev/null", O_RDONLY, 0))
        return error;
    if (stdoutFd >= 0) {
        if (const int error = posix_spawn_file_actions_adddup2(fa, stdoutFd, 1))
            return error;
    } else if (const int error =
                   posix_spawn_file_actions_addopen(fa, 1, "/dev/null", O_WRONLY, 0)) {
        return error;
    }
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

} // namespace

Spawned spawnChild(const std::string& path, const std::vector<std::string>& args,
                   const std::vector<std::string>& environment, int stdoutFd,
                   const std::string& folder)
{
    Spawned result;
    SpawnFileActions actions;
    if ((result.error = prepareFileActions(actions, stdoutFd)))
        return result;
    if (!folder.empty() &&
        (result.error = posix_spawn_file_actions_addchdir_np(actions.get(), folder.c_str())))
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

} // namespace loftbar
