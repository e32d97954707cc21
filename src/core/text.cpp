/*
 * Checks, encodes, cuts and counts UTF-8 text by code point. utf8SequenceLength is the one strict
 * decoder: isValidUtf8 and firstCharacters step through text by its result, the first stopping at
 * a 0, the second moving on one byte. The Windows-1252 conversion instead maps each byte to a code
 * point and lets appendUtf8 encode what is not ASCII.
 */
#include "core/text.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace loftbar {

namespace {

bool isContinuation(unsigned char c)
{
    return (c & 0xC0) == 0x80;
}

// Code points of bytes 0x80 to 0x9F; the rest of Windows-1252 equals Latin-1.
constexpr std::array<char32_t, 32> windows1252High = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};

} // namespace

// The range of `cp` is not checked, so callers must pass a real code point. 0x20AC takes the
// three-byte branch and becomes E2 82 AC.
void appendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// `at` must be below bytes.size(), as the first byte is read unchecked.
std::size_t utf8SequenceLength(std::string_view bytes, std::size_t at)
{
    const auto c = static_cast<unsigned char>(bytes[at]);
    if (c < 0x80)
        return 1;
    std::size_t length = 0;
    char32_t cp = 0;
    // The smallest code point that needs this length. It rejects overlong forms: C0 80 decodes to
    // 0, below 0x80, so the result is 0.
    char32_t minimum = 0;
    if ((c & 0xE0) == 0xC0) {
        length = 2;
        cp = c & 0x1F;
        minimum = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
        length = 3;
        cp = c & 0x0F;
        minimum = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
        length = 4;
        cp = c & 0x07;
        minimum = 0x10000;
    } else {
        return 0;
    }
    // Subtracting cannot wrap while `at` is inside the text, and it keeps the loop below from
    // reading past the end.
    if (bytes.size() - at < length)
        return 0;
    for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(bytes[at + k]);
        if (!isContinuation(next))
            return 0;
        cp = (cp << 6) | (next & 0x3F);
    }
    // UTF-16 surrogates and values above 0x10FFFF fit the bit pattern but are not valid UTF-8.
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return length;
}

bool isValidUtf8(std::string_view bytes)
{
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t length = utf8SequenceLength(bytes, i);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

std::string windows1252ToUtf8(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x80)
            out += ch;
        else if (c < 0xA0)
            appendUtf8(out, windows1252High[c - 0x80]);
        else
            appendUtf8(out, c);
    }
    return out;
}

std::string_view firstCharacters(std::string_view text, std::size_t maxCharacters)
{
    std::size_t end = 0;
    for (std::size_t count = 0; count < maxCharacters && end < text.size(); ++count) {
        // A byte that starts no valid sequence is a character of its own.
        end += std::max<std::size_t>(utf8SequenceLength(text, end), 1);
    }
    // `end` cannot pass the text's size, since a nonzero sequence length has been checked to fit.
    return text.substr(0, end);
}

// Counts the bytes that start a character. In invalid text a stray continuation byte adds nothing
// here, though firstCharacters counts it as one.
std::size_t characterCount(std::string_view text)
{
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return !isContinuation(static_cast<unsigned char>(c));
    }));
}

void cutToCharacters(std::string& text, std::size_t maxCharacters)
{
    // The view points into `text`, so only its size is taken before the resize, which can shrink
    // the text but not grow it.
    text.resize(firstCharacters(text, maxCharacters).size());
}

} // namespace loftbar
