/*
 * Turns a desktop entry's command text into the words to start, and such words back into one line
 * of text. splitExec does the splitting; expandFieldCodes works on words already split, so a name
 * or path with blanks that it puts in stays inside its word. inTerminal puts a terminal's own
 * words in front of a list, and runLineFor keeps the line it writes only when splitting it again
 * gives the same list. The functions share no state.
 */
#include "core/desktop_exec.h"

#include "core/command_words.h"
#include "core/run_line.h"
#include "core/text.h"

#include <algorithm>

namespace loftbar {

std::optional<std::vector<std::string>> splitExec(std::string_view exec)
{
    std::vector<std::string> words;
    std::string word;
    // Not the same as `word` being non-empty: a pair of quotes with nothing in it is a word too,
    // so a "" b gives three words, the middle one empty.
    bool inWord = false;
    for (std::size_t i = 0; i < exec.size(); ++i) {
        const char c = exec[i];
        if (c == ' ' || c == '\t' || c == '\n') {
            if (inWord)
                words.push_back(std::move(word));
            word.clear();
            inWord = false;
            continue;
        }
        inWord = true;
        if (c == '"') {
            for (++i;; ++i) {
                if (i >= exec.size())
                    return std::nullopt;
                const char q = exec[i];
                if (q == '"')
                    break;
                if (q == '\\' && i + 1 < exec.size()) {
                    const char next = exec[i + 1];
                    if (next == '"' || next == '`' || next == '$' || next == '\\') {
                        word += next;
                        ++i;
                        continue;
                    }
                }
                word += q;
            }
        } else if (c == '\'') {
            const auto close = exec.find('\'', i + 1);
            if (close == std::string_view::npos)
                return std::nullopt;
            // Nothing is an escape in here, and the word goes on after the closing quote: a'b c'd
            // gives the one word "ab cd".
            word += exec.substr(i + 1, close - i - 1);
            i = close;
        } else if (c == '\\' && i + 1 < exec.size()) {
            word += exec[++i];
        } else {
            word += c;
        }
    }
    if (inWord)
        words.push_back(std::move(word));
    if (words.empty())
        return std::nullopt;
    return words;
}

std::vector<std::string> expandFieldCodes(const std::vector<std::string>& words,
                                          const FieldCodeValues& values)
{
    // What a code puts in is not read again, so a name like "50%c" goes in as it stands.
    std::vector<std::string> out;
    for (const auto& word : words) {
        if (word == "%i") {
            if (!values.icon.empty()) {
                out.emplace_back("--icon");
                out.push_back(values.icon);
            }
            continue;
        }
        std::string expanded;
        // Decides whether the word goes: "%f" and "%f%u" do, "--file=%f" stays as "--file=". An
        // argument that was empty from the start is kept, and so is "%c" with an empty name.
        bool onlyFileCodes = !word.empty();
        for (std::size_t i = 0; i < word.size(); ++i) {
            if (word[i] != '%' || i + 1 == word.size()) {
                expanded += word[i];
                onlyFileCodes = false;
                continue;
            }
            const char code = word[++i];
            switch (code) {
            case '%':
                expanded += '%';
                onlyFileCodes = false;
                break;
            case 'c':
                expanded += values.name;
                onlyFileCodes = false;
                break;
            case 'k':
                expanded += values.file;
                onlyFileCodes = false;
                break;
            case 'i':
                // Inside a longer word the icon can only be its name.
                expanded += values.icon;
                onlyFileCodes = false;
                break;
            default:
                // Files and URLs (none here), the deprecated codes and
                // unknown ones.
                break;
            }
        }
        if (!onlyFileCodes)
            out.push_back(std::move(expanded));
    }
    return out;
}

std::vector<std::string> inTerminal(std::string_view terminalCommand,
                                    const std::vector<std::string>& arguments)
{
    std::vector<std::string> words = splitCommandWords(terminalCommand);
    if (words.empty())
        return arguments;
    // Only the part after the last slash is compared; `words` keeps the full path.
    // "/usr/bin/gnome-terminal" is therefore given "--" too.
    std::string program = words.front();
    if (const auto slash = program.rfind('/'); slash != std::string::npos)
        program.erase(0, slash + 1);
    if (program == "gnome-terminal")
        words.emplace_back("--");
    else if (program == "xfce4-terminal")
        words.emplace_back("-x");
    else
        words.emplace_back("-e");
    words.insert(words.end(), arguments.begin(), arguments.end());
    return words;
}

namespace {

// A parameter word as splitCommandWords reads it back.
std::string quotedWord(const std::string& word)
{
    if (!word.empty() && word.find_first_of(" \t\"") == std::string::npos)
        return word;
    std::string out = "\"";
    // Backslashes are held back until the next character shows what they stand before. Ahead of a
    // quote they are doubled and one more escapes the quote, so one backslash and a quote become
    // three and a quote; ahead of anything else they stay as they are.
    std::size_t slashes = 0;
    for (const char c : word) {
        if (c == '\\') {
            ++slashes;
            continue;
        }
        if (c == '"') {
            out.append(slashes * 2 + 1, '\\');
            out += '"';
        } else {
            out.append(slashes, '\\');
            out += c;
        }
        slashes = 0;
    }
    // The closing quote comes next, so backslashes at the word's end are doubled, or the last
    // would escape it.
    out.append(slashes * 2, '\\');
    out += '"';
    return out;
}

} // namespace

std::string runLineFor(const std::vector<std::string>& arguments)
{
    // The line takes a leading "~" for the home folder, and holds no
    // control characters.
    if (arguments.empty() || arguments.front().empty() || arguments.front().starts_with('~'))
        return {};
    for (const auto& argument : arguments) {
        // Without the cast, bytes of UTF-8 letters would be negative where char is signed, and
        // count as control characters.
        if (std::any_of(argument.begin(), argument.end(),
                        [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }))
            return {};
    }
    std::string line = arguments.front();
    if (line.find(' ') != std::string::npos)
        line = '"' + line + '"';
    std::string params;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        if (i > 1)
            params += ' ';
        params += quotedWord(arguments[i]);
    }
    if (!params.empty())
        line += ' ' + params;
    // Whatever the quoting could not keep apart is found by reading it back.
    const CommandSplit split = splitRunLine(line);
    std::vector<std::string> back{split.program};
    for (auto& word : splitCommandWords(split.params))
        back.push_back(std::move(word));
    // The whole lists are compared, so a lost empty word or a shifted word boundary refuses the
    // line just as a changed letter does.
    if (back != arguments || characterCount(line) > RunLineMaxLength)
        return {};
    return line;
}

} // namespace loftbar
