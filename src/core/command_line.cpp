/*
 * Turns the program's command line into launches: the line is split into parameters, the first of
 * them picks a mode, and the mode starts the settings' list, one command or nothing. joinArguments
 * adds no quotes, so an argument holding a blank comes apart again in commandLineParameters. What
 * is started goes through the launcher, and the result tells the caller whether to quit.
 */
#include "core/command_line.h"

#include "core/launcher.h"
#include "core/settings.h"
#include "core/text.h"

namespace loftbar {

std::string joinArguments(std::span<const std::string> arguments)
{
    std::string line;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (i > 0)
            line += ' ';
        line += arguments[i];
    }
    return line;
}

std::vector<std::string> commandLineParameters(std::string_view commandLine)
{
    std::vector<std::string> parameters;
    std::size_t i = 0;
    while (i < commandLine.size()) {
        // Where char is signed, bytes of UTF-8 letters are negative; without the cast they would
        // count as blanks and split words.
        while (i < commandLine.size() && static_cast<unsigned char>(commandLine[i]) <= 32)
            ++i;
        const std::size_t start = i;
        while (i < commandLine.size() && static_cast<unsigned char>(commandLine[i]) > 32)
            ++i;
        if (i > start)
            parameters.emplace_back(commandLine.substr(start, i - start));
    }
    return parameters;
}

CommandLineMode commandLineMode(std::span<const std::string> parameters)
{
    if (parameters.empty())
        return CommandLineMode::StartList;
    // Only the first parameter decides: "ExIt" with more behind it still quits, while the same
    // word in second place is part of a command.
    if (parameters.front() == "ExIt")
        return CommandLineMode::StartListAndQuit;
    if (parameters.front() == "@")
        return CommandLineMode::Nothing;
    return CommandLineMode::Command;
}

std::string commandFromParameters(std::span<const std::string> parameters)
{
    std::string command;
    for (const auto& parameter : parameters) {
        command += parameter;
        command += ' ';
    }
    cutToCharacters(command, MaxTextLength);
    return command;
}

bool actOnCommandLine(std::string_view commandLine, const TBarSettings& settings,
                      Launcher& launcher)
{
    const auto parameters = commandLineParameters(commandLine);
    const auto mode = commandLineMode(parameters);
    switch (mode) {
    case CommandLineMode::StartList:
    case CommandLineMode::StartListAndQuit:
        // Empty entries are handed over too; starting them does nothing.
        for (const auto& entry : settings.RunFirst)
            launcher.StartDirect(entry);
        return mode == CommandLineMode::StartListAndQuit;
    case CommandLineMode::Nothing:
        return false;
    case CommandLineMode::Command:
        launcher.StartDirect(commandFromParameters(parameters));
        return false;
    }
    return false;
}

} // namespace loftbar
