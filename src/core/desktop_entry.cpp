/*
 * Reads the text of a desktop entry into a DesktopEntry and decides whether the application it
 * describes is to be offered. parseDesktopEntry first gathers the raw values of the [Desktop
 * Entry] group, choosing among translations by the ranks that localeSuffixes gives, and undoes the
 * escapes only when it fills the fields. It rejects malformed text as a whole but lets missing
 * keys through as empty or false; offeredApplication then turns away entries without a name or a
 * command.
 */
#include "core/desktop_entry.h"

#include "core/text.h"

#include <algorithm>
#include <map>

namespace loftbar {

namespace {

// Returns a view into the same text. Counting '\r' as blank lets files with CRLF line ends parse
// like the others.
std::string_view trimmed(std::string_view text)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

// The string escapes \s \n \t \r \\ (and \; inside lists, kept for the list
// split). Any other backslash stays, for Exec's own quoting to read.
std::string unescaped(std::string_view value, bool list)
{
    std::string out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        // A lone backslash at the very end has nothing to escape and is kept.
        if (c != '\\' || i + 1 == value.size()) {
            out += c;
            continue;
        }
        const char next = value[i + 1];
        switch (next) {
        case 's':
            out += ' ';
            break;
        case 'n':
            out += '\n';
            break;
        case 't':
            out += '\t';
            break;
        case 'r':
            out += '\r';
            break;
        case '\\':
            // In a list the pair stays a pair, for listOf to resolve. In `a\\;b` the semicolon
            // separates, giving `a\` and `b`; reduced to one backslash here, it would read as an
            // escaped semicolon.
            out += list ? "\\\\" : "\\";
            break;
        default:
            out += c;
            out += next;
            break;
        }
        ++i;
    }
    return out;
}

// A list value: items separated by ';' (a trailing one ends the last),
// "\;" an escaped semicolon.
std::vector<std::string> listOf(std::string_view value)
{
    const std::string text = unescaped(value, true);
    std::vector<std::string> items;
    std::string item;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && (text[i + 1] == ';' || text[i + 1] == '\\')) {
            item += text[++i];
        } else if (text[i] == ';') {
            items.push_back(std::move(item));
            // A moved-from string has no specified content, so it is cleared before the next item.
            item.clear();
        } else {
            item += text[i];
        }
    }
    if (!item.empty())
        items.push_back(std::move(item));
    // Empty items count for nothing: "a;;b;" gives "a" and "b".
    std::erase_if(items, [](const std::string& entry) { return entry.empty(); });
    return items;
}

bool validKeyName(std::string_view key)
{
    return !key.empty() && std::all_of(key.begin(), key.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
               c == '-';
    });
}

} // namespace

std::vector<std::string> localeSuffixes(std::string_view locale)
{
    std::string_view modifier;
    // The modifier comes off first because it follows the encoding: cutting "de_DE.UTF-8@euro" at
    // the dot would lose it. It keeps its '@', as the country keeps its '_', so the suffixes below
    // are plain joins.
    if (const auto at = locale.find('@'); at != std::string_view::npos) {
        modifier = locale.substr(at);
        locale = locale.substr(0, at);
    }
    if (const auto dot = locale.find('.'); dot != std::string_view::npos)
        locale = locale.substr(0, dot);
    // Without suffixes the parser skips the translated values and uses the plain ones. "C.UTF-8"
    // ends here too, its encoding already gone.
    if (locale.empty() || locale == "C" || locale == "POSIX")
        return {};
    std::string_view language = locale;
    std::string_view country;
    if (const auto underscore = locale.find('_'); underscore != std::string_view::npos) {
        language = locale.substr(0, underscore);
        country = locale.substr(underscore);
    }
    // Most specific first, since the index serves as the rank: "de_DE@euro", "de_DE", "de@euro",
    // "de".
    std::vector<std::string> suffixes;
    const std::string lang(language);
    if (!country.empty() && !modifier.empty())
        suffixes.push_back(lang + std::string(country) + std::string(modifier));
    if (!country.empty())
        suffixes.push_back(lang + std::string(country));
    if (!modifier.empty())
        suffixes.push_back(lang + std::string(modifier));
    suffixes.push_back(lang);
    return suffixes;
}

std::optional<DesktopEntry> parseDesktopEntry(std::string_view text, std::string_view locale)
{
    if (!isValidUtf8(text))
        return std::nullopt;
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    const std::vector<std::string> suffixes = localeSuffixes(locale);

    // Values of the group by key; a localised key keeps the best suffix seen.
    std::map<std::string, std::string, std::less<>> plain;
    struct Localised
    {
        std::size_t rank;
        std::string value;
    };
    std::map<std::string, Localised, std::less<>> localised;

    bool inGroup = false;
    bool groupSeen = false;
    while (!text.empty()) {
        const auto newline = text.find('\n');
        const std::string_view raw = text.substr(0, newline);
        // The last line may lack a newline; then the rest of the text is removed, which ends the
        // loop.
        text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);
        const std::string_view line = trimmed(raw);
        if (line.empty() || line.front() == '#')
            continue;
        if (line.front() == '[') {
            // A lone "[" fails here as well, so the line holds at least two characters when the
            // brackets are cut off.
            if (line.back() != ']')
                return std::nullopt;
            const std::string_view group = line.substr(1, line.size() - 2);
            if (!groupSeen && group != "Desktop Entry")
                return std::nullopt;
            // A second [Desktop Entry] would be a broken file; any other
            // group (actions) ends ours.
            if (groupSeen && group == "Desktop Entry")
                return std::nullopt;
            inGroup = !groupSeen;
            groupSeen = true;
            continue;
        }
        const auto equals = line.find('=');
        // Checked before the group is, so a line without '=' rejects the text even in a later
        // group whose values are ignored.
        if (equals == std::string_view::npos || !groupSeen)
            return std::nullopt;
        if (!inGroup)
            continue;
        std::string_view key = trimmed(line.substr(0, equals));
        const std::string_view value = trimmed(line.substr(equals + 1));
        std::string_view suffix;
        if (const auto open = key.find('['); open != std::string_view::npos) {
            if (key.back() != ']')
                return std::nullopt;
            suffix = key.substr(open + 1, key.size() - open - 2);
            key = key.substr(0, open);
        }
        if (!validKeyName(key))
            return std::nullopt;
        if (suffix.empty()) {
            // Of duplicate keys the first one stands.
            plain.try_emplace(std::string(key), std::string(value));
            continue;
        }
        const auto found = std::find(suffixes.begin(), suffixes.end(), suffix);
        // A translation for another locale is dropped only after its key was checked, so a
        // malformed key rejects the text in any language.
        if (found == suffixes.end())
            continue;
        const auto rank = static_cast<std::size_t>(found - suffixes.begin());
        auto [it, inserted] =
            localised.try_emplace(std::string(key), Localised{rank, std::string(value)});
        // For de_DE, "Name[de]" has rank 1 and gives way to "Name[de_DE]" with rank 0, whichever
        // comes first in the file. At equal rank the earlier value stays.
        if (!inserted && rank < it->second.rank)
            it->second = {rank, std::string(value)};
    }
    if (!groupSeen)
        return std::nullopt;

    // The views point into the two maps, so they hold only while this function runs; the fields
    // below get copies. A key that is absent reads as empty.
    const auto raw = [&](std::string_view key, bool localisable) -> std::string_view {
        if (localisable) {
            if (const auto it = localised.find(key); it != localised.end())
                return it->second.value;
        }
        const auto it = plain.find(key);
        return it == plain.end() ? std::string_view() : std::string_view(it->second);
    };
    const auto string = [&](std::string_view key, bool localisable = false) {
        return unescaped(raw(key, localisable), false);
    };
    // Only the exact text "true" counts; "True" and "1" read as false.
    const auto boolean = [&](std::string_view key) { return raw(key, false) == "true"; };

    DesktopEntry entry;
    entry.type = string("Type");
    entry.name = string("Name", true);
    entry.genericName = string("GenericName", true);
    // Lists take the raw value because listOf undoes the escapes itself; going through `string`
    // would undo them twice.
    entry.keywords = listOf(raw("Keywords", true));
    entry.exec = string("Exec");
    entry.tryExec = string("TryExec");
    entry.icon = string("Icon", true);
    entry.path = string("Path");
    entry.onlyShowIn = listOf(raw("OnlyShowIn", false));
    entry.notShowIn = listOf(raw("NotShowIn", false));
    entry.terminal = boolean("Terminal");
    entry.startupNotify = boolean("StartupNotify");
    entry.hidden = boolean("Hidden");
    entry.noDisplay = boolean("NoDisplay");
    return entry;
}

bool offeredApplication(const DesktopEntry& entry, std::string_view currentDesktops,
                        const std::function<bool(std::string_view)>& programFound)
{
    if (entry.type != "Application" || entry.name.empty() || entry.exec.empty() || entry.hidden ||
        entry.noDisplay)
        return false;
    // "A::B" gives the desktops A and B, and a match on either is enough for `names`.
    std::vector<std::string_view> desktops;
    while (!currentDesktops.empty()) {
        const auto colon = currentDesktops.find(':');
        if (const auto name = currentDesktops.substr(0, colon); !name.empty())
            desktops.push_back(name);
        currentDesktops.remove_prefix(colon == std::string_view::npos ? currentDesktops.size()
                                                                      : colon + 1);
    }
    const auto names = [&](const std::vector<std::string>& list) {
        return std::any_of(desktops.begin(), desktops.end(), [&](std::string_view desktop) {
            return std::find(list.begin(), list.end(), desktop) != list.end();
        });
    };
    // When no current desktop is known, an entry with an OnlyShowIn list is left out, while
    // NotShowIn excludes nothing.
    if (!entry.onlyShowIn.empty() && !names(entry.onlyShowIn))
        return false;
    if (names(entry.notShowIn))
        return false;
    // The program is looked up last, and only for entries that passed every other test and name a
    // TryExec.
    return entry.tryExec.empty() || programFound(entry.tryExec);
}

std::string desktopFileId(std::string_view relativePath)
{
    // Size 8 is ".desktop" alone. A file without a name before its ending gets the empty id, as
    // does any other kind of file.
    if (!relativePath.ends_with(".desktop") || relativePath.size() == 8 ||
        relativePath.ends_with("/.desktop"))
        return {};
    std::string id(relativePath);
    // Folders become part of the id: "office/writer.desktop" gives "office-writer.desktop".
    std::replace(id.begin(), id.end(), '/', '-');
    return id;
}

} // namespace loftbar
