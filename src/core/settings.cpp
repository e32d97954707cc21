/*
 * Finds the settings file, reads its values into a TBarSettings and tells in words what could not
 * be taken as written. One table ties a section and key to a default and to the function that
 * stores the value. wantedKeys() hands the table's keys to a ProfileReader, and LoadSettings then
 * runs the rows against that reader, so a new setting needs just a new row. Mistakes come from two
 * places, the rows (bad values) and the reader's notices (lines passed over), and are merged in
 * line order at the end.
 */
#include "core/settings.h"

#include "core/bar_scale.h"
#include "core/profile.h"
#include "core/text.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <fstream>
#include <functional>
#include <string_view>
#include <vector>

namespace loftbar {

namespace {

struct SettingRow;
using Mistakes = std::vector<SettingsMistake>;

// One row of the settings table; `assign` fills the record member it names
// and tells of a value it could not take as written.
struct SettingRow
{
    std::string_view section;
    // Owned, unlike `section`, because some keys are put together at run time ("Run" + number) and
    // have no literal to point at.
    std::string key;
    std::int32_t defaultNumber = 0;
    std::string_view defaultText;
    // In characters, not bytes. Only textField reads it, so flag and number rows carry 0.
    std::size_t limit = MaxTextLength;
    // The row is passed in at each call rather than captured, so rows may move while the table
    // grows.
    std::function<void(TBarSettings&, const ProfileReader&, const SettingRow&, Mistakes&)> assign;

    std::string where() const { return "[" + std::string(section) + "] " + key; }
};

std::string inQuotes(std::string_view text)
{
    return "\"" + std::string(text) + "\"";
}

// A number the reader could not take: what stood there and what was taken.
void checkNumber(const ProfileReader& p, const SettingRow& row, std::string_view taken,
                 Mistakes& mistakes)
{
    const std::size_t line = p.lineOf(row.section, row.key);
    if (line == 0)
        return;
    const std::string text = p.readText(row.section, row.key, {});
    // The value is parsed a second time here because the read calls return just a value, with no
    // sign that it was the fallback. "Show=yes" gives: "yes" is not a number; took 0 (off).
    if (!parseProfileInteger(text))
        mistakes.push_back(
            {line, row.where(), inQuotes(text) + " is not a number; took " + std::string(taken)});
}

template <typename Member> auto flagField(Member member)
{
    return [member](TBarSettings& s, const ProfileReader& p, const SettingRow& row, Mistakes& m) {
        s.*member = p.readBool(row.section, row.key, row.defaultNumber != 0);
        checkNumber(p, row, row.defaultNumber != 0 ? "1 (on)" : "0 (off)", m);
    };
}

// `lowest` to `highest` are the values the key means something for; others
// give the default, as an unreadable one does.
template <typename Member>
auto numberField(Member member, std::int32_t lowest = INT32_MIN, std::int32_t highest = INT32_MAX)
{
    return [=](TBarSettings& s, const ProfileReader& p, const SettingRow& row, Mistakes& m) {
        s.*member = p.readInteger(row.section, row.key, row.defaultNumber);
        checkNumber(p, row, std::to_string(row.defaultNumber), m);
        // "Scale=-1" parses, so checkNumber stays silent; it is below the lowest value 0, is told
        // here and becomes the default 1.
        if (s.*member < lowest || s.*member > highest) {
            m.push_back({p.lineOf(row.section, row.key), row.where(),
                         std::to_string(s.*member) + " is not one of " + std::to_string(lowest) +
                             " to " + std::to_string(highest) + "; took " +
                             std::to_string(row.defaultNumber)});
            s.*member = row.defaultNumber;
        }
    };
}

// Takes a function instead of a member pointer, since a member pointer cannot name one element of
// an array such as RunFirst[i].
auto textField(std::function<std::string&(TBarSettings&)> field)
{
    return [field](TBarSettings& s, const ProfileReader& p, const SettingRow& row, Mistakes& m) {
        std::string& target = field(s);
        target = p.readText(row.section, row.key, row.defaultText);
        // 0 when the default was taken, which keeps both checks below from blaming the file for
        // it.
        const std::size_t line = p.lineOf(row.section, row.key);
        // Comments stand on lines of their own; after a value they are part of it.
        if (line != 0 && target.find(" ;") != std::string::npos)
            m.push_back({line, row.where(),
                         "a ';' starts a comment only at the start of a line; took the whole " +
                             inQuotes(target)});
        // The ';' check stands before the cut so that a comment beyond the limit is still noticed.
        // Sizes are in bytes while the limit is in characters; a smaller size afterwards shows
        // that something was cut. One value can give both mistakes.
        const std::size_t before = target.size();
        cutToCharacters(target, row.limit);
        if (line != 0 && target.size() < before)
            m.push_back({line, row.where(),
                         "longer than " + std::to_string(row.limit) + " characters; took " +
                             inQuotes(target)});
    };
}

// What the reader passed over, in the user's words.
SettingsMistake fromNotice(const ProfileNotice& n)
{
    using Kind = ProfileNotice::Kind;
    const std::string section = "[" + n.section + "]";
    switch (n.kind) {
    case Kind::UnknownSection:
        return {n.line, section, "no such section; the lines under it were skipped"};
    case Kind::UnknownKey:
        return {n.line, section + " " + n.name, "no such key; skipped"};
    case Kind::RepeatedKey:
        return {n.line, section + " " + n.name,
                "given again; took the one on line " + std::to_string(n.firstLine)};
    case Kind::NotAKeyLine:
        return {n.line, section,
                inQuotes(n.name) + " is neither a [section] line nor key=value; skipped"};
    // Leaves the switch for the return below, whose empty `where` makes describeMistake print no
    // section or key.
    case Kind::OutsideSection:
        break;
    }
    return {n.line, "", "stands before the first [section]; skipped"};
}

// Built on first use and never changed after, so views into its keys stay valid for as long as the
// program runs. The spelling of names matters for messages alone, as the reader matches without
// regard to case.
const std::vector<SettingRow>& settingsTable()
{
    static const std::vector<SettingRow> table = [] {
        std::vector<SettingRow> rows;
        rows.push_back({"Fonts", "Show", 0, {}, 0, flagField(&TBarSettings::FontsShow)});
        rows.push_back({"Position", "Left", 50, {}, 0, numberField(&TBarSettings::Left)});
        rows.push_back({"Position", "top", 1, {}, 0, numberField(&TBarSettings::Top)});
        rows.push_back({"Position", "Moveable", 0, {}, 0, flagField(&TBarSettings::Moveable)});
        rows.push_back(
            {"Position", "Scale", 1, {}, 0, numberField(&TBarSettings::scale, 0, LargestScale)});
        rows.push_back({"Fonts", "sample", 0, "AaBbEe10CcNn", MaxTextLength,
                        textField([](TBarSettings& s) -> std::string& { return s.FontsSample; })});
        // Run0 to Run9 go to RunFirst[0] to RunFirst[9]; `i` is captured by value because the
        // function runs long after the loop.
        for (std::size_t i = 0; i < 10; ++i) {
            rows.push_back(
                {"RunFirst",
                 "Run" + std::to_string(i),
                 0,
                 {},
                 MaxTextLength,
                 textField([i](TBarSettings& s) -> std::string& { return s.RunFirst[i]; })});
        }
        // Keys count from 1 and the arrays from 0: command16 goes to UserCommand[15].
        for (std::size_t k = 1; k <= 16; ++k) {
            rows.push_back(
                {"Usermenu",
                 "command" + std::to_string(k),
                 0,
                 {},
                 MaxTextLength,
                 textField([k](TBarSettings& s) -> std::string& { return s.UserCommand[k - 1]; })});
            rows.push_back(
                {"Usermenu",
                 "caption" + std::to_string(k),
                 0,
                 {},
                 MaxCaptionLength,
                 textField([k](TBarSettings& s) -> std::string& { return s.UserCaption[k - 1]; })});
        }
        const auto text = [&rows](std::string_view section, const char* key,
                                  std::string_view fallback, std::string TBarSettings::*member) {
            rows.push_back(
                {section, key, 0, fallback, MaxTextLength,
                 textField([member](TBarSettings& s) -> std::string& { return s.*member; })});
        };
        text("CD", "Device", {}, &TBarSettings::cdDevice);
        text("CD", "Audio", "default", &TBarSettings::cdAudio);
        text("Special", "Control", {}, &TBarSettings::controlCommand);
        text("Special", "Calculator", {}, &TBarSettings::calculatorCommand);
        text("Special", "Terminal", {}, &TBarSettings::terminalCommand);
        text("Session", "Logout", {}, &TBarSettings::logoutCommand);
        text("Session", "Restart", {}, &TBarSettings::restartCommand);
        text("Session", "Reboot", {}, &TBarSettings::rebootCommand);
        rows.push_back({"Desktop", "Managed", 0, {}, 0, flagField(&TBarSettings::desktopManaged)});
        rows.push_back({"Run", "History", 1, {}, 0, flagField(&TBarSettings::runHistory)});
        rows.push_back(
            {"Run", "Applications", 1, {}, 0, flagField(&TBarSettings::runApplications)});
        return rows;
    }();
    return table;
}

std::vector<ProfileKey> wantedKeys()
{
    // The keys are views into the static table, so the list may be returned and kept.
    std::vector<ProfileKey> keys;
    for (const auto& row : settingsTable())
        keys.push_back({row.section, row.key});
    return keys;
}

} // namespace

std::filesystem::path besideProgramSettingsFile(const std::filesystem::path& programFile)
{
    const std::string name = programFile.filename().string();
    const auto dot = name.rfind('.');
    // A dot that is not first and has exactly three characters after it is taken as an extension.
    // "loftbar.exe" has 11 characters with the dot at 7, and 11 - 7 = 4, so it becomes
    // "loftbar.ini"; "loftbar" becomes "loftbar.ini" too, and "bar.sh" becomes "bar.sh.ini".
    if (dot != std::string::npos && dot > 0 && name.size() - dot == 4) {
        auto path = programFile;
        return path.replace_filename(name.substr(0, dot + 1) + "ini");
    }
    auto path = programFile;
    return path.replace_filename(name + ".ini");
}

// The file beside the program goes first; if it is missing or refused, the one in the
// configuration folder is next. An empty result means no file, which LoadSettings answers with the
// settings as constructed.
std::filesystem::path SettingsFileName(const SettingsLocation& location,
                                       const SettingsFileCheck& untrusted, const SettingsNote& note)
{
    // Whether `file` may be read; says why not when it may not.
    const auto trusted = [&](const std::filesystem::path& file) {
        // Without a check given, no file is refused.
        const auto whyNot = untrusted ? untrusted(file) : std::nullopt;
        if (whyNot && note)
            note("not reading the settings file " + file.string() + ": " + *whyNot);
        return !whyNot;
    };

    // A relative name would be found in whatever folder the bar was started
    // from, where anyone may have left a file.
    if (location.programFile.is_absolute()) {
        const auto beside = besideProgramSettingsFile(location.programFile);
        std::error_code error;
        if (std::filesystem::is_regular_file(beside, error) && trusted(beside))
            return beside;
    }

    std::filesystem::path configHome = location.xdgConfigHome;
    // The base directory rules ignore a relative value.
    if (configHome.empty() || configHome.is_relative())
        configHome = std::filesystem::path(location.home) / ".config";
    // Still relative when `home` is empty or relative itself, so no fixed place is known.
    if (configHome.is_relative())
        return {};
    auto file = configHome / "loftbar" / "loftbar.ini";
    std::error_code error;
    // A file that does not exist has nothing to check; its path is returned all the same.
    if (std::filesystem::exists(file, error) && !trusted(file))
        return {};
    return file;
}

// `profile` must have been built with wantedKeys(), or the rows would not find their values. A
// null `mistakes` still fills the settings; otherwise its former content is replaced.
void LoadSettings(TBarSettings& settings, const ProfileReader& profile,
                  std::vector<SettingsMistake>* mistakes)
{
    Mistakes found;
    for (const auto& row : settingsTable())
        row.assign(settings, profile, row, found);
    if (!mistakes)
        return;
    for (const auto& notice : profile.notices())
        found.push_back(fromNotice(notice));
    // Stable, so two mistakes about one value keep the order in which its row found them.
    std::stable_sort(found.begin(), found.end(),
                     [](const auto& a, const auto& b) { return a.line < b.line; });
    if (profile.moreNotices())
        found.push_back({0, "", "more lines were skipped than are told here"});
    *mistakes = std::move(found);
}

std::string describeMistake(const std::filesystem::path& file, const SettingsMistake& mistake)
{
    std::string text = file.string();
    if (mistake.line != 0)
        text += ":" + std::to_string(mistake.line);
    text += ": ";
    if (!mistake.where.empty())
        text += mistake.where + ": ";
    return text + mistake.what;
}

TBarSettings LoadSettings(const std::filesystem::path& path, const SettingsNote& note,
                          std::vector<SettingsMistake>* mistakes)
{
    TBarSettings settings;
    std::error_code error;
    // Both early returns leave `mistakes` untouched and do not apply the table's defaults. Asking
    // for a regular file also keeps the start from waiting on a named pipe.
    if (path.empty() || !std::filesystem::is_regular_file(path, error))
        return settings;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return settings;
    // Whatever the file's size (a sparse one of many gigabytes takes no
    // room on disk), the start reads no more than this.
    std::string text(SettingsReadLimit, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    // A file shorter than the limit ends the read early; gcount() tells how many bytes really
    // came.
    text.resize(static_cast<std::size_t>(in.gcount()));
    // A file of exactly the limit is whole, which the peek tells apart from a longer one. For a
    // longer one the text is cut back to just after its last newline: with "a=1", a newline and
    // "b=23" cut out of "b=234", `b` is dropped instead of read as 23. With no newline at all,
    // npos + 1 is 0 and nothing is left.
    if (text.size() == SettingsReadLimit && in.peek() != std::ifstream::traits_type::eof()) {
        // A line cut at the limit could give a key another value.
        text.erase(text.find_last_of('\n') + 1);
        if (note)
            note("the settings file " + path.string() + " is larger than " +
                 std::to_string(SettingsReadLimit / 1024) + " KiB: only its first " +
                 std::to_string(SettingsReadLimit / 1024) + " KiB were read, the rest is ignored");
    }
    const auto keys = wantedKeys();
    LoadSettings(settings, ProfileReader(std::string_view(text), keys), mistakes);
    return settings;
}

// SettingsReadLimit does not apply here: the stream is read to its end, through the reader's
// bounded buffer.
TBarSettings LoadSettings(std::istream& in, std::vector<SettingsMistake>* mistakes)
{
    TBarSettings settings;
    const auto keys = wantedKeys();
    const ProfileReader profile(in, keys);
    LoadSettings(settings, profile, mistakes);
    return settings;
}

} // namespace loftbar
