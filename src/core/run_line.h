#pragma once

#include "core/launcher.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace loftbar {

// The run dialog's edit line takes at most this many characters.
inline constexpr std::size_t RunLineMaxLength = 250;

// Splits a typed line into program and parameters: a leading double-quoted
// name is taken whole, without its quotes (a path with blanks); any other
// line splits at its first blank, as RunCommandLine does.
CommandSplit splitRunLine(std::string_view line);

// The program part with a leading "~" or "~/" as the home folder, as the
// completion offers it; "~user" and an unknown home leave it as typed.
std::string withHomeFolder(std::string_view program, std::string_view home);

// Why a chosen file cannot go into the edit line.
enum class ChosenFileRefusal
{
    None,
    TooLong,          // longer than the edit line takes: a cut path names another file
    CannotBeSplit,    // no line splits back to exactly this path (a blank and a quote)
    ControlCharacter, // a line break or another control character, which the line drops
};

struct ChosenFileLine
{
    std::string line; // the whole path, in double quotes when it holds a blank
    ChosenFileRefusal refusal = ChosenFileRefusal::None;
};

// The edit line for a file chosen in the file dialog. It is given only when
// splitRunLine gives back exactly `path` as the program with no parameters.
ChosenFileLine runLineForChosenFile(std::string_view path);

// The program's about text, one line.
std::string aboutText();

} // namespace loftbar
