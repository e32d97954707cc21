#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>

namespace loftbar {

struct TBarSettings;

// Entry k of the user menu (index k - 1): shown only when it has a command.
struct UserMenuEntry
{
    bool visible = false;
    bool separator = false; // a caption of exactly "-"
    std::string caption;
};
std::array<UserMenuEntry, 16> userMenuEntries(const TBarSettings& settings);

// What a character typed on the bar does. It is never consumed.
enum class BarKey
{
    None,
    CdEject,       // '*'
    CdPlay,        // '+'
    CdPrevious,    // '<'
    CdNext,        // '>'
    CdStop,        // '-'
    CdPauseToggle, // 'p', 'P'
    OpenCdMenu,    // Backspace
    OpenUserMenu,  // space
    ShowRunDialog, // Enter
    AskEndSession, // Ctrl+Enter, a line feed
};
BarKey barKeyFor(char32_t character);

// Where menus opened by key put their top-left corner: 20 pixels below the
// bar's top (times the bar's scale), in 16-bit screen coordinates.
struct ScreenPoint
{
    int x = 0;
    int y = 0;
    bool operator==(const ScreenPoint&) const = default;
};
ScreenPoint keyMenuPosition(const TBarSettings& settings, int scale = 1);

// The desktop's own programs that stand in for the three fixed tools.
enum class FixedTool
{
    Control,
    Calculator,
    Terminal
};

// The command for a tool: the configured one, else the first known program
// found on PATH, else the old name, which then fails with its error box.
std::string fixedToolCommand(FixedTool tool, const TBarSettings& settings,
                             const std::function<bool(std::string_view)>& onPath);

} // namespace loftbar
