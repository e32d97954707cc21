#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace loftbar {

// The run dialog keeps at most this many started lines.
inline constexpr std::size_t HistoryMaxLines = 500;

// Lines that started, most recent first, each once.
class RunHistory
{
public:
    const std::vector<std::string>& lines() const { return m_lines; }

    // Puts `line` in front, taking it out of where it stood before; the
    // oldest line goes past the cap. A line that parseHistory would skip
    // (empty, a control character, too long, not UTF-8) is not kept.
    void remember(std::string_view line);

    // Replaces the lines with `lines`, cleaned as a read file is.
    void replace(std::vector<std::string> lines);

private:
    std::vector<std::string> m_lines;
};

// The kept lines from a history file's bytes: one a line, most recent first.
// Lines that are not valid UTF-8, hold control characters other than a tab,
// are empty or are
// longer than the edit line are skipped; repeats keep their first place;
// at most HistoryMaxLines, however long the text.
std::vector<std::string> parseHistory(std::string_view text);

// The file's bytes for `lines`: each ended by a newline.
std::string formatHistory(const std::vector<std::string>& lines);

// $XDG_STATE_HOME/loftbar/history, or ~/.local/state/loftbar/history when it
// is unset or relative; empty when no absolute folder is known.
std::filesystem::path historyFileName(std::string_view xdgStateHome, std::string_view home);

// Up and Down through the history: with text typed, only the lines that
// begin with it; past the newest line the typed text comes back.
class HistoryStepper
{
public:
    // The line to show for Up, or nullopt when there is no older one.
    std::optional<std::string> older(const std::vector<std::string>& lines,
                                     std::string_view current);
    // The line to show for Down, or nullopt when not stepping.
    std::optional<std::string> newer(const std::vector<std::string>& lines);
    // The user changed the line: the next Up starts again from the newest.
    void reset() { m_index.reset(); }
    bool stepping() const { return m_index.has_value(); }

private:
    std::optional<std::size_t> m_index; // shown line; past the newest while unset
    std::string m_typed;
};

// Keeps the history's lines somewhere beyond the program.
class HistoryStore
{
public:
    using Lines = std::function<void(std::vector<std::string> lines)>;
    virtual ~HistoryStore() = default;
    // Reads the kept lines; `done` gets them later, empty when none can be read.
    virtual void load(Lines done) = 0;
    // Keeps `line` in front of what is kept now, whoever wrote that; `done`
    // gets the lines as they were written, none when nothing could be.
    virtual void add(std::string line, Lines done) = 0;
};

} // namespace loftbar
