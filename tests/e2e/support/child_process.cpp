/*
 * Starts programs with fork and execve, follows them to their end and stops them, with helpers for
 * owned descriptors, timed line reading and environments. spawn prepares everything in the parent,
 * forks, then waits on a pipe that either closes at exec or carries its error. Afterwards m_reaped
 * tells whether the pid still belongs to the child: running, waitForExit and stop all depend on
 * it, because the system may reuse a pid once it has been waited for. Destroying a ChildProcess
 * stops its process, so the object must be kept for as long as the program is needed.
 */
#include "support/child_process.h"

#include "support/common.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <linux/close_range.h>
#include <poll.h>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>

// POSIX leaves it to the program to declare this variable.
extern char** environ;

namespace loftbar::e2e {
namespace {

// Reads errno, so it must be called before anything else can change it.
std::system_error systemError(const std::string& what)
{
    return std::system_error(errno, std::generic_category(), what);
}

// An empty path means /dev/null, which serves as the child's input and as output nobody asked to
// keep. The close-on-exec flag does not carry over to the copies dup2 makes, so the child's
// streams survive exec.
UniqueFd openForChild(const std::filesystem::path& path, int flags)
{
    const std::string name = path.empty() ? std::string("/dev/null") : path.string();
    UniqueFd fd(::open(name.c_str(), flags | O_CLOEXEC, 0644));
    if (fd.get() < 0) {
        throw systemError("cannot open " + name);
    }
    return fd;
}

// execve does not search, so it is done here, on the PATH the child will get and not on the test's
// own.
std::string findProgram(const std::string& name, const ProcessEnvironment& env)
{
    if (name.find('/') != std::string::npos) {
        return name;
    }
    const std::string path = env.value("PATH").value_or("/usr/bin:/bin");
    std::size_t start = 0;
    while (start <= path.size()) {
        // Without a further colon, find gives npos and min cuts it to the end of the text. An
        // empty entry means the current directory: /a::/b tries /a, then ., then /b, after which
        // start is 7, past the size of 6, and the loop ends.
        const std::size_t end = std::min(path.find(':', start), path.size());
        const std::string dir = end > start ? path.substr(start, end - start) : ".";
        const std::string candidate = dir + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
        start = end + 1;
    }
    throw std::runtime_error("program not found on PATH: " + name);
}

// The result points into texts, which must outlive it unchanged; spawn therefore keeps both
// vectors as locals. The closing null is how execve finds the end.
std::vector<char*> pointers(std::vector<std::string>& texts)
{
    std::vector<char*> result;
    for (std::string& text : texts) {
        result.push_back(text.data());
    }
    result.push_back(nullptr);
    return result;
}

} // namespace

UniqueFd::~UniqueFd()
{
    reset();
}

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept
{
    // Without this check, assigning an object to itself would close the descriptor it is meant to
    // keep.
    if (this != &other) {
        reset();
        m_fd = other.release();
    }
    return *this;
}

// The caller takes over the duty to close the descriptor.
int UniqueFd::release()
{
    const int fd = m_fd;
    m_fd = -1;
    return fd;
}

void UniqueFd::reset()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

Pipe makePipe()
{
    int fds[2];
    // The flag is set at creation because spawn relies on it: a successful exec closes the write
    // end, and the parent sees end of file.
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        throw systemError("cannot create a pipe");
    }
    return {UniqueFd(fds[0]), UniqueFd(fds[1])};
}

// Takes one byte at a time so that nothing after the newline is lost to the next reader of fd. The
// timeout covers the whole line: with 500 ms allowed and 200 gone, poll gets 300.
std::string readLine(int fd, std::chrono::milliseconds timeout, std::string_view what)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::string line;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd pfd{fd, POLLIN, 0};
        // Held at 0 or above, as a negative timeout would make poll wait for ever.
        const int ready = ::poll(&pfd, 1, static_cast<int>(std::max<long>(left.count(), 0)));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0) {
            throw std::runtime_error("timed out waiting for " + std::string(what));
        }
        char c;
        const ssize_t n = ::read(fd, &c, 1);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // At end of file, text without a closing newline is dropped and the caller gets the
        // exception.
        if (n <= 0) {
            throw std::runtime_error("no " + std::string(what) + " before end of output");
        }
        if (c == '\n') {
            return line;
        }
        line += c;
    }
}

ProcessEnvironment ProcessEnvironment::current()
{
    ProcessEnvironment env;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view text(*entry);
        // Splits at the first equals sign, so A=b=c becomes A with the value b=c.
        const std::size_t equals = text.find('=');
        if (equals != std::string_view::npos) {
            env.m_vars.emplace(text.substr(0, equals), text.substr(equals + 1));
        }
    }
    return env;
}

std::optional<std::string> ProcessEnvironment::value(const std::string& name) const
{
    const auto it = m_vars.find(name);
    if (it == m_vars.end()) {
        return std::nullopt;
    }
    return it->second;
}

std::vector<std::string> ProcessEnvironment::entries() const
{
    std::vector<std::string> result;
    for (const auto& [name, value] : m_vars) {
        result.push_back(name + "=" + value);
    }
    return result;
}

ChildProcess ChildProcess::spawn(const std::vector<std::string>& argv,
                                 const ProcessEnvironment& env, const SpawnOptions& options)
{
    if (argv.empty()) {
        throw std::invalid_argument("no program to start");
    }
    // Everything the child touches is prepared before fork: after it only
    // async-signal-safe calls may run.
    const std::string program = findProgram(argv.front(), env);
    std::vector<std::string> args = argv;
    std::vector<std::string> envEntries = env.entries();
    const std::vector<char*> argp = pointers(args);
    const std::vector<char*> envp = pointers(envEntries);
    const UniqueFd in = openForChild({}, O_RDONLY);
    const UniqueFd out = openForChild(options.stdoutPath, O_WRONLY | O_CREAT | O_TRUNC);
    const UniqueFd err = openForChild(options.stderrPath, O_WRONLY | O_CREAT | O_TRUNC);
    Pipe execError = makePipe();
    // Taken before the fork, so that the child can tell whether its parent is still the same
    // process.
    const pid_t parent = ::getpid();

    const pid_t pid = ::fork();
    if (pid < 0) {
        throw systemError("cannot fork for " + program);
    }
    if (pid == 0) {
        // Never outlive the test process, even when it is killed by a timeout.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The parent may have died before prctl took effect, in which case no signal would ever
        // come.
        if (::getppid() != parent) {
            ::_exit(127);
        }
        ::setpgid(0, 0);
        // A signal mask survives exec. If SIGTERM stayed blocked, stop would have to wait out its
        // grace period and use SIGKILL.
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::dup2(in.get(), 0);
        ::dup2(out.get(), 1);
        ::dup2(err.get(), 2);
        // dup2 of 3 onto itself changes nothing and would leave close-on-exec set, so the flag is
        // cleared directly. Any other descriptor gets a copy at 3 without the flag.
        if (options.passFd == 3) {
            ::fcntl(3, F_SETFD, 0);
        } else if (options.passFd >= 0) {
            ::dup2(options.passFd, 3);
        }
        ::syscall(SYS_close_range, options.passFd >= 0 ? 4U : 3U, ~0U, CLOSE_RANGE_CLOEXEC);
        ::execve(program.c_str(), argp.data(), envp.data());
        // Reached only when execve failed. The error is saved before write can change errno; the
        // pipe is usable because close_range only marked descriptors for closing at exec.
        const int error = errno;
        [[maybe_unused]] const ssize_t written =
            ::write(execError.write.get(), &error, sizeof error);
        ::_exit(127);
    }

    // While the parent holds its own write end, the read below could never reach end of file.
    execError.write.reset();
    int error = 0;
    ssize_t n;
    do {
        n = ::read(execError.read.get(), &error, sizeof error);
    } while (n < 0 && errno == EINTR);
    // A complete int means that exec failed. The child is reaped here because no ChildProcess
    // exists yet to do it; a result of 0 means that the pipe closed without an error.
    if (n == sizeof error) {
        ::waitpid(pid, nullptr, 0);
        throw std::system_error(error, std::generic_category(), "cannot start " + program);
    }

    ChildProcess child;
    child.m_pid = pid;
    child.m_reaped = false;
    child.m_stdoutPath = options.stdoutPath;
    child.m_stderrPath = options.stderrPath;
    return child;
}

ChildProcess::~ChildProcess()
{
    stop();
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : m_pid(other.m_pid), m_reaped(other.m_reaped), m_exitCode(other.m_exitCode),
      m_stdoutPath(std::move(other.m_stdoutPath)), m_stderrPath(std::move(other.m_stderrPath))
{
    // Keeps the moved-from object's destructor from stopping the process that now belongs here.
    other.m_reaped = true;
}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept
{
    if (this != &other) {
        // The process held so far would otherwise lose its only owner and run on.
        stop();
        m_pid = other.m_pid;
        m_reaped = other.m_reaped;
        m_exitCode = other.m_exitCode;
        m_stdoutPath = std::move(other.m_stdoutPath);
        m_stderrPath = std::move(other.m_stderrPath);
        other.m_reaped = true;
    }
    return *this;
}

void ChildProcess::reap(int status)
{
    m_reaped = true;
    if (WIFEXITED(status)) {
        m_exitCode = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        // Follows the shell's convention: death by SIGKILL, signal 9, gives 137, while an ordinary
        // exit code is kept as it is.
        m_exitCode = 128 + WTERMSIG(status);
    }
}

bool ChildProcess::running()
{
    if (m_reaped) {
        return false;
    }
    int status = 0;
    // Asking also reaps: WNOHANG gives 0 while the child runs, and its pid once it has ended, when
    // the status can be collected only this once.
    const pid_t result = ::waitpid(m_pid, &status, WNOHANG);
    if (result == 0) {
        return true;
    }
    if (result == m_pid) {
        reap(status);
    } else {
        // Reaped elsewhere (the session's stray sweep): gone, exit code unknown.
        m_reaped = true;
    }
    return false;
}

// An empty result means that the child was still running at the timeout, or was reaped elsewhere.
// The child is not stopped on timeout.
std::optional<int> ChildProcess::waitForExit(std::chrono::milliseconds timeout)
{
    waitUntil([this] { return !running(); }, timeout, std::chrono::milliseconds(10));
    return m_exitCode;
}

// Signals go to the negative pid, meaning the process group the child founded with setpgid, so
// helpers that stayed in it are reached too. Nothing is sent once the child is reaped.
void ChildProcess::stop(std::chrono::milliseconds grace)
{
    if (!running()) {
        return;
    }
    ::kill(-m_pid, SIGTERM);
    if (waitUntil([this] { return !running(); }, grace, std::chrono::milliseconds(10))) {
        return;
    }
    ::kill(-m_pid, SIGKILL);
    int status = 0;
    pid_t result;
    do {
        // This wait may block without a timeout because SIGKILL cannot be caught or ignored.
        result = ::waitpid(m_pid, &status, 0);
    } while (result < 0 && errno == EINTR);
    if (result == m_pid) {
        reap(status);
    } else {
        m_reaped = true;
    }
}

} // namespace loftbar::e2e
