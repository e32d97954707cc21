#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace loftbar {

// An Exec value (its string escapes already undone) split into words by its
// own quoting: blanks separate; in double quotes a backslash makes the next
// '"', '`', '$' or '\' literal; outside quotes a backslash makes any next
// character literal and single quotes group literally, as most files
// written for a shell expect. Nothing for an unclosed quote or no word.
std::optional<std::vector<std::string>> splitExec(std::string_view exec);

// What the field codes of a start with no files stand for.
struct FieldCodeValues
{
    std::string icon; // %i: "--icon" and it, as two words; no words when empty
    std::string name; // %c: the localised name
    std::string file; // %k: the desktop file
};

// The words with their field codes replaced: %f %F %u %U (and the old %d %D
// %n %N %v %m) stand for nothing, a word that was only one of them goes;
// %i, %c and %k as above; %% is a percent sign. Unknown codes stand for
// nothing.
std::vector<std::string> expandFieldCodes(const std::vector<std::string>& words,
                                          const FieldCodeValues& values);

// The arguments for running `arguments` in the terminal `terminalCommand`
// (a command text, split as the user menu's are): its words, then the
// option that makes it run a command ("--" for gnome-terminal, "-x" for
// xfce4-terminal, else "-e"), then the arguments.
std::vector<std::string> inTerminal(std::string_view terminalCommand,
                                    const std::vector<std::string>& arguments);

// A run-dialog line that starts exactly `arguments` when run from the line
// (split as the line's program and parameters are); empty when no line of
// at most the edit line's length does, or when a word holds a control
// character or the program begins with "~", which the line would change.
std::string runLineFor(const std::vector<std::string>& arguments);

} // namespace loftbar
