#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace loftbar {

class ProfileReader;

// The one settings record, filled once at start and never written back.
// `Left` and `Top` hold the bar's current top-left corner once it is placed.
struct TBarSettings
{
    bool FontsShow = false;
    bool Moveable = false;
    std::int32_t Left = 50;
    std::int32_t Top = 1;
    std::string FontsSample = "AaBbEe10CcNn";
    std::array<std::string, 10> RunFirst;
    // User-menu entry k (1 to 16) is at index k - 1.
    std::array<std::string, 16> UserCommand;
    std::array<std::string, 16> UserCaption;

    // [Position] Scale, a key of our own: the size of the bar and the run
    // dialog as written; barScale() makes it a factor.
    std::int32_t scale = 1;

    // Keys of our own, in sections of their own so older files stay valid.
    std::string cdDevice; // [CD] Device: a drive or a disc image; empty: the default drive
    std::string cdAudio = "default"; // [CD] Audio: the ALSA output
    std::string controlCommand;      // [Special] Control: the settings program
    std::string calculatorCommand;   // [Special] Calculator
    std::string terminalCommand;     // [Special] Terminal
    std::string logoutCommand;       // [Session] Logout: replaces the session manager's logout
    std::string restartCommand;      // [Session] Restart
    std::string rebootCommand;       // [Session] Reboot
    // [Desktop] Managed: the window manager places and stacks the bar even
    // where the bar would bypass it (i3 with rules of the user's own).
    bool desktopManaged = false;
    bool runHistory = true; // [Run] History: the run dialog keeps started lines
    // [Run] Applications: the run dialog offers the installed applications
    bool runApplications = true;
};

// Where the settings live: the program file's name with its three-letter
// extension replaced by "ini" (".ini" appended when it has none), beside the
// program, when a regular file (or a link to one) lies there; else
// $XDG_CONFIG_HOME/loftbar/loftbar.ini (~/.config/loftbar/loftbar.ini).
// Never a relative path: without an absolute one the name is empty.
struct SettingsLocation
{
    std::filesystem::path programFile;
    std::string xdgConfigHome; // empty when unset
    std::string home;          // empty when unset
};
std::filesystem::path besideProgramSettingsFile(const std::filesystem::path& programFile);

// A line for standard error about the settings file (the program's name is
// put in front of it by the caller).
using SettingsNote = std::function<void(const std::string& line)>;
// Why a settings file must not be read (someone else could have written it
// or its folder), or nullopt when it may be; a question for the system.
using SettingsFileCheck =
    std::function<std::optional<std::string>(const std::filesystem::path& file)>;

// A file that exists but that `untrusted` refuses is passed over with a
// note, and the next place is tried; when the last is refused too the name
// is empty.
std::filesystem::path SettingsFileName(const SettingsLocation& location,
                                       const SettingsFileCheck& untrusted = {},
                                       const SettingsNote& note = {});

// A line of the settings the bar could not take as written: a value that is
// no number or out of range, a key or section it does not know, a line it
// skipped. The bar starts all the same, with the default.
struct SettingsMistake
{
    std::size_t line = 0; // from 1; 0 for the file as a whole
    std::string where;    // "[Position] top", "[Postion]"
    std::string what;     // what stood there and what was taken instead
};

// Fills the record from a profile; what is missing or unreadable keeps its
// default. `mistakes`, when given, gets what could not be taken, by line.
void LoadSettings(TBarSettings& settings, const ProfileReader& profile,
                  std::vector<SettingsMistake>* mistakes = nullptr);

// No settings file is larger: only this much of a file is read.
inline constexpr std::size_t SettingsReadLimit = 1024 * 1024;

// Reads the file at `path`; an empty path or a file that is not a regular
// one or cannot be read gives the defaults. Of a file larger than
// SettingsReadLimit the whole lines within the limit are read, and `note`
// says that the rest was ignored. `mistakes`, when given, gets what could
// not be taken, by line.
TBarSettings LoadSettings(const std::filesystem::path& path, const SettingsNote& note = {},
                          std::vector<SettingsMistake>* mistakes = nullptr);
// Reads a settings text to its end, a bounded buffer at a time.
TBarSettings LoadSettings(std::istream& in, std::vector<SettingsMistake>* mistakes = nullptr);

// One line for standard error: "FILE:LINE: [Position] top: ...".
std::string describeMistake(const std::filesystem::path& file, const SettingsMistake& mistake);

} // namespace loftbar
