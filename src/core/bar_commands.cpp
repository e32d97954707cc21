/*
 * Turns the bar's settings and typed characters into descriptions of what to show or do: menu
 * entries, a key's action, a menu position, a command. Each function works from its arguments
 * alone and keeps no state, so calls may come in any order. Acting on a result is left to the
 * caller.
 */
#include "core/bar_commands.h"

#include "core/settings.h"

#include <cstdint>
#include <vector>

namespace loftbar {

std::array<UserMenuEntry, 16> userMenuEntries(const TBarSettings& settings)
{
    std::array<UserMenuEntry, 16> entries;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // Only the command decides: an empty caption still gives an entry.
        entries[i].visible = !settings.UserCommand[i].empty();
        // Set apart from `visible`: a "-" caption without a command is marked as a separator and
        // still stays hidden.
        entries[i].separator = settings.UserCaption[i] == "-";
        entries[i].caption = settings.UserCaption[i];
    }
    return entries;
}

BarKey barKeyFor(char32_t character)
{
    switch (character) {
    case U'*':
        return BarKey::CdEject;
    case U'+':
        return BarKey::CdPlay;
    case U'<':
        return BarKey::CdPrevious;
    case U'>':
        return BarKey::CdNext;
    case U'-':
        return BarKey::CdStop;
    case U'p':
    case U'P':
        return BarKey::CdPauseToggle;
    case 8:
        return BarKey::OpenCdMenu;
    case U' ':
        return BarKey::OpenUserMenu;
    case 13:
        return BarKey::ShowRunDialog;
    case 10:
        return BarKey::AskEndSession;
    default:
        return BarKey::None;
    }
}

ScreenPoint keyMenuPosition(const TBarSettings& settings, int scale)
{
    // Keeps the low 16 bits and reads them as signed, so 32760 + 20 = 32780 comes out as -32756.
    const auto low16 = [](std::int64_t value) {
        return static_cast<int>(static_cast<std::int16_t>(static_cast<std::uint16_t>(value)));
    };
    return {low16(settings.Left), low16(static_cast<std::int64_t>(settings.Top) + 20 * scale)};
}

std::string fixedToolCommand(FixedTool tool, const TBarSettings& settings,
                             const std::function<bool(std::string_view)>& onPath)
{
    struct Known
    {
        const std::string* configured;
        std::vector<const char*> programs;
        const char* oldName;
    };
    const Known known = [&]() -> Known {
        switch (tool) {
        case FixedTool::Control:
            return {&settings.controlCommand,
                    {"xfce4-settings-manager", "gnome-control-center", "systemsettings",
                     "lxqt-config", "mate-control-center", "cinnamon-settings"},
                    "control.exe"};
        case FixedTool::Calculator:
            return {&settings.calculatorCommand,
                    {"gnome-calculator", "kcalc", "galculator", "mate-calc", "qalculate-gtk",
                     "speedcrunch", "xcalc"},
                    "calc.exe"};
        case FixedTool::Terminal:
            break;
        }
        // Terminal breaks out of the switch to here, so the lambda returns a value on every path.
        return {&settings.terminalCommand,
                {"x-terminal-emulator", "xfce4-terminal", "gnome-terminal", "konsole", "lxterminal",
                 "mate-terminal", "qterminal", "xterm"},
                "dosprmpt.pif"};
    }();

    // A configured command is taken as it stands, without asking `onPath`.
    if (!known.configured->empty())
        return *known.configured;
    // List order is preference: with both kcalc and xcalc found, kcalc is returned.
    for (const char* program : known.programs) {
        if (onPath(program))
            return program;
    }
    return known.oldName;
}

} // namespace loftbar
