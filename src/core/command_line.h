#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace loftbar {

class Launcher;
struct TBarSettings;

// The program's own command line: the arguments joined with blanks.
std::string joinArguments(std::span<const std::string> arguments);

// Parameters are the runs of characters above code 32; quotes are ordinary.
std::vector<std::string> commandLineParameters(std::string_view commandLine);

enum class CommandLineMode
{
    StartList,        // no parameter
    StartListAndQuit, // "ExIt", exactly
    Nothing,          // "@"
    Command,          // anything else: the parameters are one command
};

CommandLineMode commandLineMode(std::span<const std::string> parameters);

// Each parameter followed by one blank, cut to 255 characters.
std::string commandFromParameters(std::span<const std::string> parameters);

// Starts what the command line asks for. Returns true when the program is to
// quit once the bar has shown.
bool actOnCommandLine(std::string_view commandLine, const TBarSettings& settings,
                      Launcher& launcher);

} // namespace loftbar
