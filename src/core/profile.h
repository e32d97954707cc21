#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

namespace loftbar {

struct ProfileKey
{
    std::string_view section;
    std::string_view key;
};

// Reads a Windows profile (INI) text once and keeps the values of the keys
// asked for, so memory stays within the text's own size whatever it holds.
//
// Rules: section and key names match without regard to case; blanks around
// names and values are trimmed; a value in matching double quotes loses
// them; lines starting with ';' are comments; the first of repeated keys
// wins, also across repeated sections; a NUL byte ends a value; lines that
// are neither a section nor a key=value pair are ignored. The text is read
// as UTF-8, or as Windows-1252 when it is not valid UTF-8.
class ProfileReader
{
public:
    ProfileReader(std::string text, std::span<const ProfileKey> wanted);

    // The key's value, at most 255 characters, or `fallback` when the
    // section or key is missing. A present empty value gives "".
    std::string readText(std::string_view section, std::string_view key,
                         std::string_view fallback) const;
    std::int32_t readInteger(std::string_view section, std::string_view key,
                             std::int32_t fallback) const;
    bool readBool(std::string_view section, std::string_view key, bool fallback) const;

private:
    std::optional<std::string_view> rawValue(std::string_view section, std::string_view key) const;

    std::string m_text;
    bool m_utf8 = true;
    std::unordered_map<std::string, std::optional<std::string_view>> m_values;
};

// The integer rule of profile values: optional leading blanks, an optional
// sign, then decimal digits or '$' and hexadecimal digits (a 32-bit
// two's-complement pattern), and nothing else. A leading "0x" or "0X" counts
// as '$'. Anything else, or a number that does not fit, gives nullopt.
std::optional<std::int32_t> parseProfileInteger(std::string_view text);

} // namespace loftbar
