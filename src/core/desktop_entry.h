#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace loftbar {

// The keys of a Desktop Entry file's [Desktop Entry] group that the run
// dialog uses, string escapes undone, localised keys in the asked locale.
struct DesktopEntry
{
    std::string type;
    std::string name;
    std::string genericName;
    std::vector<std::string> keywords;
    std::string exec;
    std::string tryExec;
    std::string icon;
    std::string path;
    std::vector<std::string> onlyShowIn;
    std::vector<std::string> notShowIn;
    bool terminal = false;
    bool startupNotify = false;
    bool hidden = false;
    bool noDisplay = false;
};

// The locale suffixes to look for, best first, for a locale in the form
// lang_COUNTRY.ENCODING@MODIFIER (the encoding plays no part): "de_DE@euro"
// gives de_DE@euro, de_DE, de@euro, de. "C", "POSIX" and "" give none.
std::vector<std::string> localeSuffixes(std::string_view locale);

// The [Desktop Entry] group of a file's text, localised values taken for
// `locale` (LC_MESSAGES's form). Nothing for a text that is not valid UTF-8,
// whose first group is another, or that holds a line that is neither a
// comment, a group header nor a key=value pair.
std::optional<DesktopEntry> parseDesktopEntry(std::string_view text, std::string_view locale);

// Whether the entry is an application to offer: Type=Application with a
// name and an Exec, not Hidden or NoDisplay, shown in one of the desktops of
// `currentDesktops` (XDG_CURRENT_DESKTOP's colon-separated list) when it
// names some in OnlyShowIn, in none of NotShowIn, and with its TryExec
// program found (`programFound` gets the TryExec as written).
bool offeredApplication(const DesktopEntry& entry, std::string_view currentDesktops,
                        const std::function<bool(std::string_view)>& programFound);

// The desktop file id of a file at `relativePath` below an applications
// folder: subfolders joined by '-' ("kde/konsole.desktop" gives
// "kde-konsole.desktop"); empty for a name not ending in ".desktop".
std::string desktopFileId(std::string_view relativePath);

} // namespace loftbar
