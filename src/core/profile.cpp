/*
 * Reads wanted keys out of an INI-style text in one pass, then answers typed lookups from what was
 * kept. The parser settles the encoding from the first bytes, turns UTF-16 into UTF-8, and runs a
 * state machine one character at a time, so input may be cut into pieces anywhere. Its state
 * carries over between pieces, and a final finish() call must close the last line. Values are
 * stored as raw bytes, because whether they are UTF-8 or Windows-1252 is known only at the end;
 * the lookups convert them.
 */
#include "core/profile.h"

#include "core/text.h"

#include <algorithm>
#include <istream>
#include <utility>
#include <vector>

namespace loftbar {

namespace {

// The carriage return counts as a blank, so the one in a CR LF line end is trimmed away with the
// other trailing blanks.
constexpr std::string_view blanks = " \t\r\v\f";

bool isBlank(char c)
{
    return blanks.find(c) != std::string_view::npos;
}

// Only A to Z are folded; bytes of accented letters must match exactly.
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
    // Without the separator, section "ab" with key "c" would share an entry with section "a" and
    // key "bc". An empty key gives the form under which a section alone is looked up.
    out += '\0';
    for (char c : key)
        out += lowerAscii(c);
    return out;
}

// Collects a text without its leading and trailing blanks, keeping at most
// `limit` bytes of it; longer() tells whether more was there.
class TrimmedText
{
public:
    void start(std::size_t limit)
    {
        m_text.clear();
        m_limit = limit;
        m_length = 0;
        m_pendingBlanks = 0;
        m_first = m_last = 0;
    }
    void add(char c)
    {
        // Blanks are counted but not yet stored, since only a later character shows whether they
        // are inside the text or trailing. Leading ones are not even counted.
        if (isBlank(c)) {
            if (m_length > 0)
                ++m_pendingBlanks;
            return;
        }
        if (m_pendingBlanks > 0) {
            // Inner blanks of any kind come out as spaces. The length counts them even where they
            // no longer fit: with a limit of 3, "ab  cd" keeps "ab " but has length 6, so longer()
            // is true.
            m_text.append(std::min(m_pendingBlanks, room()), ' ');
            m_length += m_pendingBlanks;
            m_pendingBlanks = 0;
        }
        if (room() > 0)
            m_text += c;
        if (m_length == 0)
            m_first = c;
        m_last = c;
        ++m_length;
    }
    bool longer() const { return m_length > m_text.size(); }
    const std::string& text() const { return m_text; }

    // The value rule: matching double quotes around it come off.
    std::string unquoted() &&
    {
        // The first and last characters are tracked apart from the kept text, so quotes are
        // recognised even when the closing one was cut off. In that case only the opening quote is
        // erased, as the last kept byte belongs to the value. A lone quote stays.
        if (m_length >= 2 && m_first == '"' && m_last == '"') {
            const bool whole = !longer();
            m_text.erase(0, 1);
            if (whole)
                m_text.pop_back();
        }
        return std::move(m_text);
    }

private:
    // Cannot wrap below zero, because add() appends no more than this.
    std::size_t room() const { return m_limit - m_text.size(); }

    std::string m_text;
    std::size_t m_limit = 0;
    std::size_t m_length = 0; // of the trimmed text so far, kept or not
    std::size_t m_pendingBlanks = 0;
    char m_first = 0;
    char m_last = 0;
};

// Follows UTF-8 validity across buffers.
class Utf8Check
{
public:
    // A lead byte sets how many bytes must follow; the gathered sequence is judged once it is
    // complete. An "é" split as C3 at the end of one buffer and A9 at the start of the next thus
    // still passes.
    void add(std::string_view bytes)
    {
        for (const char ch : bytes) {
            const auto c = static_cast<unsigned char>(ch);
            if (m_need == 0) {
                if (c < 0x80)
                    continue;
                m_sequence.assign(1, ch);
                if ((c & 0xE0) == 0xC0)
                    m_need = 1;
                else if ((c & 0xF0) == 0xE0)
                    m_need = 2;
                else if ((c & 0xF8) == 0xF0)
                    m_need = 3;
                else
                    m_valid = false;
                continue;
            }
            m_sequence += ch;
            if (--m_need == 0 && utf8SequenceLength(m_sequence, 0) != m_sequence.size())
                m_valid = false;
        }
    }
    // A sequence still waiting for bytes at the end makes the text invalid.
    bool valid() const { return m_valid && m_need == 0; }

private:
    bool m_valid = true;
    int m_need = 0;
    std::string m_sequence;
};

} // namespace

// The line rules, fed the text as UTF-8 (or Windows-1252) bytes in pieces.
class ProfileReader::Parser
{
public:
    Parser(ProfileReader& reader, std::span<const ProfileKey> wanted) : m_reader(reader)
    {
        // Each wanted key gets an empty entry up front. Keys found in the text are only looked up,
        // so an entry's presence means "wanted" and its having a value means "already read".
        for (const auto& w : wanted) {
            m_reader.m_values.emplace(lookupKey(w.section, w.key), std::nullopt);
            m_knownSections.insert(lookupKey(w.section, {}));
            m_longestName = std::max({m_longestName, w.section.size(), w.key.size()});
        }
        // Names are kept this far for matching, and for telling of a mistake.
        m_nameLimit = std::max(m_longestName, std::size_t{48});
    }

    // Raw bytes of the file, as they come.
    void addBytes(std::string_view bytes)
    {
        if (m_encoding == Encoding::Unknown) {
            // The byte-order mark decides, which takes up to three bytes.
            const std::size_t take = std::min(bytes.size(), 3 - m_head.size());
            m_head.append(bytes.substr(0, take));
            bytes.remove_prefix(take);
            if (m_head.size() < 3)
                return;
            // The held-back bytes must go first to keep the text in order. After a UTF-16 mark the
            // third byte is half a unit, which addDecoded holds until its partner comes.
            addDecoded(headWithoutMark());
        }
        addDecoded(bytes);
    }

    void finish()
    {
        // A text shorter than three bytes never settled its encoding in addBytes.
        if (m_encoding == Encoding::Unknown)
            addDecoded(headWithoutMark());
        if (m_encoding == Encoding::Bytes) {
            m_reader.m_utf8 = m_check.valid();
        } else {
            // A text that ends inside a character ends with a replacement.
            if (m_haveByte || m_highSurrogate)
                appendUtf8(m_decoded, U'\uFFFD');
            addText(m_decoded);
            m_decoded.clear();
            m_reader.m_utf8 = true;
        }
        // Closes a last line that has no newline. It must follow the flush above, which may add to
        // that line, and come before the conversion below, as it may add a notice.
        endLine();
        if (!m_reader.m_utf8) {
            for (auto& notice : m_reader.m_notices) {
                notice.section = windows1252ToUtf8(notice.section);
                notice.name = windows1252ToUtf8(notice.name);
            }
        }
    }

private:
    enum class Encoding
    {
        Unknown,
        Bytes,
        Utf16Le,
        Utf16Be
    };
    enum class State
    {
        LineStart,
        Section,
        Key,
        Value,
        Skip
    };

    // Settles the encoding from the first bytes; what follows the mark.
    std::string_view headWithoutMark()
    {
        std::string_view head = m_head;
        if (head.starts_with("\xFF\xFE")) {
            m_encoding = Encoding::Utf16Le;
            head.remove_prefix(2);
        } else if (head.starts_with("\xFE\xFF")) {
            m_encoding = Encoding::Utf16Be;
            head.remove_prefix(2);
        } else {
            m_encoding = Encoding::Bytes;
            if (head.starts_with("\xEF\xBB\xBF"))
                head.remove_prefix(3);
        }
        return head;
    }

    void addDecoded(std::string_view bytes)
    {
        if (m_encoding == Encoding::Bytes) {
            m_check.add(bytes);
            addText(bytes);
            return;
        }
        for (const char ch : bytes) {
            if (!m_haveByte) {
                m_byte = static_cast<unsigned char>(ch);
                m_haveByte = true;
                continue;
            }
            m_haveByte = false;
            const auto other = static_cast<unsigned char>(ch);
            // After the mark FF FE, the bytes 41 00 make 0x0041, "A"; after FE FF the same letter
            // comes as 00 41.
            const char16_t unit = m_encoding == Encoding::Utf16Le
                                      ? static_cast<char16_t>(m_byte | (other << 8))
                                      : static_cast<char16_t>((m_byte << 8) | other);
            addUnit(unit);
        }
        // Bounded: at most one buffer's worth is decoded at a time.
        addText(m_decoded);
        m_decoded.clear();
    }

    void addUnit(char16_t unit)
    {
        // A high surrogate waits here for its partner: D83D then DE00 gives 0x10000 + 0xF400 +
        // 0x200 = 0x1F600. If something else follows, the high one becomes a replacement character
        // and the new unit is handled on its own below.
        if (m_highSurrogate) {
            const char16_t high = std::exchange(m_highSurrogate, 0);
            if (unit >= 0xDC00 && unit <= 0xDFFF) {
                appendUtf8(m_decoded,
                           0x10000 + ((char32_t(high) - 0xD800) << 10) + (char32_t(unit) - 0xDC00));
                return;
            }
            appendUtf8(m_decoded, U'\uFFFD');
        }
        if (unit >= 0xD800 && unit <= 0xDBFF)
            m_highSurrogate = unit;
        else if (unit >= 0xDC00 && unit <= 0xDFFF)
            appendUtf8(m_decoded, U'\uFFFD');
        else
            appendUtf8(m_decoded, unit);
    }

    void addText(std::string_view text)
    {
        std::size_t i = 0;
        while (i < text.size()) {
            // Jumps straight to the newline, which is then read as usual so that endLine runs.
            // With no newline in this piece the state stays Skip for the next one.
            if (m_state == State::Skip) {
                const auto newline = text.find('\n', i);
                if (newline == std::string_view::npos)
                    return;
                i = newline;
            }
            const char c = text[i++];
            if (c == '\n')
                endLine();
            else
                addCharacter(c);
        }
    }

    void addCharacter(char c)
    {
        switch (m_state) {
        case State::LineStart:
            if (isBlank(c))
                return;
            // A comment, or a line with an empty key.
            if (c == ';' || c == '=') {
                m_state = State::Skip;
            } else if (c == '[') {
                m_name.start(m_nameLimit);
                m_state = State::Section;
            } else if (!m_sectionWanted) {
                // Reported only before the first section header. Lines under an unwanted section
                // stay silent, since its header was already reported.
                if (!m_anySection)
                    notice({ProfileNotice::Kind::OutsideSection, m_line, {}, {}});
                m_state = State::Skip;
            } else {
                m_name.start(m_nameLimit);
                // This character already belongs to the key, so it is added before the state
                // changes.
                m_name.add(c);
                m_state = State::Key;
            }
            return;
        case State::Section:
            if (c != ']') {
                m_name.add(c);
                return;
            }
            // Names longer than any wanted one cannot match.
            m_section = m_name.text();
            m_sectionWanted =
                !m_name.longer() && m_knownSections.contains(lookupKey(m_section, {}));
            m_anySection = true;
            if (!m_sectionWanted)
                notice({ProfileNotice::Kind::UnknownSection, m_line, m_section, {}});
            // Anything after the closing bracket on this line is ignored.
            m_state = State::Skip;
            return;
        case State::Key:
            if (c != '=') {
                m_name.add(c);
                return;
            }
            // The rest of the line is skipped unless the key proves to be wanted and new, which
            // sets Value below.
            m_state = State::Skip;
            if (!m_name.text().empty()) {
                std::string lookup = lookupKey(m_section, m_name.text());
                const auto found =
                    m_name.longer() ? m_reader.m_values.end() : m_reader.m_values.find(lookup);
                if (found == m_reader.m_values.end()) {
                    notice({ProfileNotice::Kind::UnknownKey, m_line, m_section, m_name.text()});
                } else if (found->second) {
                    notice({ProfileNotice::Kind::RepeatedKey, m_line, m_section, m_name.text(),
                            m_reader.m_lines[lookup]});
                } else {
                    // The pointer stays good until the line ends, because no entries are added to
                    // the map while parsing.
                    m_target = &found->second;
                    m_targetKey = std::move(lookup);
                    m_value.start(valueLimit);
                    m_valueEnded = false;
                    m_state = State::Value;
                }
            }
            return;
        case State::Value:
            // A NUL ends the value. The flag keeps what follows on the line from being joined to
            // it.
            if (c == '\0')
                m_valueEnded = true;
            if (!m_valueEnded)
                m_value.add(c);
            return;
        case State::Skip:
            return;
        }
    }

    void endLine()
    {
        // The state tells what the line was when it ended. A value is stored even when empty, so
        // "Left=" counts as read and a later "Left=5" as repeated.
        if (m_state == State::Value) {
            *m_target = std::move(m_value).unquoted();
            m_reader.m_lines[m_targetKey] = m_line;
        } else if (m_state == State::Key) {
            notice({ProfileNotice::Kind::NotAKeyLine, m_line, m_section, m_name.text()});
        } else if (m_state == State::Section) {
            // An unclosed header leaves m_section as it was, so the lines after it still belong to
            // the section before.
            notice({ProfileNotice::Kind::NotAKeyLine, m_line, m_section, "[" + m_name.text()});
        }
        m_state = State::LineStart;
        ++m_line;
    }

    void notice(ProfileNotice&& seen)
    {
        // Bounds the memory a text full of mistakes can take; the flag records that some were
        // dropped.
        if (m_reader.m_notices.size() < MaxNotices)
            m_reader.m_notices.push_back(std::move(seen));
        else
            m_reader.m_moreNotices = true;
    }

    // Enough for 255 characters of four bytes each, and an opening quote.
    static constexpr std::size_t valueLimit = 4 * MaxTextLength + 1;

    ProfileReader& m_reader;
    std::size_t m_longestName = 0;
    std::size_t m_nameLimit = 0;
    std::unordered_set<std::string> m_knownSections;

    Encoding m_encoding = Encoding::Unknown;
    std::string m_head;
    Utf8Check m_check;
    bool m_haveByte = false;
    unsigned char m_byte = 0;
    char16_t m_highSurrogate = 0;
    std::string m_decoded;

    State m_state = State::LineStart;
    // Counted from 1, which leaves 0 free for lineOf to mean "not found".
    std::size_t m_line = 1;
    std::string m_section;
    bool m_sectionWanted = false;
    bool m_anySection = false;
    std::string m_targetKey;
    // Serves section names and keys in turn, as a line is collecting one or the other.
    TrimmedText m_name;
    TrimmedText m_value;
    bool m_valueEnded = false;
    std::optional<std::string>* m_target = nullptr;
};

namespace {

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

ProfileReader::ProfileReader(std::string_view text, std::span<const ProfileKey> wanted)
{
    Parser parser(*this, wanted);
    parser.addBytes(text);
    parser.finish();
}

ProfileReader::ProfileReader(std::istream& in, std::span<const ProfileKey> wanted)
{
    Parser parser(*this, wanted);
    std::vector<char> buffer(64 * 1024);
    // The last read usually comes up short and sets the stream's fail state, yet gcount() still
    // gives its bytes, so they are added before the loop ends. A stream that has failed from the
    // start gives an empty text and thus the fallbacks.
    while (in) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        parser.addBytes(std::string_view(buffer.data(), static_cast<std::size_t>(in.gcount())));
    }
    parser.finish();
}

std::string ProfileReader::readText(std::string_view section, std::string_view key,
                                    std::string_view fallback) const
{
    const auto found = m_values.find(lookupKey(section, key));
    // A key that was not asked for at construction gives the fallback too, even if the text
    // contains it.
    if (found == m_values.end() || !found->second)
        return std::string(fallback);
    const std::string_view raw = *found->second;
    std::string value;
    if (m_utf8) {
        value = firstCharacters(raw, MaxTextLength);
    } else {
        // Windows-1252 has one byte a character.
        value = windows1252ToUtf8(raw.substr(0, MaxTextLength));
    }
    return value;
}

std::int32_t ProfileReader::readInteger(std::string_view section, std::string_view key,
                                        std::int32_t fallback) const
{
    // A missing key reads as an empty text, which does not parse, so missing, empty and malformed
    // values all end in the fallback.
    return parseProfileInteger(readText(section, key, {})).value_or(fallback);
}

std::size_t ProfileReader::lineOf(std::string_view section, std::string_view key) const
{
    const auto found = m_lines.find(lookupKey(section, key));
    return found == m_lines.end() ? 0 : found->second;
}

bool ProfileReader::readBool(std::string_view section, std::string_view key, bool fallback) const
{
    // Any number but zero is true, "-1" and "2" included; a word such as "yes" is no number and
    // gives the fallback.
    return readInteger(section, key, fallback ? 1 : 0) != 0;
}

std::optional<std::int32_t> parseProfileInteger(std::string_view text)
{
    std::string marked;
    // "0x1F" is rewritten as "$1F" to share the hex branch, giving 31. The prefix counts only at
    // the very start: "-0x1F" is refused, while "-$1F" gives -31.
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
            // Checked after each digit, so the 64-bit pattern cannot overflow however long the
            // text is.
            if (pattern > 0xFFFFFFFFu)
                return std::nullopt;
        }
        // Hex is taken as a 32-bit pattern: "$FFFFFFFF" gives -1. The sign negates in two's
        // complement, so "-$1" gives -1 as well.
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
        // One more than the largest positive value is let through, as "-2147483648" needs it; the
        // check below refuses it without the minus.
        if (magnitude > 2147483648LL)
            return std::nullopt;
    }
    const std::int64_t value = negative ? -magnitude : magnitude;
    if (value > 2147483647LL)
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}

} // namespace loftbar
