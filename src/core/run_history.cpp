#include "core/run_history.h"

#include "core/run_line.h"
#include "core/text.h"

#include <algorithm>
#include <unordered_set>

namespace loftbar {

namespace {

bool keepable(std::string_view line)
{
    if (line.empty() || !isValidUtf8(line) || characterCount(line) > RunLineMaxLength)
        return false;
    return std::none_of(line.begin(), line.end(), [](char c) {
        // Where char is signed, the bytes of a multi-byte character would be negative and count as
        // below 0x20.
        const auto byte = static_cast<unsigned char>(c);
        // A tab is text to the launcher; other control bytes are noise.
        return (byte < 0x20 && c != '\t') || byte == 0x7F;
    });
}

} // namespace

void RunHistory::remember(std::string_view line)
{
    // What the file could not hold back is not kept either: a line holding
    // a line break would come back from the file as two.
    if (!keepable(line))
        return;
    std::erase(m_lines, line);
    m_lines.insert(m_lines.begin(), std::string(line));
    if (m_lines.size() > HistoryMaxLines)
        m_lines.resize(HistoryMaxLines);
}

void RunHistory::replace(std::vector<std::string> lines)
{
    m_lines = parseHistory(formatHistory(lines));
}

std::vector<std::string> parseHistory(std::string_view text)
{
    std::vector<std::string> lines;
    // The views point into the caller's text, not into `lines`, so they stay valid when that
    // vector grows.
    std::unordered_set<std::string_view> seen;
    while (!text.empty() && lines.size() < HistoryMaxLines) {
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A last line without a newline takes the rest: npos + 1 would wrap to 0, remove nothing
        // and repeat that line without end.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        if (keepable(line) && seen.insert(line).second)
            lines.emplace_back(line);
    }
    return lines;
}

std::string formatHistory(const std::vector<std::string>& lines)
{
    std::string text;
    for (const auto& line : lines) {
        text += line;
        text += '\n';
    }
    return text;
}

std::filesystem::path historyFileName(std::string_view xdgStateHome, std::string_view home)
{
    std::filesystem::path state(xdgStateHome);
    // The base directory rules ignore a relative value.
    if (state.empty() || state.is_relative()) {
        const std::filesystem::path homeFolder(home);
        if (homeFolder.empty() || homeFolder.is_relative())
            return {};
        state = homeFolder / ".local" / "state";
    }
    return state / "loftbar" / "history";
}

std::optional<std::string> HistoryStepper::older(const std::vector<std::string>& lines,
                                                 std::string_view current)
{
    // Only the first step takes the typed text; later `current` may be a history line, which would
    // narrow the prefix.
    if (!m_index)
        m_typed = current;
    for (std::size_t i = m_index ? *m_index + 1 : 0; i < lines.size(); ++i) {
        // A line equal to what is typed would look like a key that did nothing.
        if (lines[i].starts_with(m_typed) && lines[i] != m_typed) {
            m_index = i;
            return lines[i];
        }
    }
    return std::nullopt;
}

std::optional<std::string> HistoryStepper::newer(const std::vector<std::string>& lines)
{
    if (!m_index)
        return std::nullopt;
    // The list may have shrunk since the last step, hence the min. The test comes before the
    // decrement: from index 2 it tries 1, then 0.
    for (std::size_t i = std::min(*m_index, lines.size()); i-- > 0;) {
        if (lines[i].starts_with(m_typed) && lines[i] != m_typed) {
            m_index = i;
            return lines[i];
        }
    }
    m_index.reset();
    return m_typed;
}

} // namespace loftbar
