#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace loftbar {

// Texts are UTF-8 in memory. Limits count characters (code points), so a cut
// never splits a character in half.

bool isValidUtf8(std::string_view bytes);

// The length of the valid UTF-8 sequence that starts at `at` (1 to 4), or 0
// when the byte there starts none.
std::size_t utf8SequenceLength(std::string_view bytes, std::size_t at);

// Appends the UTF-8 bytes of the code point `cp`.
void appendUtf8(std::string& out, char32_t cp);

// Decodes Windows-1252 bytes; the five unassigned bytes become U+FFFD.
std::string windows1252ToUtf8(std::string_view bytes);

// The number of characters (code points) of a valid UTF-8 text.
std::size_t characterCount(std::string_view text);

// The first `maxCharacters` characters of a UTF-8 text. A byte that is not
// part of a valid sequence counts as one character.
std::string_view firstCharacters(std::string_view text, std::size_t maxCharacters);

// Cuts `text` to at most `maxCharacters` characters, in place.
void cutToCharacters(std::string& text, std::size_t maxCharacters);

// Limits of the old fixed text buffers, kept as character counts.
inline constexpr std::size_t MaxTextLength = 255;
inline constexpr std::size_t MaxCaptionLength = 32;

} // namespace loftbar
