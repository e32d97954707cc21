#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace loftbar {

struct ProfileKey
{
    std::string_view section;
    std::string_view key;
};

// A line the reader passed over without taking a value from it.
struct ProfileNotice
{
    enum class Kind
    {
        UnknownSection, // `section` is no section asked for; its keys are skipped
        UnknownKey,     // `name` is no key of `section`
        RepeatedKey,    // `name` stood before, on `firstLine`, and that one counts
        NotAKeyLine,    // `name` holds the line: neither [section] nor key=value
        OutsideSection  // a line before the first section
    };
    Kind kind;
    std::size_t line = 0; // counted from 1
    std::string section;  // as written, at most a few dozen characters
    std::string name;
    std::size_t firstLine = 0;
};

// Reads a Windows profile (INI) text once, as a stream, and keeps only the
// values of the keys asked for: memory stays bounded whatever the text's size.
// It owns what it keeps, so copies and moves are whole.
//
// Rules: section and key names match without regard to case; blanks around
// names and values are trimmed; a value in matching double quotes loses
// them; lines starting with ';' are comments; the first of repeated keys
// wins, also across repeated sections; a NUL byte ends a value; lines that
// are neither a section nor a key=value pair are ignored. A text that starts
// with a UTF-16 byte-order mark (little or big endian) is read as UTF-16;
// any other is read as UTF-8 (its own mark skipped), or as Windows-1252 when
// it is not valid UTF-8.
class ProfileReader
{
public:
    ProfileReader(std::string_view text, std::span<const ProfileKey> wanted);
    // Reads `in` to its end, a bounded buffer at a time.
    ProfileReader(std::istream& in, std::span<const ProfileKey> wanted);

    // The key's value, at most 255 characters, or `fallback` when the
    // section or key is missing. A present empty value gives "".
    std::string readText(std::string_view section, std::string_view key,
                         std::string_view fallback) const;
    std::int32_t readInteger(std::string_view section, std::string_view key,
                             std::int32_t fallback) const;
    bool readBool(std::string_view section, std::string_view key, bool fallback) const;

    // The line a wanted key's value was taken from; 0 when the text lacks it.
    std::size_t lineOf(std::string_view section, std::string_view key) const;
    // The first MaxNotices lines passed over, in order; moreNotices() tells
    // whether there were others.
    static constexpr std::size_t MaxNotices = 50;
    const std::vector<ProfileNotice>& notices() const { return m_notices; }
    bool moreNotices() const { return m_moreNotices; }

private:
    class Parser;

    bool m_utf8 = true;
    // Values as they stood in the file (at most what 255 characters take),
    // by section and key; nullopt for a wanted key the file lacks.
    std::unordered_map<std::string, std::optional<std::string>> m_values;
    std::unordered_map<std::string, std::size_t> m_lines;
    std::vector<ProfileNotice> m_notices;
    bool m_moreNotices = false;
};

// The integer rule of profile values: optional leading blanks, an optional
// sign, then decimal digits or '$' and hexadecimal digits (a 32-bit
// two's-complement pattern), and nothing else. A leading "0x" or "0X" counts
// as '$'. Anything else, or a number that does not fit, gives nullopt.
std::optional<std::int32_t> parseProfileInteger(std::string_view text);

} // namespace loftbar
