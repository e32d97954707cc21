#pragma once

#include "core/process_starter.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace loftbar {

class DefaultApplicationLookup;

// Starts programs and documents on Linux with posix_spawn, never through a
// shell: command texts are split into words (splitCommandWords) and handed
// to the program as its arguments, exactly as they are.
//
// Every process it starts runs in a new session, with stdin, stdout and
// stderr on /dev/null, no other inherited descriptor, an empty signal mask,
// default signal dispositions and the environment given at construction.
// Programs are found by the one PATH search (findProgramOnPath). One reaper
// thread reaps each child by its pid once it ends (never waitpid(-1)), so no
// zombie stays and the caller never waits while the child runs.
//
// Documents and folders are opened with `xdg-open <absolute path>` once
// their default application has been found by xdg-open's own lookup
// (DefaultApplicationLookup; none: NoAssociation). xdg-open's exit is then
// watched for `openWatch`: a failure is NoAssociation too, and one still
// running then has started a viewer. Both run while the caller's event loop
// goes on, and the result follows from there; every other result comes at
// once. The parameter text is ignored for documents and folders, since
// xdg-open takes exactly one name. The lookup's queries and xdg-open are
// started as every other child is.
class PosixProcessStarter final : public ProcessStarter
{
public:
    // `lookupTimeout` bounds each query of a document's association.
    explicit PosixProcessStarter(std::chrono::milliseconds lookupTimeout = std::chrono::seconds(3),
                                 std::chrono::milliseconds openWatch = DefaultOpenWatch);
    // Started programs get `environment` ("NAME=value" entries), not the
    // caller's environment at the time of the start.
    explicit PosixProcessStarter(std::vector<std::string> environment,
                                 std::chrono::milliseconds lookupTimeout = std::chrono::seconds(3),
                                 std::chrono::milliseconds openWatch = DefaultOpenWatch);

    // How long xdg-open is watched for a failure: it fails in well under a
    // second where it finds no way to open a file.
    static constexpr std::chrono::milliseconds DefaultOpenWatch{1500};
    ~PosixProcessStarter() override;
    PosixProcessStarter(const PosixProcessStarter&) = delete;
    PosixProcessStarter& operator=(const PosixProcessStarter&) = delete;

    // `file` is one name (blanks included, never split). Without a '/' it is
    // searched as an executable in PATH; a document or folder of that name in
    // the current directory opens, but a program there is not run (2).
    // A regular file with an execute bit is started as a program with the
    // parameter words; any other file or a folder is opened as a document.
    // Results: 2 empty name or missing file, 3 missing folder, 5 access
    // denied, 8 out of memory, 11 not executable, 31 no association,
    // 33 started (ExecResultValue).
    void shellExecute(std::string_view file, std::string_view params, Done done) override;

    // The first word is the program (searched in PATH when it holds no '/'),
    // the others its arguments. Failures are silent.
    void winExec(std::string_view commandLine) override;

    // The program (searched in PATH when it holds no '/', a relative path
    // taken in the folder to start in) with its arguments, started in
    // `start.folder`, with DESKTOP_STARTUP_ID set when there is an id.
    // Results: 2 missing program, 3 missing folder, 5 not an executable
    // file, else as shellExecute.
    void startProgram(const ProgramStart& start, Done done) override;

private:
    std::uint16_t startProgramNow(const ProgramStart& start) const;
    // The result, or nullopt when the lookup has taken `done` to call later.
    std::optional<std::uint16_t> startOrLookUp(std::string_view file, std::string_view params,
                                               Done& done);

    std::vector<std::string> m_environment;
    std::unique_ptr<DefaultApplicationLookup> m_lookup;
    std::chrono::milliseconds m_openWatch;
};

// The program's environment as it is now, for the programs it starts: taken
// before the program changes its own for Qt. DESKTOP_STARTUP_ID, the start-up
// notice meant for this program alone, is left out.
std::vector<std::string> currentEnvironment();

// The result value (ExecResultValue) for an errno from stat, access or a
// failed exec: ENOENT, ELOOP, ENAMETOOLONG 2; ENOTDIR 3; EACCES, EPERM,
// ETXTBSY 5; ENOMEM, EAGAIN, E2BIG, EMFILE, ENFILE 8; ENOEXEC and the other
// bad-image errors (ELIBBAD, ELIBACC, EISDIR, EINVAL) 11; any other error 0
// (OutOfMemoryOrCorrupt).
std::uint16_t execResultFromErrno(int error);

} // namespace loftbar
