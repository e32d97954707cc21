/*
 * Builds the completion list of the run line in two steps. completionQuery studies the last word
 * and tells whether it calls for a program name, a folder entry or neither. completions takes that
 * query with the history, programs and entries its caller supplies, and offers matching history
 * first, then the names in sorted order.
 */
#include "core/completion.h"

#include "core/run_line.h"
#include "core/text.h"

#include <algorithm>
#include <functional>
#include <set>

namespace loftbar {

CompletionQuery completionQuery(std::string_view line, std::string_view home)
{
    CompletionQuery query;
    if (line.starts_with('"'))
        return query;
    const auto lastBlank = line.rfind(' ');
    const bool programPart = lastBlank == std::string_view::npos;
    // For "ls /et" the head is "ls " and the word "/et". The head is put back before each name, so
    // a completion replaces the whole line.
    const std::size_t wordStart = programPart ? 0 : lastBlank + 1;
    query.head = line.substr(0, wordStart);
    query.word = line.substr(wordStart);
    if (query.word.empty())
        return query;

    const bool tilde = query.word.starts_with('~');
    const auto slash = query.word.rfind('/');
    if (slash == std::string::npos && !tilde) {
        // A bare word is completed as a program only where it stands first; later ones are
        // arguments.
        if (programPart)
            query.kind = CompletionQuery::Kind::Program;
        return query;
    }
    // "~user" is not ours to resolve; "~" alone means the home folder.
    if (tilde && query.word != "~" && !query.word.starts_with("~/"))
        return query;
    if (tilde && home.empty())
        return query;

    query.kind = CompletionQuery::Kind::Path;
    std::string typedFolder =
        slash == std::string::npos ? std::string("~/") : query.word.substr(0, slash + 1);
    query.namePrefix = slash == std::string::npos ? std::string() : query.word.substr(slash + 1);
    // The launcher does not expand "~", so the entries name the folder itself.
    if (tilde) {
        std::string homeFolder(home);
        if (!homeFolder.ends_with('/'))
            homeFolder += '/';
        // Drops the "~/" and keeps the rest: with home /home/u, "~/doc/a" looks in /home/u/doc/
        // for names starting with "a".
        typedFolder = homeFolder + typedFolder.substr(2);
    }
    query.folder = typedFolder;
    return query;
}

std::vector<std::string> completions(std::string_view line, const CompletionQuery& query,
                                     const std::vector<std::string>& history,
                                     const std::vector<std::string>& programs,
                                     const std::vector<FolderEntry>& entries)
{
    std::vector<std::string> result;
    if (line.empty())
        return result;
    // Starts with the line itself, so what is already typed is not offered back; later inserts
    // drop repeats between history and names.
    std::set<std::string, std::less<>> offered{std::string(line)};
    const auto offer = [&](const std::string& entry) {
        // The edit line could not hold a longer one.
        if (result.size() < CompletionMaxEntries && characterCount(entry) <= RunLineMaxLength &&
            offered.insert(entry).second)
            result.push_back(entry);
    };
    for (const auto& kept : history) {
        if (kept.starts_with(line))
            offer(kept);
    }

    std::vector<std::string> names;
    const bool hidden = query.namePrefix.starts_with('.');
    if (query.kind == CompletionQuery::Kind::Program) {
        // The search needs programs sorted by plain string order. Names sharing the prefix then
        // stand together, and the loop ends at the first that differs.
        auto it = std::lower_bound(programs.begin(), programs.end(), query.word);
        for (; it != programs.end() && it->starts_with(query.word); ++it)
            names.push_back(query.head + *it);
    } else if (query.kind == CompletionQuery::Kind::Path) {
        for (const auto& entry : entries) {
            if (!entry.name.starts_with(query.namePrefix) || entry.name == "." ||
                entry.name == ".." || (entry.name.starts_with('.') && !hidden))
                continue;
            // A blank would split the completed word in two.
            if (entry.name.find(' ') != std::string::npos)
                continue;
            names.push_back(query.head + query.folder + entry.name + (entry.folder ? "/" : ""));
        }
    }
    // Sorted before the limit applies, so the names that fit are the first in order, whatever
    // order the entries came in.
    std::sort(names.begin(), names.end());
    for (const auto& name : names) {
        if (result.size() >= CompletionMaxEntries)
            break;
        offer(name);
    }
    return result;
}

} // namespace loftbar
