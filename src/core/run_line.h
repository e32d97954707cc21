#pragma once

#include "core/launcher.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace loftbar {

// The run dialog's edit line takes at most this many characters.
inline constexpr std::size_t RunLineMaxLength = 250;

// Splits a typed line into program and parameters: a leading double-quoted
// name is taken whole, without its quotes (a path with blanks); any other
// line splits at its first blank, as RunCommandLine does.
CommandSplit splitRunLine(std::string_view line);

// The edit line for a file chosen in the file dialog: the whole path, in
// double quotes when it holds a blank. A path longer than the edit line takes
// gives nullopt, since a cut path would name a different file.
std::optional<std::string> runLineForChosenFile(std::string_view path);

// The program's about text, one line.
std::string aboutText();

} // namespace loftbar
