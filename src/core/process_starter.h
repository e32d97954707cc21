#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace loftbar {

// Result values of a shell start, with the meanings the old loader gave them.
// 32 or more means the program was started.
namespace ExecResultValue {
inline constexpr std::uint16_t OutOfMemoryOrCorrupt = 0;
inline constexpr std::uint16_t FileNotFound = 2;
inline constexpr std::uint16_t PathNotFound = 3;
inline constexpr std::uint16_t AccessDenied = 5;
inline constexpr std::uint16_t NotEnoughMemory = 8;
inline constexpr std::uint16_t InvalidExecutable = 11;
inline constexpr std::uint16_t NoAssociation = 31;
inline constexpr std::uint16_t Started = 33;
} // namespace ExecResultValue

// A program started from its own argument vector, as an application's
// desktop entry gives it.
struct ProgramStart
{
    // [0] is the program, searched in PATH when it holds no '/'.
    std::vector<std::string> arguments;
    std::string folder;    // the folder to start in; empty: the bar's own
    std::string startupId; // DESKTOP_STARTUP_ID for the program; empty: none
};

// Starts programs and documents for the launchers. Implementations never run
// a shell: text is split into words and handed to the program as they are.
class ProcessStarter
{
public:
    virtual ~ProcessStarter() = default;

    using Done = std::function<void(std::uint16_t result)>;

    // Opens `file` (a program, or a document or folder through its default
    // application) with `params`, split into words, and hands the result
    // value to `done` exactly once: at once where nothing needs looking up,
    // else later on the caller's thread, which never waits for it.
    virtual void shellExecute(std::string_view file, std::string_view params, Done done) = 0;

    // Starts a whole command line (program and arguments). Failures are silent.
    virtual void winExec(std::string_view commandLine) = 0;

    // Starts `start` and hands the result value to `done` at once: 2 no
    // such program, 3 no such folder to start in, and so on as shellExecute.
    virtual void startProgram(const ProgramStart& start, Done done) = 0;
};

} // namespace loftbar
