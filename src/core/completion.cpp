/*
 * Works out what the pop-up can offer for a typed line. completionQuery cuts the line into a fixed
 * head and the word being completed, and says whether programs or a folder's names are wanted.
 * completionEntries takes that query with the names found for it, which come in as arguments, so
 * the caller lists query.folder between the two calls. Its blocks run in the order of the pop-up,
 * since they append to one capped result.
 */
#include "core/completion.h"

#include "core/run_line.h"
#include "core/text.h"

#include <algorithm>
#include <functional>
#include <map>
#include <set>

namespace loftbar {

CompletionQuery completionQuery(std::string_view line, std::string_view home)
{
    CompletionQuery query;
    if (line.starts_with('"'))
        return query;
    // For "ls -l /us" the head is "ls -l " with its blank and the word is "/us", so head plus a
    // completed word is a whole line again.
    const auto lastBlank = line.rfind(' ');
    const bool programPart = lastBlank == std::string_view::npos;
    const std::size_t wordStart = programPart ? 0 : lastBlank + 1;
    query.head = line.substr(0, wordStart);
    query.word = line.substr(wordStart);
    if (query.word.empty())
        return query;

    const bool tilde = query.word.starts_with('~');
    const auto slash = query.word.rfind('/');
    if (slash == std::string::npos && !tilde) {
        // A bare word after a blank is an argument, so its kind stays None.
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
        // Both "~" and "~/..." have given a typedFolder that starts with "~/", so two characters
        // go: with home "/home/u", "~/do/re" lists "/home/u/do/" for names beginning with "re".
        typedFolder = homeFolder + typedFolder.substr(2);
    }
    query.folder = typedFolder;
    return query;
}

std::vector<CompletionEntry> completionEntries(std::string_view line, const CompletionQuery& query,
                                               const std::vector<std::string>& history,
                                               const std::vector<std::string>& programs,
                                               const std::vector<FolderEntry>& entries,
                                               const std::vector<Application>& applications)
{
    std::vector<CompletionEntry> result;
    if (line.empty())
        return result;
    std::set<std::string, std::less<>> offered{std::string(line)};
    // The insert stands last in the condition, so a text counts as offered only once it has passed
    // the cap and the length limit.
    const auto offer = [&](const std::string& entry) {
        // The edit line could not hold a longer one.
        if (result.size() < CompletionMaxEntries && characterCount(entry) <= RunLineMaxLength &&
            offered.insert(entry).second)
            result.push_back({entry});
    };

    // The applications that match, by the run line each would keep.
    std::vector<std::size_t> matched;
    const bool pathLike =
        line.starts_with('"') || line.starts_with('~') || line.find('/') != std::string_view::npos;
    if (!pathLike) {
        const auto typedWords = matchWordsOf(foldForMatch(line));
        for (std::size_t i = 0; i < applications.size(); ++i) {
            if (applicationMatches(applications[i], typedWords))
                matched.push_back(i);
        }
    }
    // The keys are views into `applications`, which outlives the map. Where two matching
    // applications share a run line, the first keeps it.
    std::map<std::string_view, std::size_t> byRunLine;
    for (const std::size_t i : matched) {
        if (!applications[i].runLine.empty())
            byRunLine.try_emplace(applications[i].runLine, i);
    }
    std::vector<bool> shown(applications.size(), false);
    const auto offerApplication = [&](std::size_t i) {
        if (result.size() < CompletionMaxEntries && !shown[i]) {
            shown[i] = true;
            result.push_back({applications[i].name, i});
        }
    };

    for (const auto& kept : history) {
        if (const auto it = byRunLine.find(kept); it != byRunLine.end()) {
            // The application takes the place of its run line even when that line does not begin
            // with what was typed. Marking the line as offered keeps a program of the same text
            // from appearing again below.
            offerApplication(it->second);
            offered.insert(kept);
        } else if (kept.starts_with(line)) {
            offer(kept);
        }
    }
    std::vector<std::pair<std::string, std::size_t>> byName;
    for (const std::size_t i : matched) {
        if (!shown[i])
            byName.emplace_back(foldForMatch(applications[i].name), i);
    }
    // Stable, so applications whose folded names are equal keep the order of the list given.
    std::stable_sort(byName.begin(), byName.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [name, i] : byName)
        offerApplication(i);

    std::vector<std::string> names;
    const bool hidden = query.namePrefix.starts_with('.');
    if (query.kind == CompletionQuery::Kind::Program) {
        // Needs `programs` sorted: names that share a prefix then lie side by side from the lower
        // bound on, and the loop can stop at the first that differs.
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
            // Built from query.folder, not from the typed word, so "~/do" can complete to
            // "/home/u/docs/".
            names.push_back(query.head + query.folder + entry.name + (entry.folder ? "/" : ""));
        }
    }
    std::sort(names.begin(), names.end());
    for (const auto& name : names) {
        if (result.size() >= CompletionMaxEntries)
            break;
        offer(name);
    }
    return result;
}

std::vector<std::string> completions(std::string_view line, const CompletionQuery& query,
                                     const std::vector<std::string>& history,
                                     const std::vector<std::string>& programs,
                                     const std::vector<FolderEntry>& entries)
{
    std::vector<std::string> texts;
    // With no applications given, each entry is a plain line of text, so dropping the index loses
    // nothing.
    for (auto& entry : completionEntries(line, query, history, programs, entries, {}))
        texts.push_back(std::move(entry.text));
    return texts;
}

} // namespace loftbar
