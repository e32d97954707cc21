/*
 * Splits a command text in one pass. Each turn of the outer loop skips blanks and gathers one
 * word, with the quoted flag letting blanks into it. A quote left open runs to the end of the
 * text, and an empty pair of quotes gives an empty word.
 */
#include "core/command_words.h"

namespace loftbar {

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

} // namespace

std::vector<std::string> splitCommandWords(std::string_view text)
{
    std::vector<std::string> words;
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (true) {
        while (i < n && isBlank(text[i]))
            ++i;
        if (i >= n)
            break;

        std::string word;
        bool quoted = false;
        while (i < n && (quoted || !isBlank(text[i]))) {
            const char c = text[i];
            if (c == '\\') {
                std::size_t slashes = 0;
                while (i < n && text[i] == '\\') {
                    ++slashes;
                    ++i;
                }
                // Backslashes are literal unless a quote follows them.
                if (i < n && text[i] == '"') {
                    // Each pair before a quote gives one backslash. Three give one and a literal
                    // quote; two give one and leave the quote to open or close a group on the next
                    // turn.
                    word.append(slashes / 2, '\\');
                    if (slashes % 2 == 1) {
                        word += '"';
                        ++i;
                    }
                } else {
                    word.append(slashes, '\\');
                }
            } else if (c == '"') {
                if (quoted && i + 1 < n && text[i + 1] == '"') {
                    word += '"';
                    i += 2;
                } else {
                    quoted = !quoted;
                    ++i;
                }
            } else {
                word += c;
                ++i;
            }
        }
        words.push_back(std::move(word));
    }
    return words;
}

} // namespace loftbar
