// Tests of PosixProcessStarter with real processes. The programs started are
// small /bin/sh scripts written into a private temporary folder; they leave
// marker files (written to a temporary name, then renamed) that the tests
// poll for with a bounded wait. The launcher itself never runs a shell.

#include "platform/posix_process_starter.h"
#include "support/case_name.h"
#include "support/files.h"
#include "support/scoped_environment.h"
#include "support/temp_folder.h"
#include "support/wait.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <grp.h>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <pthread.h>
#include <signal.h>
#include <sstream>
#include <stdlib.h>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace loftbar {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using testing_support::readFile;
using testing_support::ScopedEnvironment;
using testing_support::TempFolder;
using testing_support::waitUntil;

// A start's result, from the event loop where a document's application is
// looked up; 0xffff when none came.
std::uint16_t execute(PosixProcessStarter& starter, std::string_view file, std::string_view params)
{
    std::optional<std::uint16_t> result;
    QEventLoop loop;
    QTimer::singleShot(testing_support::defaultTimeout, &loop, &QEventLoop::quit);
    starter.shellExecute(file, params, [&](std::uint16_t value) {
        result = value;
        loop.quit();
    });
    if (!result)
        loop.exec();
    return result.value_or(0xffff);
}

void writeText(const fs::path& file, const std::string& text, fs::perms perms)
{
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
    fs::permissions(file, perms, fs::perm_options::replace);
}

// The marker file's content once it exists.
std::optional<std::string> waitForFile(const fs::path& file)
{
    if (!testing_support::waitForFile(file))
        return std::nullopt;
    return readFile(file);
}

std::string replaceAll(std::string text, const std::string& from, const std::string& to)
{
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// The fields of /proc/<pid>/stat after the command name: [0] state,
// [1] ppid, [2] process group, [3] session. Empty when the process is gone.
std::vector<std::string> statFields(pid_t pid)
{
    const std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
    const auto close = stat.rfind(')');
    if (close == std::string::npos)
        return {};
    std::istringstream rest(stat.substr(close + 1));
    std::vector<std::string> fields;
    for (std::string field; rest >> field;)
        fields.push_back(field);
    return fields;
}

bool processGone(pid_t pid)
{
    return !fs::exists("/proc/" + std::to_string(pid));
}

// Running or sleeping: neither gone nor a zombie.
bool processAlive(pid_t pid)
{
    const auto fields = statFields(pid);
    return !fields.empty() && fields[0] != "Z" && fields[0] != "X";
}

bool processDead(pid_t pid)
{
    return !processAlive(pid);
}

std::string statusLine(pid_t pid, const std::string& key)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(key + ":", 0) == 0) {
            auto value = line.substr(key.size() + 1);
            value.erase(0, value.find_first_not_of(" \t"));
            return value;
        }
    }
    return {};
}

// Kills `pid` and, when it leads a process group other than the test's
// own, that whole group. Never the test's own group or session, even when
// the launcher failed to give the child a session of its own.
void killProcessGroup(pid_t pid)
{
    if (pid <= 1)
        return;
    const pid_t group = ::getpgid(pid);
    if (group == pid && group != ::getpgrp() && ::getsid(pid) != ::getsid(0))
        ::kill(-group, SIGKILL);
    else if (pid != ::getpid())
        ::kill(pid, SIGKILL);
}

class ScopedCwd
{
public:
    explicit ScopedCwd(const fs::path& folder) : m_old(fs::current_path())
    {
        fs::current_path(folder);
    }
    ~ScopedCwd()
    {
        std::error_code ignored;
        fs::current_path(m_old, ignored);
    }
    ScopedCwd(const ScopedCwd&) = delete;
    ScopedCwd& operator=(const ScopedCwd&) = delete;

private:
    fs::path m_old;
};

std::string currentPath()
{
    const char* path = ::getenv("PATH");
    return path ? path : "/usr/bin:/bin";
}

// What a recorder script wrote: its pid and its arguments.
struct Record
{
    pid_t pid = -1;
    std::vector<std::string> args;
};

std::optional<Record> parseRecord(const std::optional<std::string>& text)
{
    if (!text)
        return std::nullopt;
    std::istringstream in(*text);
    Record record;
    std::string line;
    if (!std::getline(in, line))
        return std::nullopt;
    record.pid = static_cast<pid_t>(std::stol(line));
    // Each argument is written as [text] on a line of its own.
    std::string arg;
    for (std::string part; std::getline(in, part);) {
        arg += part;
        if (!arg.empty() && arg.front() == '[' && arg.back() == ']') {
            record.args.push_back(arg.substr(1, arg.size() - 2));
            arg.clear();
        } else {
            arg += '\n';
        }
    }
    return record;
}

class ProcessLauncherTest : public ::testing::Test
{
protected:
    ~ProcessLauncherTest() override
    {
        for (const pid_t group : m_groupsToKill)
            killProcessGroup(group);
    }

    fs::path dir() const { return m_dir.path(); }
    std::string at(const std::string& name) const { return (dir() / name).string(); }

    fs::path folder(const std::string& name) const
    {
        const auto path = dir() / name;
        fs::create_directories(path);
        return path;
    }

    fs::path script(const std::string& name, const std::string& body) const
    {
        const auto path = dir() / name;
        fs::create_directories(path.parent_path());
        writeText(path, "#!/bin/sh\n" + body,
                  fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                      fs::perms::others_read | fs::perms::others_exec);
        return path;
    }

    // A program that records its pid and its arguments in `out`, then runs
    // `then` (shell text of the test's own fake program).
    fs::path recorder(const std::string& name, const fs::path& out,
                      const std::string& then = "") const
    {
        return script(name,
                      "out='" + out.string() +
                          "'\n"
                          "{ echo \"$$\"; for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done; }"
                          " > \"$out.tmp\"\n"
                          "/bin/mv \"$out.tmp\" \"$out\"\n" +
                          then);
    }

    void killGroupAtEnd(pid_t group) { m_groupsToKill.push_back(group); }

    // A generous lookup bound, so that a slow machine never turns a found
    // association into NoAssociation; the timeout has its own test.
    PosixProcessStarter starter{testing_support::defaultTimeout};

private:
    // Directly under /tmp, so the folder's name holds no blank (the .desktop
    // Exec line of the association tests is split at blanks).
    TempFolder m_dir{"loftbar-launcher-", "/tmp"};
    std::vector<pid_t> m_groupsToKill;
};

// ---------------------------------------------------------------------------
// Arguments

struct LiteralCase
{
    std::string tail;              // the parameter text; @D@ is the temp folder
    std::vector<std::string> args; // what the program must receive
    std::string sideEffect;        // a file a shell would create ("" none)
};

std::vector<LiteralCase> literalCases()
{
    return {
        {"one two   three", {"one", "two", "three"}, ""},
        {"\"two words\" \"\" end", {"two words", "", "end"}, ""},
        {"\"say \\\"hi\\\"\" tab\tseparated", {"say \"hi\"", "tab", "separated"}, ""},
        {"; touch @D@/semicolon", {";", "touch", "@D@/semicolon"}, "semicolon"},
        {"x;touch @D@/semicolon2", {"x;touch", "@D@/semicolon2"}, "semicolon2"},
        {"$(touch @D@/substitution)", {"$(touch", "@D@/substitution)"}, "substitution"},
        {"\"$(touch @D@/quoted-substitution)\"",
         {"$(touch @D@/quoted-substitution)"},
         "quoted-substitution"},
        {"`touch @D@/backquote`", {"`touch", "@D@/backquote`"}, "backquote"},
        {"&& touch @D@/and", {"&&", "touch", "@D@/and"}, "and"},
        {"x&&touch @D@/and2", {"x&&touch", "@D@/and2"}, "and2"},
        {"|| touch @D@/or", {"||", "touch", "@D@/or"}, "or"},
        {"| touch @D@/pipe", {"|", "touch", "@D@/pipe"}, "pipe"},
        {"> @D@/redirect", {">", "@D@/redirect"}, "redirect"},
        {"& touch @D@/background", {"&", "touch", "@D@/background"}, "background"},
        {"$HOME * ~ 'single' \\n", {"$HOME", "*", "~", "'single'", "\\n"}, ""},
    };
}

std::vector<std::string> withFolder(std::vector<std::string> args, const std::string& folder)
{
    for (auto& arg : args)
        arg = replaceAll(arg, "@D@", folder);
    return args;
}

// The two ways of starting a program, which must pass text alike.
struct StartWay
{
    std::string name;
    // Starts `program` with the parameter text `tail`.
    std::function<void(PosixProcessStarter&, const std::string& program, const std::string& tail)>
        start;
};

class LiteralArguments : public ProcessLauncherTest, public testing::WithParamInterface<StartWay>
{
};

TEST_P(LiteralArguments, PassedAsTheyAreAndNoSecondCommandRuns)
{
    const auto cases = literalCases();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE("tail: " + c.tail);
        const auto out = dir() / ("literal-" + std::to_string(i) + ".out");
        const auto program = recorder("literal-" + std::to_string(i) + ".sh", out);

        GetParam().start(starter, program.string(), replaceAll(c.tail, "@D@", dir().string()));

        const auto record = parseRecord(waitForFile(out));
        ASSERT_TRUE(record) << "the program did not run";
        EXPECT_EQ(record->args, withFolder(c.args, dir().string()));
    }
    for (const auto& c : cases) {
        if (!c.sideEffect.empty()) {
            EXPECT_FALSE(fs::exists(dir() / c.sideEffect)) << "a second command ran: " << c.tail;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Ways, LiteralArguments,
    testing::Values(
        StartWay{"WinExec", [](PosixProcessStarter& starter, const std::string& program,
                               const std::string& tail) { starter.winExec(program + " " + tail); }},
        StartWay{
            "ShellExecute",
            [](PosixProcessStarter& starter, const std::string& program, const std::string& tail) {
                EXPECT_EQ(execute(starter, program, tail), ExecResultValue::Started);
            }}),
    testing_support::CaseName());

TEST_F(ProcessLauncherTest, WinExecWithAMetacharacterProgramNameStartsNothing)
{
    // As a shell line this would run `true` and then the touch.
    starter.winExec("true;touch " + at("from-program-name"));
    starter.winExec("$(touch " + at("from-substitution") + ")");
    starter.winExec("");
    starter.winExec("   \t ");
    starter.winExec("\"\" " + at("empty-program-name"));

    // A program started afterwards runs; by then a shell would have run too.
    const auto out = dir() / "after.out";
    starter.winExec(recorder("after.sh", out).string());
    ASSERT_TRUE(waitForFile(out));
    EXPECT_FALSE(fs::exists(dir() / "from-program-name"));
    EXPECT_FALSE(fs::exists(dir() / "from-substitution"));
}

TEST_F(ProcessLauncherTest, ShellExecuteDoesNotSplitTheFileName)
{
    const auto out = dir() / "blank-name.out";
    const auto program = recorder("folder with blanks/my program", out);

    EXPECT_EQ(execute(starter, program.string(), "\"first arg\" second"), ExecResultValue::Started);

    const auto record = parseRecord(waitForFile(out));
    ASSERT_TRUE(record);
    EXPECT_EQ(record->args, (std::vector<std::string>{"first arg", "second"}));
}

// ---------------------------------------------------------------------------
// Finding the program

TEST_F(ProcessLauncherTest, WinExecAndShellExecuteSearchPath)
{
    const auto bin = folder("bin");
    const auto out = dir() / "path.out";
    recorder("bin/loftbar-path-probe", out);
    ScopedEnvironment path("PATH", bin.string() + ":" + currentPath());

    starter.winExec("loftbar-path-probe \"a b\" c");
    auto record = parseRecord(waitForFile(out));
    ASSERT_TRUE(record);
    EXPECT_EQ(record->args, (std::vector<std::string>{"a b", "c"}));

    fs::remove(out);
    EXPECT_EQ(execute(starter, "loftbar-path-probe", "x \"y z\""), ExecResultValue::Started);
    record = parseRecord(waitForFile(out));
    ASSERT_TRUE(record);
    EXPECT_EQ(record->args, (std::vector<std::string>{"x", "y z"}));
}

// A program runs from a folder only when its name holds a slash: one that
// someone left in the folder the bar was started from never runs by its
// bare name, as in a shell.
TEST_F(ProcessLauncherTest, ShellExecuteRunsFromTheCurrentFolderOnlyWithASlash)
{
    const auto bin = folder("bin");
    const auto work = folder("work");
    const auto fromPath = dir() / "from-path.out";
    const auto fromCwd = dir() / "from-cwd.out";
    recorder("bin/loftbar-both", fromPath);
    recorder("work/loftbar-both", fromCwd);
    recorder("work/loftbar-cwd-only", fromCwd);
    ScopedEnvironment path("PATH", bin.string());
    ScopedCwd cwd(work);

    EXPECT_EQ(execute(starter, "loftbar-both", "p"), ExecResultValue::Started);
    auto record = parseRecord(waitForFile(fromPath));
    ASSERT_TRUE(record);
    EXPECT_EQ(record->args, (std::vector<std::string>{"p"}));

    EXPECT_EQ(execute(starter, "loftbar-cwd-only", "q r"), ExecResultValue::FileNotFound);
    for (const auto* name : {"./loftbar-cwd-only", "../work/loftbar-cwd-only"}) {
        SCOPED_TRACE(name);
        fs::remove(fromCwd);
        EXPECT_EQ(execute(starter, name, "q r"), ExecResultValue::Started);
        record = parseRecord(waitForFile(fromCwd));
        ASSERT_TRUE(record);
        EXPECT_EQ(record->args, (std::vector<std::string>{"q", "r"}));
    }
}

// ---------------------------------------------------------------------------
// Result values

TEST_F(ProcessLauncherTest, ShellExecuteResultValues)
{
    writeText(dir() / "plain.txt", "text\n", fs::perms::owner_read | fs::perms::owner_write);
    // Garbage with an execute bit and no #! line. If anything fell back to
    // /bin/sh (as old posix_spawnp did for ENOEXEC), the touch would run.
    writeText(dir() / "garbage", "touch " + at("shell-fallback-ran") + "\n", fs::perms::owner_all);
    writeText(dir() / "empty-program", "", fs::perms::owner_all);
    writeText(dir() / "binary-garbage",
              std::string("\x7f"
                          "ELF\x01\x02\x03garbage",
                          14),
              fs::perms::owner_all);
    // An interpreter with no execute bit for anyone: EACCES, even for root.
    writeText(dir() / "interpreter", "#!/bin/sh\n", fs::perms::owner_read);
    writeText(dir() / "uses-interpreter", "#!" + at("interpreter") + "\n", fs::perms::owner_all);
    writeText(dir() / "uses-missing-interpreter", "#!" + at("no-interpreter") + "\n",
              fs::perms::owner_all);
    ScopedCwd cwd(dir());

    struct Case
    {
        std::string file;
        std::uint16_t expected;
    };
    const std::vector<Case> cases = {
        {"", ExecResultValue::FileNotFound},
        {at("no-such-file"), ExecResultValue::FileNotFound},
        {"loftbar-no-such-program-anywhere", ExecResultValue::FileNotFound},
        {"./loftbar-no-such-program-anywhere", ExecResultValue::FileNotFound},
        {at("no-such-folder/program"), ExecResultValue::PathNotFound},
        {at("no-such-folder/deeper/program"), ExecResultValue::PathNotFound},
        {"no-such-folder/program", ExecResultValue::PathNotFound},
        {at("plain.txt/program"), ExecResultValue::PathNotFound},
        {at("garbage"), ExecResultValue::InvalidExecutable},
        {"garbage", ExecResultValue::FileNotFound}, // in the current folder: not run
        {"./garbage", ExecResultValue::InvalidExecutable},
        {at("empty-program"), ExecResultValue::InvalidExecutable},
        {at("binary-garbage"), ExecResultValue::InvalidExecutable},
        {at("uses-interpreter"), ExecResultValue::AccessDenied},
        {at("uses-missing-interpreter"), ExecResultValue::FileNotFound},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("file: \"" + c.file + "\"");
        EXPECT_EQ(execute(starter, c.file, "some params"), c.expected);
    }
    EXPECT_FALSE(fs::exists(dir() / "shell-fallback-ran"));
}

TEST_F(ProcessLauncherTest, WinExecNeverFallsBackToAShell)
{
    writeText(dir() / "garbage", "touch " + at("shell-fallback-ran") + "\n", fs::perms::owner_all);
    const auto bin = folder("bin");
    writeText(bin / "loftbar-garbage", "touch " + at("path-shell-fallback-ran") + "\n",
              fs::perms::owner_all);
    ScopedEnvironment path("PATH", bin.string() + ":" + currentPath());

    starter.winExec(at("garbage") + " arg");
    starter.winExec("loftbar-garbage arg");

    const auto out = dir() / "after.out";
    starter.winExec(recorder("after.sh", out).string());
    ASSERT_TRUE(waitForFile(out));
    EXPECT_FALSE(fs::exists(dir() / "shell-fallback-ran"));
    EXPECT_FALSE(fs::exists(dir() / "path-shell-fallback-ran"));
}

// Runs `body` in a forked child as the unprivileged user nobody (when the
// test runs as root) and returns its result, or nullopt when the child
// could not drop its privileges.
std::optional<int> runAsNobody(const fs::path& cwd, const std::function<int()>& body)
{
    const pid_t child = ::fork();
    if (child == 0) {
        if (::chdir(cwd.c_str()) != 0 || ::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 ||
            ::setuid(65534) != 0)
            ::_exit(200);
        ::_exit(body());
    }
    if (child < 0)
        return std::nullopt;
    int status = 0;
    while (::waitpid(child, &status, 0) == -1 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) == 200)
        return std::nullopt;
    return WEXITSTATUS(status);
}

TEST_F(ProcessLauncherTest, ShellExecuteReportsAccessDeniedForFilesTheUserMayNotUse)
{
    // A folder that anyone may search, holding a document nobody may read
    // and a program only its owner may run.
    const auto open = folder("open");
    fs::permissions(open, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
    writeText(open / "locked.txt", "secret\n", fs::perms::none);
    writeText(open / "owner-only", "#!/bin/sh\nexit 0\n", fs::perms::owner_all);

    if (::geteuid() != 0) {
        EXPECT_EQ(execute(starter, (open / "locked.txt").string(), ""),
                  ExecResultValue::AccessDenied);
        fs::permissions(open / "owner-only", fs::perms::others_exec, fs::perm_options::replace);
        EXPECT_EQ(execute(starter, (open / "owner-only").string(), ""),
                  ExecResultValue::AccessDenied);
        return;
    }

    // Root may read and run everything: ask as nobody, in a child process
    // whose current folder is `open` (the temp folder itself is private).
    const auto document = runAsNobody(open, [] {
        PosixProcessStarter asNobody;
        return execute(asNobody, "./locked.txt", "");
    });
    if (!document)
        GTEST_SKIP() << "cannot drop root privileges here";
    EXPECT_EQ(*document, ExecResultValue::AccessDenied);

    const auto program = runAsNobody(open, [] {
        PosixProcessStarter asNobody;
        return execute(asNobody, "./owner-only", "");
    });
    ASSERT_TRUE(program);
    EXPECT_EQ(*program, ExecResultValue::AccessDenied);
}

std::uint16_t startProgram(PosixProcessStarter& starter, const ProgramStart& start)
{
    std::optional<std::uint16_t> result;
    starter.startProgram(start, [&](std::uint16_t value) { result = value; });
    return result.value_or(0xffff);
}

// What the kernel answers when a start meets it, seen through the result.
TEST_F(ProcessLauncherTest, StartFailuresTheKernelReportsBecomeResultValues)
{
    ScopedCwd cwd(dir());
    const auto out = dir() / "ran.out";
    recorder("program", out);

    // One argument longer than the kernel takes (E2BIG).
    EXPECT_EQ(execute(starter, at("program"), std::string(200 * 1024, 'x')),
              ExecResultValue::NotEnoughMemory);

    // A program still open for writing (ETXTBSY).
    const auto written = script("being-written", "exit 0\n");
    const int writer = ::open(written.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    EXPECT_EQ(execute(starter, written.string(), ""), ExecResultValue::AccessDenied);
    ::close(writer);

    // A file with an execute bit in no format the kernel knows (ENOEXEC).
    writeText(dir() / "unknown-format", std::string("\0\1\2\3 no format", 14),
              fs::perms::owner_all);
    EXPECT_EQ(execute(starter, at("unknown-format"), ""), ExecResultValue::InvalidExecutable);

    // Names that cannot lead to a file: a link to itself (ELOOP), a name
    // longer than a folder holds (ENAMETOOLONG), a folder that is a plain
    // file (ENOTDIR).
    fs::create_symlink(dir() / "loop", dir() / "loop");
    EXPECT_EQ(execute(starter, at("loop"), ""), ExecResultValue::FileNotFound);
    EXPECT_EQ(execute(starter, at(std::string(300, 'n')), ""), ExecResultValue::FileNotFound);
    writeText(dir() / "plain.txt", "text\n", fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(startProgram(starter, {{at("plain.txt/program")}, {}, {}}),
              ExecResultValue::PathNotFound);

    // The sentinel: the program itself starts, with this call's argument.
    EXPECT_EQ(execute(starter, at("program"), "last"), ExecResultValue::Started);
    const auto record = parseRecord(waitForFile(out));
    ASSERT_TRUE(record);
    EXPECT_EQ(record->args, (std::vector<std::string>{"last"}));
}

// Exhaustion, a security module, a broken loader or disk: no start here can meet these.
TEST(ExecResultFromErrno, ResourceAndSystemFailures)
{
    const std::vector<std::pair<int, std::uint16_t>> cases = {
        {EPERM, ExecResultValue::AccessDenied},        // a mount or security module's refusal
        {ENOMEM, ExecResultValue::NotEnoughMemory},    // the memory running out
        {EAGAIN, ExecResultValue::NotEnoughMemory},    // the process limit reached
        {EMFILE, ExecResultValue::NotEnoughMemory},    // the descriptor limit reached
        {ENFILE, ExecResultValue::NotEnoughMemory},    // the system's file table full
        {ELIBBAD, ExecResultValue::InvalidExecutable}, // a corrupt program loader
        {ELIBACC, ExecResultValue::InvalidExecutable}, // a program loader that cannot be read
        {EIO, ExecResultValue::OutOfMemoryOrCorrupt},  // a failing disk
    };
    for (const auto& [error, expected] : cases) {
        SCOPED_TRACE("errno " + std::to_string(error));
        EXPECT_EQ(execResultFromErrno(error), expected);
    }
}

// ---------------------------------------------------------------------------
// The child's process state

// Sets up a descriptor without FD_CLOEXEC, a blocked signal and ignored
// signals in the caller, all of which the child must not get.
class InheritanceProbe
{
public:
    explicit InheritanceProbe(const fs::path& file)
    {
        m_fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600); // no O_CLOEXEC
        sigset_t block;
        sigemptyset(&block);
        sigaddset(&block, SIGUSR2);
        pthread_sigmask(SIG_BLOCK, &block, &m_oldMask);
        struct sigaction ignore = {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        sigaction(SIGPIPE, &ignore, &m_oldPipe);
        sigaction(SIGUSR1, &ignore, &m_oldUsr1);
    }
    ~InheritanceProbe()
    {
        sigaction(SIGUSR1, &m_oldUsr1, nullptr);
        sigaction(SIGPIPE, &m_oldPipe, nullptr);
        pthread_sigmask(SIG_SETMASK, &m_oldMask, nullptr);
        if (m_fd >= 0)
            ::close(m_fd);
    }
    InheritanceProbe(const InheritanceProbe&) = delete;
    InheritanceProbe& operator=(const InheritanceProbe&) = delete;

    int fd() const { return m_fd; }

    // Points the caller's stdin, stdout and stderr at the probe file for a
    // scope, so that a child that inherited them could not pass for one on
    // /dev/null (the test's own streams may be /dev/null already).
    class StandardStreams
    {
    public:
        explicit StandardStreams(int fd)
        {
            for (int stream = 0; stream < 3; ++stream) {
                m_saved[stream] = ::fcntl(stream, F_DUPFD_CLOEXEC, 3);
                ::dup2(fd, stream);
            }
        }
        ~StandardStreams()
        {
            for (int stream = 0; stream < 3; ++stream) {
                if (m_saved[stream] >= 0) {
                    ::dup2(m_saved[stream], stream);
                    ::close(m_saved[stream]);
                }
            }
        }
        StandardStreams(const StandardStreams&) = delete;
        StandardStreams& operator=(const StandardStreams&) = delete;

    private:
        int m_saved[3] = {-1, -1, -1};
    };

private:
    int m_fd = -1;
    sigset_t m_oldMask;
    struct sigaction m_oldPipe = {};
    struct sigaction m_oldUsr1 = {};
};

std::vector<std::pair<std::string, std::string>> descriptors(pid_t pid)
{
    std::vector<std::pair<std::string, std::string>> result;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error))
        result.emplace_back(entry.path().filename().string(),
                            fs::read_symlink(entry.path(), error).string());
    std::sort(result.begin(), result.end());
    return result;
}

TEST_F(ProcessLauncherTest, ChildHasNullStreamsNoInheritedDescriptorsOwnSessionDefaultSignals)
{
    InheritanceProbe probe(dir() / "inherited-probe");
    ASSERT_GE(probe.fd(), 3);

    const auto program = [&](const std::string& tag) {
        // Records its pid, then becomes a plain program with no shell
        // state of its own, which the test inspects while it runs.
        return recorder("facts-" + tag + ".sh", dir() / ("facts-" + tag + ".out"),
                        "exec /bin/sleep 30\n");
    };
    const auto viaWinExec = program("winexec");
    const auto viaShellExecute = program("shellexecute");

    std::uint16_t result = 0;
    {
        const InheritanceProbe::StandardStreams streams(probe.fd());
        starter.winExec(viaWinExec.string());
        result = execute(starter, viaShellExecute.string(), "");
    }
    EXPECT_EQ(result, ExecResultValue::Started);

    for (const std::string tag : {"winexec", "shellexecute"}) {
        SCOPED_TRACE("started by " + tag);
        const auto record = parseRecord(waitForFile(dir() / ("facts-" + tag + ".out")));
        ASSERT_TRUE(record);
        const pid_t pid = record->pid;
        killGroupAtEnd(pid);
        ASSERT_TRUE(waitUntil([&] {
            return readFile("/proc/" + std::to_string(pid) + "/cmdline").rfind("/bin/sleep", 0) ==
                   0;
        }));

        // Right after the exec the dynamic loader briefly holds a library
        // open: wait (bounded) until sleep runs with only what it inherited.
        const std::vector<std::pair<std::string, std::string>> expected = {
            {"0", "/dev/null"}, {"1", "/dev/null"}, {"2", "/dev/null"}};
        waitUntil([&] { return descriptors(pid) == expected; });
        EXPECT_EQ(descriptors(pid), expected);

        const auto fields = statFields(pid);
        ASSERT_GE(fields.size(), 4u);
        EXPECT_EQ(fields[3], std::to_string(pid)) << "not the leader of a new session";
        EXPECT_EQ(fields[2], std::to_string(pid)) << "not the leader of its process group";

        EXPECT_EQ(statusLine(pid, "SigBlk"), "0000000000000000");
        EXPECT_EQ(statusLine(pid, "SigIgn"), "0000000000000000");

        // Ended, it is reaped: gone, not a zombie.
        killProcessGroup(pid);
        EXPECT_TRUE(waitUntil([&] { return processGone(pid); }))
            << "state " << (statFields(pid).empty() ? "?" : statFields(pid)[0]);
    }
}

TEST_F(ProcessLauncherTest, ChildThatEndsLeavesNoZombie)
{
    const auto viaWinExec = recorder("quick-w.sh", dir() / "quick-w.out");
    const auto viaShellExecute = recorder("quick-s.sh", dir() / "quick-s.out");
    starter.winExec(viaWinExec.string());
    EXPECT_EQ(execute(starter, viaShellExecute.string(), ""), ExecResultValue::Started);

    for (const auto& out : {dir() / "quick-w.out", dir() / "quick-s.out"}) {
        const auto record = parseRecord(waitForFile(out));
        ASSERT_TRUE(record);
        EXPECT_TRUE(waitUntil([&] { return processGone(record->pid); }))
            << "pid " << record->pid << " state "
            << (statFields(record->pid).empty() ? "?" : statFields(record->pid)[0]);
    }
}

TEST_F(ProcessLauncherTest, ChildrenGetTheGivenEnvironmentNotTheCallersOwn)
{
    // The caller changes its own environment after handing one over, as
    // the bar does for Qt.
    PosixProcessStarter given({"LOFTBAR_GIVEN=as started", "PATH=/usr/bin:/bin"});
    const ScopedEnvironment later("LOFTBAR_LATER", "set for the caller alone");
    const auto viaWinExec =
        recorder("env-w.sh", dir() / "env-w.out", "env > '" + at("env-w") + "'\n");
    const auto viaShellExecute =
        recorder("env-s.sh", dir() / "env-s.out", "env > '" + at("env-s") + "'\n");

    given.winExec(viaWinExec.string());
    EXPECT_EQ(execute(given, viaShellExecute.string(), ""), ExecResultValue::Started);

    for (const std::string name : {"env-w", "env-s"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(waitForFile(dir() / (name + ".out")));
        ASSERT_TRUE(
            waitUntil([&] { return readFile(at(name)).find("PATH=") != std::string::npos; }));
        const std::string environment = readFile(at(name));
        EXPECT_NE(environment.find("LOFTBAR_GIVEN=as started\n"), std::string::npos) << environment;
        EXPECT_EQ(environment.find("LOFTBAR_LATER"), std::string::npos) << environment;
    }
}

// An application's start: its own words untouched, its folder, the startup
// id in its environment, and the failures it can meet.
TEST_F(ProcessLauncherTest, StartProgramTakesTheArgumentsFolderAndStartupId)
{
    PosixProcessStarter given({"PATH=/usr/bin:/bin", "KEPT=1"});
    ScopedEnvironment path("PATH", dir().string() + ":" + currentPath());
    fs::create_directories(dir() / "work folder");
    const auto out = dir() / "app.out";
    recorder("app.sh", out,
             "pwd > '" + at("app.pwd") + ".tmp'; env >> '" + at("app.pwd") + ".tmp'; /bin/mv '" +
                 at("app.pwd") + ".tmp' '" + at("app.pwd") + "'\n");
    const std::string folder = (dir() / "work folder").string();
    EXPECT_EQ(
        startProgram(given, {{"app.sh", "a b", "", "$HOME", "'q'"}, folder, "loftbar-1_TIME5"}),
        ExecResultValue::Started);
    const auto record = parseRecord(waitForFile(out));
    ASSERT_TRUE(record);
    EXPECT_EQ(record->args, (std::vector<std::string>{"a b", "", "$HOME", "'q'"}));
    const auto seen = waitForFile(dir() / "app.pwd");
    ASSERT_TRUE(seen);
    EXPECT_TRUE(seen->starts_with(folder + "\n")) << *seen;
    EXPECT_NE(seen->find("DESKTOP_STARTUP_ID=loftbar-1_TIME5\n"), std::string::npos);
    EXPECT_NE(seen->find("KEPT=1\n"), std::string::npos);

    // Without an id none is set, and a relative path is taken in the folder.
    std::filesystem::copy_file(dir() / "app.sh", dir() / "work folder" / "here.sh");
    fs::remove(out);
    fs::remove(dir() / "app.pwd");
    EXPECT_EQ(startProgram(given, {{"./here.sh"}, folder, {}}), ExecResultValue::Started);
    const auto again = waitForFile(dir() / "app.pwd");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->find("DESKTOP_STARTUP_ID"), std::string::npos);

    EXPECT_EQ(startProgram(given, {{"loftbar-no-such-program"}, {}, {}}),
              ExecResultValue::FileNotFound);
    EXPECT_EQ(startProgram(given, {{"app.sh"}, at("missing folder"), {}}),
              ExecResultValue::PathNotFound);
    writeText(dir() / "plain.txt", "text", fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(startProgram(given, {{at("plain.txt")}, {}, {}}), ExecResultValue::AccessDenied);
    EXPECT_EQ(startProgram(given, {{}, {}, {}}), ExecResultValue::FileNotFound);
}

TEST(CurrentEnvironment, IsTheEnvironmentWithoutTheStartupNotice)
{
    const ScopedEnvironment notice("DESKTOP_STARTUP_ID", "bar-start_TIME0");
    const ScopedEnvironment other("LOFTBAR_OTHER", "kept");
    const auto environment = currentEnvironment();
    EXPECT_NE(std::find(environment.begin(), environment.end(), "LOFTBAR_OTHER=kept"),
              environment.end());
    for (const auto& entry : environment)
        EXPECT_FALSE(entry.starts_with("DESKTOP_STARTUP_ID=")) << entry;
}

std::size_t threadCount()
{
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& task : fs::directory_iterator("/proc/self/task"))
        ++count;
    return count;
}

TEST_F(ProcessLauncherTest, RunningChildrenTakeNoThreadEach)
{
    // One child first, so that whatever the reaping needs is there.
    const auto first = recorder("first.sh", dir() / "first.out", "exec /bin/sleep 30\n");
    starter.winExec(first.string());
    const auto firstRecord = parseRecord(waitForFile(dir() / "first.out"));
    ASSERT_TRUE(firstRecord);
    killGroupAtEnd(firstRecord->pid);
    const std::size_t before = threadCount();

    std::vector<pid_t> pids;
    for (int i = 0; i < 5; ++i) {
        const auto out = dir() / ("many-" + std::to_string(i) + ".out");
        starter.winExec(
            recorder("many-" + std::to_string(i) + ".sh", out, "exec /bin/sleep 30\n").string());
        const auto record = parseRecord(waitForFile(out));
        ASSERT_TRUE(record);
        killGroupAtEnd(record->pid);
        pids.push_back(record->pid);
    }
    EXPECT_EQ(threadCount(), before);

    // Each is still reaped once it ends.
    for (const pid_t pid : pids) {
        killProcessGroup(pid);
        EXPECT_TRUE(waitUntil([&] { return processGone(pid); })) << "pid " << pid;
    }
}

TEST_F(ProcessLauncherTest, ARunningChildDoesNotBlockTheCaller)
{
    const auto viaWinExec = recorder("long-w.sh", dir() / "long-w.out", "exec /bin/sleep 30\n");
    const auto viaShellExecute =
        recorder("long-s.sh", dir() / "long-s.out", "exec /bin/sleep 30\n");

    starter.winExec(viaWinExec.string());
    // Back here while the first child sleeps: start a second one.
    EXPECT_EQ(execute(starter, viaShellExecute.string(), ""), ExecResultValue::Started);

    std::vector<pid_t> pids;
    for (const auto& out : {dir() / "long-w.out", dir() / "long-s.out"}) {
        const auto record = parseRecord(waitForFile(out));
        ASSERT_TRUE(record);
        pids.push_back(record->pid);
        killGroupAtEnd(record->pid);
    }
    // Both calls have returned and both children still run.
    for (const pid_t pid : pids)
        EXPECT_TRUE(processAlive(pid)) << "pid " << pid;
    for (const pid_t pid : pids) {
        killProcessGroup(pid);
        EXPECT_TRUE(waitUntil([&] { return processGone(pid); })) << "pid " << pid;
    }
}

// ---------------------------------------------------------------------------
// Documents and folders

// A private desktop configuration: XDG folders in the temp folder, no
// desktop environment, no session bus, and a display name so that xdg-open
// uses the xdg-mime association.
class DesktopSandbox
{
public:
    explicit DesktopSandbox(const fs::path& root)
        : m_root(root), m_data(root / "data"), m_config(root / "config")
    {
        for (const auto& folder : {m_data / "applications", m_config, root / "system-data",
                                   root / "system-config", root / "home", root / "runtime"})
            fs::create_directories(folder);
        fs::permissions(root / "runtime", fs::perms::owner_all, fs::perm_options::replace);
        // The system's MIME database tells a file's type; no application of
        // the system's is seen.
        fs::create_directory_symlink("/usr/share/mime", root / "system-data" / "mime");
        set("XDG_DATA_HOME", m_data.string());
        set("XDG_CONFIG_HOME", m_config.string());
        set("XDG_DATA_DIRS", (root / "system-data").string());
        set("XDG_CONFIG_DIRS", (root / "system-config").string());
        set("XDG_RUNTIME_DIR", (root / "runtime").string());
        set("HOME", (root / "home").string());
        set("DISPLAY", ":loftbar-test-no-server");
        set("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (root / "no-bus").string());
        for (const char* name :
             {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION", "KDE_SESSION_VERSION",
              "GNOME_DESKTOP_SESSION_ID", "MATE_DESKTOP_SESSION_ID", "LXQT_SESSION_CONFIG",
              "XDG_MENU_PREFIX", "WAYLAND_DISPLAY", "BROWSER", "TERMINAL"})
            m_vars.emplace_back(std::make_unique<ScopedEnvironment>(name, std::nullopt));
    }

    // Makes `program` the default application for `types`.
    void associate(const fs::path& program, const std::vector<std::string>& types)
    {
        std::string mimeTypes;
        std::string defaults = "[Default Applications]\n";
        for (const auto& type : types) {
            mimeTypes += type + ";";
            defaults += type + "=loftbarviewer.desktop\n";
        }
        writeText(m_data / "applications" / "loftbarviewer.desktop",
                  "[Desktop Entry]\nType=Application\nName=Loftbar test viewer\nExec=" +
                      program.string() + " %f\nMimeType=" + mimeTypes + "\n",
                  fs::perms::owner_read | fs::perms::owner_write);
        writeText(m_config / "mimeapps.list", defaults,
                  fs::perms::owner_read | fs::perms::owner_write);
    }

private:
    void set(const char* name, const std::string& value)
    {
        m_vars.emplace_back(std::make_unique<ScopedEnvironment>(name, value));
    }

    fs::path m_root;
    fs::path m_data;
    fs::path m_config;
    std::vector<std::unique_ptr<ScopedEnvironment>> m_vars;
};

bool haveXdgUtils()
{
    return ::access("/usr/bin/xdg-mime", X_OK) == 0 && ::access("/usr/bin/xdg-open", X_OK) == 0 &&
           ::access("/usr/bin/file", X_OK) == 0;
}

class DocumentTest : public ProcessLauncherTest
{
protected:
    void SetUp() override
    {
        if (!haveXdgUtils())
            GTEST_SKIP() << "xdg-utils and file are not installed (scripts/install-deps)";
        writeText(dir() / "notes.txt", "Some plain text.\n",
                  fs::perms::owner_read | fs::perms::owner_write);
        fs::create_directories(dir() / "a folder");
    }

    DesktopSandbox& sandbox() { return m_sandbox; }

private:
    DesktopSandbox m_sandbox{dir() / "xdg"};

protected:
    // Made in the sandbox: started programs get the environment of the
    // starter's making.
    PosixProcessStarter starter{testing_support::defaultTimeout};
};

TEST_F(DocumentTest, DocumentWithoutAssociationGivesNoAssociation)
{
    EXPECT_EQ(execute(starter, at("notes.txt"), ""), ExecResultValue::NoAssociation);
    EXPECT_EQ(execute(starter, at("a folder"), ""), ExecResultValue::NoAssociation);
}

TEST_F(DocumentTest, WithoutXdgMimeThereIsNoAssociation)
{
    sandbox().associate(recorder("viewer.sh", dir() / "viewer.out"), {"text/plain"});
    ScopedEnvironment path("PATH", folder("empty-bin").string());

    EXPECT_EQ(execute(starter, at("notes.txt"), ""), ExecResultValue::NoAssociation);
}

TEST_F(DocumentTest, DocumentOpensInItsDefaultApplication)
{
    const auto out = dir() / "viewer.out";
    sandbox().associate(recorder("viewer.sh", out), {"text/plain", "inode/directory"});
    writeText(dir() / "my notes.txt", "More plain text.\n",
              fs::perms::owner_read | fs::perms::owner_write);

    struct Case
    {
        std::string file;
        std::string params;
        std::string expected; // the one argument the viewer gets
    };
    const std::vector<Case> cases = {
        {at("notes.txt"), "", at("notes.txt")},
        {at("notes.txt"), "ignored \"params\"", at("notes.txt")},
        {at("my notes.txt"), "", at("my notes.txt")},
        {"notes.txt", "", at("notes.txt")}, // in the current folder
        {"./notes.txt", "", at("notes.txt")},
        {at("a folder"), "", at("a folder")},
    };
    ScopedCwd cwd(dir());
    for (const auto& c : cases) {
        SCOPED_TRACE("file: " + c.file + ", params: " + c.params);
        fs::remove(out);
        EXPECT_EQ(execute(starter, c.file, c.params), ExecResultValue::Started);
        const auto record = parseRecord(waitForFile(out));
        ASSERT_TRUE(record) << "the viewer did not run";
        EXPECT_EQ(record->args, std::vector<std::string>{c.expected});
    }
}

TEST_F(DocumentTest, AViewerThatKeepsRunningDoesNotBlockTheCaller)
{
    // Without a desktop, xdg-open runs the viewer in the foreground and
    // waits for it: the launcher must not wait for xdg-open.
    const auto out = dir() / "viewer.out";
    sandbox().associate(recorder("viewer.sh", out, "exec /bin/sleep 30\n"), {"text/plain"});

    EXPECT_EQ(execute(starter, at("notes.txt"), ""), ExecResultValue::Started);

    const auto record = parseRecord(waitForFile(out));
    ASSERT_TRUE(record);
    killGroupAtEnd(record->pid);
    EXPECT_EQ(record->args, std::vector<std::string>{at("notes.txt")});
    const auto fields = statFields(record->pid);
    ASSERT_GE(fields.size(), 4u);
    const pid_t session = static_cast<pid_t>(std::stol(fields[3]));
    EXPECT_TRUE(processAlive(record->pid));
    // xdg-open was started in a session of its own, which the viewer shares.
    ASSERT_NE(session, ::getsid(0));
    killGroupAtEnd(session);

    killProcessGroup(session);
    EXPECT_TRUE(waitUntil([&] { return processDead(record->pid); }));
    // xdg-open, our child, is reaped once it has been killed.
    EXPECT_TRUE(waitUntil([&] { return processGone(session); }));
}

// The type is the one xdg-open goes by (xdg-mime's), not Qt's: Qt calls a
// script application/x-shellscript, xdg-mime text/x-shellscript. An
// association for Qt's type alone opens nothing, so it is no association.
TEST_F(DocumentTest, TheTypeIsTheOneXdgOpenGoesBy)
{
    writeText(dir() / "script.sh", "#!/bin/sh\necho hello\n",
              fs::perms::owner_read | fs::perms::owner_write);
    const auto out = dir() / "viewer.out";
    const auto viewer = recorder("viewer.sh", out);

    sandbox().associate(viewer, {"application/x-shellscript"});
    EXPECT_EQ(execute(starter, at("script.sh"), ""), ExecResultValue::NoAssociation);
    sandbox().associate(viewer, {"text/x-shellscript"});
    EXPECT_EQ(execute(starter, at("script.sh"), ""), ExecResultValue::Started);
    const auto record = parseRecord(waitForFile(out));
    ASSERT_TRUE(record);
    EXPECT_EQ(record->args, std::vector<std::string>{at("script.sh")});
}

// An association whose program is gone: xdg-open fails, which is reported
// as no association, not as a start.
TEST_F(DocumentTest, AnXdgOpenThatFailsGivesNoAssociation)
{
    sandbox().associate(dir() / "no-such-viewer", {"text/plain"});
    EXPECT_EQ(execute(starter, at("notes.txt"), ""), ExecResultValue::NoAssociation);
}

// The queries are children like any other: the user's environment, not the
// bar's own Qt settings, and no signal ignored or blocked by the bar.
TEST_F(DocumentTest, TheLookupGetsTheUsersEnvironmentAndDefaultSignals)
{
    const auto bin = folder("fake-bin");
    script("fake-bin/xdg-mime",
           "{ env; grep -E 'SigIgn|SigBlk' /proc/self/status; } > '" + at("query-") +
               "'\"$2\"\ncase $2 in filetype) echo text/plain ;; *) echo viewer.desktop ;; esac\n");
    ScopedEnvironment path("PATH", bin.string() + ":" + currentPath());
    PosixProcessStarter given({"LOFTBAR_GIVEN=as started", "PATH=" + currentPath()},
                              testing_support::defaultTimeout);
    // The bar's own settings, and the signals it ignores and blocks.
    const ScopedEnvironment platform("QT_QPA_PLATFORM", "xcb");
    const ScopedEnvironment scaling("QT_ENABLE_HIGHDPI_SCALING", "0");
    struct sigaction ignore
    {
    };
    ignore.sa_handler = SIG_IGN;
    struct sigaction oldHup
    {
    };
    struct sigaction oldPipe
    {
    };
    ::sigaction(SIGHUP, &ignore, &oldHup);
    ::sigaction(SIGPIPE, &ignore, &oldPipe);
    sigset_t blocked;
    sigset_t oldMask;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGUSR2);
    ::pthread_sigmask(SIG_BLOCK, &blocked, &oldMask);

    execute(given, at("notes.txt"), "");

    ::pthread_sigmask(SIG_SETMASK, &oldMask, nullptr);
    ::sigaction(SIGHUP, &oldHup, nullptr);
    ::sigaction(SIGPIPE, &oldPipe, nullptr);
    for (const std::string query : {"filetype", "default"}) {
        SCOPED_TRACE(query);
        const std::string facts = readFile(at("query-" + query));
        ASSERT_FALSE(facts.empty()) << "the query did not run";
        EXPECT_NE(facts.find("LOFTBAR_GIVEN=as started\n"), std::string::npos) << facts;
        EXPECT_EQ(facts.find("QT_"), std::string::npos) << facts;
        EXPECT_NE(facts.find("SigIgn:\t0000000000000000"), std::string::npos) << facts;
        EXPECT_NE(facts.find("SigBlk:\t0000000000000000"), std::string::npos) << facts;
    }
}

TEST_F(DocumentTest, ALookupThatHangsIsKilledAtTheTimeoutWhileTheCallerGoesOn)
{
    sandbox().associate(recorder("viewer.sh", dir() / "viewer.out"), {"text/plain"});
    const auto bin = folder("fake-bin");
    // A fake xdg-mime that records its pid and hangs with a child of its own.
    recorder("fake-bin/xdg-mime", dir() / "xdg-mime.out",
             "/bin/sleep 30 &\necho $! > '" + at("sleeper.pid") + "'\nwait\necho viewer.desktop\n");
    ScopedEnvironment path("PATH", bin.string() + ":" + currentPath());

    PosixProcessStarter quick(2s);
    std::optional<std::uint16_t> result;
    int ticks = 0;
    QEventLoop loop;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] { ++ticks; });
    tick.start(50);
    QTimer::singleShot(testing_support::defaultTimeout, &loop, &QEventLoop::quit);
    quick.shellExecute(at("notes.txt"), "", [&](std::uint16_t value) {
        result = value;
        loop.quit();
    });
    // Back at once; the answer comes from the event loop, which runs meanwhile.
    EXPECT_FALSE(result);
    if (!result)
        loop.exec();
    EXPECT_EQ(result, ExecResultValue::NoAssociation);
    EXPECT_GE(ticks, 10) << "the event loop did not run while the lookup hung";

    // The query has been killed when the result comes: what it wrote is all
    // it will ever write.
    ASSERT_TRUE(fs::exists(dir() / "xdg-mime.out")) << "the fake query did not start in time";
    const auto record = parseRecord(readFile(dir() / "xdg-mime.out"));
    ASSERT_TRUE(record);
    // The file's type is asked first, as xdg-open asks it.
    EXPECT_EQ(record->args, (std::vector<std::string>{"query", "filetype", at("notes.txt")}));
    EXPECT_TRUE(waitUntil([&] { return processGone(record->pid); }))
        << "the query was not killed and reaped";
    if (fs::exists(dir() / "sleeper.pid")) {
        const auto text = readFile(dir() / "sleeper.pid");
        if (!text.empty()) {
            const pid_t pid = static_cast<pid_t>(std::stol(text));
            EXPECT_TRUE(waitUntil([&] { return processDead(pid); }))
                << "the query's own child was not killed";
        }
    }
    EXPECT_FALSE(fs::exists(dir() / "viewer.out"));
}

} // namespace
} // namespace loftbar

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    // Documents are looked up from the event loop.
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
