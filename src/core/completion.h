#pragma once

#include "core/applications.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace loftbar {

// The pop-up under the run line shows at most this many entries.
inline constexpr std::size_t CompletionMaxEntries = 50;

// What the end of a typed line asks to be completed.
struct CompletionQuery
{
    enum class Kind
    {
        None,
        Program,
        Path
    };
    Kind kind = Kind::None;
    std::string head; // the line before the word being completed
    std::string word; // the word, as typed
    // Path: the folder to list and to begin the entries with, "~" replaced
    // by the home folder, since the launcher does not expand it.
    std::string folder;
    std::string namePrefix; // Path: the start of the name within the folder
};

// The program part (before the first blank) completes from PATH; a part that
// holds "/" or starts with "~" completes from its folder. A quoted program
// part and an empty word complete nothing.
CompletionQuery completionQuery(std::string_view line, std::string_view home);

struct FolderEntry
{
    std::string name;
    bool folder = false;
};

// The pop-up's entries for `line`, whole lines: the history's lines that
// begin with it first, most recent first, then the matching names sorted,
// folders ending in "/". Names are never offered twice, nor the line itself;
// hidden names only once a "." is typed. At most CompletionMaxEntries.
// `programs` and `entries` are what PATH and the query's folder hold.
std::vector<std::string> completions(std::string_view line, const CompletionQuery& query,
                                     const std::vector<std::string>& history,
                                     const std::vector<std::string>& programs,
                                     const std::vector<FolderEntry>& entries);

// One entry of the pop-up: a line to take into the edit line, or an
// application (its index in the list given) shown by its name.
inline constexpr std::size_t NoApplication = static_cast<std::size_t>(-1);
struct CompletionEntry
{
    std::string text;
    std::size_t application = NoApplication;
    bool operator==(const CompletionEntry&) const = default;
};

// As completions(), with the applications that match the line (a line that
// is no path: no '/', no leading '~' or '"') among them: the history's order
// first, an application standing where its run line was kept, then the other
// matching applications by name, then the programs and paths. At most
// CompletionMaxEntries.
std::vector<CompletionEntry> completionEntries(std::string_view line, const CompletionQuery& query,
                                               const std::vector<std::string>& history,
                                               const std::vector<std::string>& programs,
                                               const std::vector<FolderEntry>& entries,
                                               const std::vector<Application>& applications);

// Names of programs and folder entries, found beyond the program.
class NameSource
{
public:
    using Programs = std::function<void(std::vector<std::string> programs)>;
    using Entries = std::function<void(std::string folder, std::vector<FolderEntry> entries)>;
    virtual ~NameSource() = default;
    // Finds the programs on PATH and hands them, sorted, to `found`; again
    // each time a PATH folder changes.
    virtual void watchPrograms(Programs found) = 0;
    // Lists `folder` and hands its entries to `done`.
    virtual void listFolder(std::string folder, Entries done) = 0;
};

} // namespace loftbar
