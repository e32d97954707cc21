/*
 * Turns desktop entries into application records and tests typed text against them. Names,
 * keywords and typed text go through the same folding, which drops case and many accents, and the
 * same splitting into words, so the two sides can be compared byte by byte. A record keeps its
 * words sorted and without duplicates, and the matching relies on that order for its binary
 * search. An entry without a usable command gives no record.
 */
#include "core/applications.h"

#include "core/desktop_exec.h"
#include "core/run_line.h"
#include "core/text.h"

#include <algorithm>
#include <array>

namespace loftbar {

namespace {

// Base letters of U+0100 to U+017F; '1' stands for "ij", '2' for "oe".
constexpr std::string_view LatinExtendedA = "aaaaaacccccccc"
                                            "dddd"
                                            "eeeeeeeeee"
                                            "gggggggg"
                                            "hhhh"
                                            "iiiiiiiiii"
                                            "11"
                                            "jj"
                                            "kkk"
                                            "llllllllll"
                                            "nnnnnnnnn"
                                            "oooooo"
                                            "22"
                                            "rrrrrr"
                                            "ssssssss"
                                            "tttttt"
                                            "uuuuuuuuuuuu"
                                            "ww"
                                            "yyy"
                                            "zzzzzz"
                                            "s";
// The tables are indexed by distance from their first character, so one letter too few or too many
// would shift all that follow.
static_assert(LatinExtendedA.size() == 0x80);

// Base letters of U+00C0 to U+00FF, upper and lower case alike; '*' keeps
// the sign (× and ÷), '1' "ae", '2' "th", '3' "ss".
constexpr std::string_view Latin1 = "aaaaaa1ceeeeiiiidnooooo*ouuuuy23"
                                    "aaaaaa1ceeeeiiiidnooooo*ouuuuy2y";
// Two rows of 32, so a capital and its small letter mostly share a column: é, U+00E9, is entry
// 0x29, the tenth of the second row, an "e".
static_assert(Latin1.size() == 0x40);

// Reads the character at `at`, which must be inside the text, and moves `at` past it. Where no
// longer sequence is found, the byte itself is the result and the step is one, so the caller's
// loop always moves on.
char32_t decode(std::string_view text, std::size_t& at)
{
    const auto byte = static_cast<unsigned char>(text[at]);
    const std::size_t length = utf8SequenceLength(text, at);
    if (length <= 1) {
        ++at;
        return byte;
    }
    // The shift leaves the lead byte's payload bits. For é, C3 A9, the length is 2 and the mask
    // 0x1F: C3 gives 3, and 3 shifted by six with 0x29 added gives 0xE9.
    char32_t cp = byte & (0xFF >> (length + 1));
    for (std::size_t i = 1; i < length; ++i)
        cp = (cp << 6) | (static_cast<unsigned char>(text[at + i]) & 0x3F);
    at += length;
    return cp;
}

// Appends the search form of one character, which may be two letters or, for a combining mark,
// nothing. Characters no branch covers are kept as they are.
void appendFolded(std::string& out, char32_t cp)
{
    // The digits mean different things in the two tables, so the character's range decides: "1" is
    // "ij" from U+0100 on and "ae" below it.
    const auto letters = [&](char code) {
        switch (code) {
        case '1':
            return std::string_view(cp >= 0x100 ? "ij" : "ae");
        case '2':
            return std::string_view(cp >= 0x100 ? "oe" : "th");
        case '3':
            return std::string_view("ss");
        default:
            return std::string_view();
        }
    };
    if (cp < 0x80) {
        out += static_cast<char>(cp >= 'A' && cp <= 'Z' ? cp + 32 : cp);
    } else if (cp >= 0xC0 && cp <= 0xFF && Latin1[cp - 0xC0] != '*') {
        const char code = Latin1[cp - 0xC0];
        // Digits come before the letters in ASCII, so this tells a plain base letter from a code
        // for a pair.
        if (code >= 'a')
            out += code;
        else
            out += letters(code);
    } else if (cp >= 0x100 && cp <= 0x17F) {
        const char code = LatinExtendedA[cp - 0x100];
        if (code >= 'a')
            out += code;
        else
            out += letters(code);
    } else if (cp >= 0x300 && cp <= 0x36F) {
        // Combining marks: a decomposed accent.
    } else if (cp >= 0x391 && cp <= 0x3A9) {
        // These capitals also lie in the wider range tested next, which would leave them
        // unchanged, so this test has to come first.
        appendUtf8(out, cp + 0x20);
    } else if (cp >= 0x386 && cp <= 0x3CE) {
        // Greek letters with a tonos or dialytika, and the final sigma.
        static constexpr std::array<std::pair<char32_t, char32_t>, 19> greek{{
            {0x386, 0x3B1}, {0x388, 0x3B5}, {0x389, 0x3B7}, {0x38A, 0x3B9}, {0x38C, 0x3BF},
            {0x38E, 0x3C5}, {0x38F, 0x3C9}, {0x390, 0x3B9}, {0x3AC, 0x3B1}, {0x3AD, 0x3B5},
            {0x3AE, 0x3B7}, {0x3AF, 0x3B9}, {0x3B0, 0x3C5}, {0x3C2, 0x3C3}, {0x3CA, 0x3B9},
            {0x3CB, 0x3C5}, {0x3CC, 0x3BF}, {0x3CD, 0x3C5}, {0x3CE, 0x3C9},
        }};
        const auto it = std::find_if(greek.begin(), greek.end(),
                                     [cp](const auto& pair) { return pair.first == cp; });
        // Letters not in the table, such as a plain small alpha, pass through unchanged.
        appendUtf8(out, it == greek.end() ? cp : it->second);
    } else if (cp >= 0x410 && cp <= 0x42F) {
        appendUtf8(out, cp + 0x20);
    } else if (cp >= 0x400 && cp <= 0x40F) {
        // Ё and the other letters with marks: ё is searched as е.
        appendUtf8(out, cp == 0x401 ? 0x435 : cp + 0x50);
    } else if (cp == 0x451) {
        appendUtf8(out, 0x435);
    } else {
        appendUtf8(out, cp);
    }
}

// Every byte of a multi-byte character counts as part of a word, so a split never falls inside
// one. Punctuation outside ASCII therefore joins words instead of parting them.
bool wordCharacter(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x80 || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
           (c >= '0' && c <= '9');
}

} // namespace

// "Éditeur" becomes "editeur" and "Straße" becomes "strasse".
std::string foldForMatch(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();)
        appendFolded(out, decode(text, at));
    return out;
}

// "image-editor 2" gives "image", "editor" and "2". Text with no word characters gives an empty
// list.
std::vector<std::string> matchWordsOf(std::string_view folded)
{
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < folded.size()) {
        while (i < folded.size() && !wordCharacter(folded[i]))
            ++i;
        const std::size_t start = i;
        while (i < folded.size() && wordCharacter(folded[i]))
            ++i;
        if (i > start)
            words.emplace_back(folded.substr(start, i - start));
    }
    return words;
}

// Gives nothing when the command line cannot be split, or when no program name is left after the
// field codes are expanded.
std::optional<Application> applicationFromEntry(const DesktopEntry& entry, std::string id,
                                                std::string file, std::string_view terminalCommand)
{
    const auto words = splitExec(entry.exec);
    if (!words)
        return std::nullopt;
    Application application;
    application.arguments = expandFieldCodes(*words, {entry.icon, entry.name, file});
    // Tested before the terminal's command is added, so that the entry's own program is judged.
    if (application.arguments.empty() || application.arguments.front().empty())
        return std::nullopt;
    if (entry.terminal)
        application.arguments = inTerminal(terminalCommand, application.arguments);
    // Built after the terminal step, so the line and the arguments describe the same command.
    application.runLine = runLineFor(application.arguments);
    application.id = std::move(id);
    application.file = std::move(file);
    // Shown in one row of the pop-up and in the edit line: control
    // characters (a "\n" escape) are blanks there, and the line's length
    // bounds it.
    const auto shown = [](std::string text) {
        // The cast matters where char is signed: the bytes of a UTF-8 sequence would be negative
        // there, count as below 0x20 and be blanked.
        for (char& c : text) {
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
                c = ' ';
        }
        cutToCharacters(text, RunLineMaxLength);
        return text;
    };
    application.name = shown(entry.name);
    application.genericName = entry.genericName;
    application.keywords = entry.keywords;
    application.icon = entry.icon;
    application.folder = entry.path;
    application.terminal = entry.terminal;
    application.startupNotify = entry.startupNotify;
    // Words come from the entry's full name, not the shortened one, so text cut off for display
    // can still be found.
    for (const std::string* text : {&entry.name, &entry.genericName}) {
        for (auto& word : matchWordsOf(foldForMatch(*text)))
            application.matchWords.push_back(std::move(word));
    }
    for (const auto& keyword : entry.keywords) {
        for (auto& word : matchWordsOf(foldForMatch(keyword)))
            application.matchWords.push_back(std::move(word));
    }
    // applicationMatches needs this order, and unique removes only equal neighbours, so the sort
    // comes first.
    std::sort(application.matchWords.begin(), application.matchWords.end());
    application.matchWords.erase(
        std::unique(application.matchWords.begin(), application.matchWords.end()),
        application.matchWords.end());
    return application;
}

// Each typed word must begin some word of the application, in any order; two typed words may meet
// the same one. `typedWords` must already be folded as the stored words are.
bool applicationMatches(const Application& application, const std::vector<std::string>& typedWords)
{
    // all_of is true for an empty list, so without this a blank line would match every
    // application.
    if (typedWords.empty())
        return false;
    return std::all_of(typedWords.begin(), typedWords.end(), [&](const std::string& typed) {
        // The words are sorted: the first not below `typed` is the only
        // candidate that can begin with it.
        const auto it =
            std::lower_bound(application.matchWords.begin(), application.matchWords.end(), typed);
        // With "editor", "image" and "text" stored, "im" lands on "image" and matches, while "ix"
        // lands on "text" and does not.
        return it != application.matchWords.end() && it->starts_with(typed);
    });
}

// Folds and splits on each call; to test many applications against one text, split it once and use
// the other overload.
bool applicationMatches(const Application& application, std::string_view typed)
{
    return applicationMatches(application, matchWordsOf(foldForMatch(typed)));
}

} // namespace loftbar
