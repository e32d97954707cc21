#pragma once

#include "core/desktop_entry.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace loftbar {

// An installed application the run dialog offers.
struct Application
{
    std::string id;   // its desktop file id
    std::string file; // the desktop file
    std::string name;
    std::string genericName;
    std::vector<std::string> keywords;
    std::string icon; // a theme icon's name or an absolute file
    // Exec with its field codes replaced, in the terminal when it asks for one.
    std::vector<std::string> arguments;
    std::string runLine; // the run line that starts the same (runLineFor), may be empty
    std::string folder;  // Path: the folder to start in, empty: the bar's
    bool terminal = false;
    bool startupNotify = false;
    // The words of name, generic name and keywords, folded (foldForMatch).
    std::vector<std::string> matchWords;
};

// The application an offered entry stands for, Terminal=true run in
// `terminalCommand`; nothing when its Exec cannot be split or names no program.
std::optional<Application> applicationFromEntry(const DesktopEntry& entry, std::string id,
                                                std::string file, std::string_view terminalCommand);

// Lower case with accents and other marks taken off (Latin, Greek and
// Cyrillic letters; ß becomes "ss", æ "ae"), for matching what is typed.
std::string foldForMatch(std::string_view text);

// The words of a folded text: runs of letters and digits (any character
// beyond ASCII counts as a letter).
std::vector<std::string> matchWordsOf(std::string_view folded);

// Whether every word of `typed` begins a word of the application's name,
// generic name or keywords, whatever the case and accents. Nothing typed
// matches nothing.
bool applicationMatches(const Application& application, std::string_view typed);
// The same for words already folded and split (matchWordsOf).
bool applicationMatches(const Application& application, const std::vector<std::string>& typedWords);

// The installed applications, read beyond the program.
class ApplicationSource
{
public:
    using Found = std::function<void(std::vector<Application> applications)>;
    virtual ~ApplicationSource() = default;
    // Reads the desktop's applications and hands them to `found`; again
    // each time one of their folders changes.
    virtual void watchApplications(Found found) = 0;
};

} // namespace loftbar
