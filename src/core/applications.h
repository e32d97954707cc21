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

// An application's icon as pixels: `width` x `height` 32-bit ARGB values
// (not premultiplied), row by row; none when the icon was not found.
struct IconImage
{
    std::string icon; // the name (or file) it was asked for
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> argb;
};

// The installed applications, read beyond the program.
class ApplicationSource
{
public:
    using Found = std::function<void(std::vector<Application> applications)>;
    using Icons = std::function<void(std::vector<IconImage> icons)>;
    virtual ~ApplicationSource() = default;
    // Reads the desktop's applications and hands them to `found`; again
    // each time one of their folders changes.
    virtual void watchApplications(Found found) = 0;
    // Looks the icons up in the icon theme `theme` (and those it inherits),
    // at about `size` pixels, and hands them to `done`, one for each name
    // asked, at most `size` pixels high and wide.
    virtual void loadIcons(std::vector<std::string> icons, int size, std::string theme,
                           Icons done) = 0;
};

} // namespace loftbar
