// The run dialog's history file and completion: any bytes read as a history
// file, and any line completed against those lines.
#include "core/completion.h"
#include "core/run_history.h"
#include "core/run_line.h"
#include "core/text.h"
#include "fuzz_check.h"

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    const auto lines = loftbar::parseHistory(text);
    FUZZ_CHECK(lines.size() <= loftbar::HistoryMaxLines);
    std::set<std::string> unique(lines.begin(), lines.end());
    FUZZ_CHECK(unique.size() == lines.size());
    for (const auto& line : lines) {
        FUZZ_CHECK(!line.empty() && loftbar::isValidUtf8(line));
        FUZZ_CHECK(loftbar::characterCount(line) <= loftbar::RunLineMaxLength);
        FUZZ_CHECK(line.find('\n') == std::string::npos);
    }
    // What is written reads back the same.
    FUZZ_CHECK(loftbar::parseHistory(loftbar::formatHistory(lines)) == lines);

    // The first line of the input, as typed, completed against the rest.
    const std::string typed(text.substr(0, std::min(text.find('\n'), text.size())));
    const auto query = loftbar::completionQuery(typed, "/home/u");
    std::vector<loftbar::FolderEntry> entries;
    for (const auto& line : lines)
        entries.push_back({line, line.size() % 2 == 0});
    const auto offered = loftbar::completions(typed, query, lines, lines, entries);
    FUZZ_CHECK(offered.size() <= loftbar::CompletionMaxEntries);
    for (const auto& entry : offered) {
        FUZZ_CHECK(entry != typed);
        FUZZ_CHECK(entry.starts_with(query.head));
    }

    // Stepping never leaves the lines or the typed text.
    loftbar::HistoryStepper stepper;
    std::string shown = typed;
    for (std::size_t i = 0; i < text.size() && i < 64; ++i) {
        const bool up = (static_cast<unsigned char>(text[i]) & 1) != 0;
        const auto next = up ? stepper.older(lines, shown) : stepper.newer(lines);
        if (next) {
            FUZZ_CHECK(*next == typed || unique.count(*next) == 1);
            shown = *next;
        }
    }
    return 0;
}
