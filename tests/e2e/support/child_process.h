#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace loftbar::e2e {

// An owned file descriptor, closed when the owner goes.
class UniqueFd
{
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : m_fd(fd) {}
    ~UniqueFd();
    UniqueFd(UniqueFd&& other) noexcept : m_fd(other.release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept;
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int get() const { return m_fd; }
    int release();
    void reset();

private:
    int m_fd = -1;
};

// A pipe whose ends are closed on exec; hand `write` to a child as SpawnOptions::passFd.
struct Pipe
{
    UniqueFd read;
    UniqueFd write;
};
Pipe makePipe();

// Reads one line (without its newline) from `fd` within `timeout`; throws on
// end of file or timeout, naming `what` was awaited.
std::string readLine(int fd, std::chrono::milliseconds timeout, std::string_view what);

// The environment a child process gets.
class ProcessEnvironment
{
public:
    // The test process's own environment.
    static ProcessEnvironment current();

    void set(const std::string& name, const std::string& value) { m_vars[name] = value; }
    void unset(const std::string& name) { m_vars.erase(name); }
    std::optional<std::string> value(const std::string& name) const;
    std::vector<std::string> entries() const;

private:
    std::map<std::string, std::string> m_vars;
};

struct SpawnOptions
{
    std::filesystem::path stdoutPath = {}; // empty: /dev/null
    std::filesystem::path stderrPath = {}; // empty: /dev/null
    int passFd = -1;                       // becomes descriptor 3 in the child
};

// A started program, in its own process group and killed if the test process
// dies. Stopping (or destroying) the owner ends the group and reaps the child.
class ChildProcess
{
public:
    ChildProcess() = default;
    // Starts argv[0] (searched in the environment's PATH); throws when it cannot.
    static ChildProcess spawn(const std::vector<std::string>& argv, const ProcessEnvironment& env,
                              const SpawnOptions& options = {});
    ~ChildProcess();
    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&& other) noexcept;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return m_pid; }
    const std::filesystem::path& stdoutPath() const { return m_stdoutPath; }
    const std::filesystem::path& stderrPath() const { return m_stderrPath; }

    bool running();
    // The exit code (128 + signal number when killed by a signal) once the child
    // has ended within `timeout`; nullopt while it runs.
    std::optional<int> waitForExit(std::chrono::milliseconds timeout);
    // SIGTERM to the group, SIGKILL after `grace`, then reaped.
    void stop(std::chrono::milliseconds grace = std::chrono::seconds(2));

private:
    void reap(int status);

    pid_t m_pid = -1;
    bool m_reaped = true;
    std::optional<int> m_exitCode;
    std::filesystem::path m_stdoutPath;
    std::filesystem::path m_stderrPath;
};

} // namespace loftbar::e2e
