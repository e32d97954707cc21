#pragma once

#include "core/applications.h"
#include "platform/icon_theme.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace loftbar {

// A desktop file larger than this is no application of ours.
inline constexpr std::size_t MaxDesktopFileBytes = 1 << 20;

// Where the applications are looked for, first first: $XDG_DATA_HOME
// (~/.local/share) and each of $XDG_DATA_DIRS (/usr/local/share:/usr/share),
// each with "/applications"; relative entries are skipped.
std::vector<std::string> applicationFolders(std::string_view xdgDataHome, std::string_view home,
                                            std::string_view xdgDataDirs);

// The locale of messages: LC_ALL, LC_MESSAGES or LANG, the first set.
std::string messagesLocale();

// How the applications are chosen and started.
struct ApplicationPlaces
{
    std::vector<std::string> folders; // applicationFolders()
    std::string locale;               // messagesLocale()
    std::string currentDesktops;      // XDG_CURRENT_DESKTOP
    std::string terminalCommand;      // for Terminal=true
    IconFolders icons;                // iconFolders()
};

// The applications offered from `places.folders`: every *.desktop file
// there and in its subfolders, the first file of an id winning (one that
// cannot be read or parsed claims none). Files that are not regular, larger
// than MaxDesktopFileBytes or broken are skipped. `watched` gets the folders
// read, `ownFiles` the desktop files read in the first folder (the user's
// own, which an editor may rewrite in place). Bounded however many files
// there are.
std::vector<Application> readApplications(const ApplicationPlaces& places,
                                          std::vector<std::string>* watched = nullptr,
                                          std::vector<std::string>* ownFiles = nullptr);

} // namespace loftbar
