#pragma once

#include "core/applications.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace loftbar {

// Where icon themes live, first first: ~/.icons, $XDG_DATA_HOME/icons and
// each $XDG_DATA_DIRS/icons; and where unthemed icons lie: each
// $XDG_DATA_DIRS/pixmaps.
struct IconFolders
{
    std::vector<std::string> themes;
    std::vector<std::string> pixmaps;
};
IconFolders iconFolders(std::string_view xdgDataHome, std::string_view home,
                        std::string_view xdgDataDirs);

// Finds icon files by name as desktops do: in the theme, the themes it
// inherits and hicolor, the size nearest the one asked, then among the
// unthemed icons. Each theme's folders are listed once, at its first use.
class IconThemeIndex
{
public:
    explicit IconThemeIndex(IconFolders folders);
    ~IconThemeIndex();
    IconThemeIndex(const IconThemeIndex&) = delete;
    IconThemeIndex& operator=(const IconThemeIndex&) = delete;

    // The file for `icon` (a name, or an absolute file) in `theme` at
    // `size` pixels; empty when there is none.
    std::string find(std::string_view icon, int size, const std::string& theme);

private:
    struct Theme;
    const Theme& theme(const std::string& name);

    IconFolders m_folders;
    std::vector<std::string> m_extensions;
    std::map<std::string, std::unique_ptr<Theme>, std::less<>> m_themes;
};

// The image in `file`, scaled to fit `size` x `size` pixels; none (zero
// size) when it cannot be read. Never reads a file larger than a few MB.
IconImage loadIconImage(const std::string& file, int size);

} // namespace loftbar
