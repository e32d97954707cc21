#include "core/profile.h"

#include "core/text.h"

#include <algorithm>

namespace loftbar {

namespace {

constexpr std::string_view blanks = " \t\r\v\f";

std::string_view trimmed(std::string_view s)
{
    const auto first = s.find_first_not_of(blanks);
    if (first == std::string_view::npos)
        return {};
    const auto last = s.find_last_not_of(blanks);
    return s.substr(first, last - first + 1);
}

char lowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// One map key for a section and key pair; NUL cannot occur in either name.
std::string lookupKey(std::string_view section, std::string_view key)
{
    std::string out;
    out.reserve(section.size() + key.size() + 1);
    for (char c : section)
        out += lowerAscii(c);
    out += '\0';
    for (char c : key)
        out += lowerAscii(c);
    return out;
}

std::string_view valueOf(std::string_view raw)
{
    raw = raw.substr(0, raw.find('\0'));
    raw = trimmed(raw);
    if (raw.size() >= 2 && raw.front() == '"' && raw.back() == '"')
        raw = raw.substr(1, raw.size() - 2);
    return raw;
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

ProfileReader::ProfileReader(std::string text, std::span<const ProfileKey> wanted)
    : m_text(std::move(text))
{
    std::size_t longestName = 0;
    for (const auto& w : wanted) {
        m_values.emplace(lookupKey(w.section, w.key), std::nullopt);
        longestName = std::max({longestName, w.section.size(), w.key.size()});
    }

    std::string_view all = m_text;
    if (all.starts_with("\xEF\xBB\xBF"))
        all.remove_prefix(3);
    m_utf8 = isValidUtf8(all);

    std::string_view section;
    bool sectionWanted = false;
    std::size_t pos = 0;
    while (pos < all.size()) {
        auto end = all.find('\n', pos);
        if (end == std::string_view::npos)
            end = all.size();
        const std::string_view line = trimmed(all.substr(pos, end - pos));
        pos = end + 1;

        if (line.empty() || line.front() == ';')
            continue;
        if (line.front() == '[') {
            const auto close = line.find(']');
            if (close == std::string_view::npos)
                continue;
            section = trimmed(line.substr(1, close - 1));
            // Names longer than any wanted one cannot match; this also keeps
            // huge garbage lines from being copied for a lookup.
            sectionWanted = section.size() <= longestName;
            continue;
        }
        if (!sectionWanted)
            continue;
        const auto equals = line.find('=');
        if (equals == std::string_view::npos)
            continue;
        const std::string_view key = trimmed(line.substr(0, equals));
        if (key.empty() || key.size() > longestName)
            continue;
        const auto found = m_values.find(lookupKey(section, key));
        if (found != m_values.end() && !found->second)
            found->second = valueOf(line.substr(equals + 1));
    }
}

std::optional<std::string_view> ProfileReader::rawValue(std::string_view section,
                                                        std::string_view key) const
{
    const auto found = m_values.find(lookupKey(section, key));
    if (found == m_values.end())
        return std::nullopt;
    return found->second;
}

std::string ProfileReader::readText(std::string_view section, std::string_view key,
                                    std::string_view fallback) const
{
    const auto raw = rawValue(section, key);
    if (!raw)
        return std::string(fallback);
    std::string value;
    if (m_utf8) {
        value = firstCharacters(*raw, MaxTextLength);
    } else {
        // Windows-1252 has one byte a character.
        value = windows1252ToUtf8(raw->substr(0, MaxTextLength));
    }
    return value;
}

std::int32_t ProfileReader::readInteger(std::string_view section, std::string_view key,
                                        std::int32_t fallback) const
{
    return parseProfileInteger(readText(section, key, {})).value_or(fallback);
}

bool ProfileReader::readBool(std::string_view section, std::string_view key, bool fallback) const
{
    return readInteger(section, key, fallback ? 1 : 0) != 0;
}

std::optional<std::int32_t> parseProfileInteger(std::string_view text)
{
    std::string marked;
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        marked = "$";
        marked += text.substr(2);
        text = marked;
    }

    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }

    if (i < text.size() && text[i] == '$') {
        ++i;
        if (i == text.size())
            return std::nullopt;
        std::uint64_t pattern = 0;
        for (; i < text.size(); ++i) {
            const int digit = hexDigit(text[i]);
            if (digit < 0)
                return std::nullopt;
            pattern = pattern * 16 + static_cast<std::uint64_t>(digit);
            if (pattern > 0xFFFFFFFFu)
                return std::nullopt;
        }
        auto bits = static_cast<std::uint32_t>(pattern);
        if (negative)
            bits = ~bits + 1u;
        return static_cast<std::int32_t>(bits);
    }

    if (i == text.size())
        return std::nullopt;
    std::int64_t magnitude = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c < '0' || c > '9')
            return std::nullopt;
        magnitude = magnitude * 10 + (c - '0');
        if (magnitude > 2147483648LL)
            return std::nullopt;
    }
    const std::int64_t value = negative ? -magnitude : magnitude;
    if (value > 2147483647LL)
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}

} // namespace loftbar
