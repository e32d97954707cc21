/*
 * Tests the completion list of a command line in two stages: completionQuery splits the line into
 * a kind, a folder and a name prefix, and completions or completionEntries then build the list
 * from that query and the history, programs, folder entries and applications passed in. Since
 * those are handed over as plain data, the rows need no real folders or installed programs. The
 * expected lists are compared in order, because the ranking matters as much as the content. The
 * cap on the number of entries is checked on its own with generated names.
 */
#include "core/completion.h"
#include "support/case_name.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace loftbar {
namespace {

using Kind = CompletionQuery::Kind;

struct QueryCase
{
    std::string name;
    std::string line;
    Kind kind;
    std::string folder;
    std::string namePrefix;
};

class CompletionQueries : public testing::TestWithParam<QueryCase>
{
};

TEST_P(CompletionQueries, Query)
{
    const auto query = completionQuery(GetParam().line, "/home/u");
    EXPECT_EQ(query.kind, GetParam().kind);
    EXPECT_EQ(query.folder, GetParam().folder);
    EXPECT_EQ(query.namePrefix, GetParam().namePrefix);
}

// The folder keeps its last slash and the prefix is what follows it: "/usr/bin/xt" gives
// "/usr/bin/" and "xt". A word without a slash is a program only in first place, so "xedit no"
// gives None. A leading "~/" is replaced by the home folder passed in, while another user's
// "~root" and a quoted line are not completed.
INSTANTIATE_TEST_SUITE_P(
    Cases, CompletionQueries,
    testing::Values(QueryCase{"empty", "", Kind::None, "", ""},
                    QueryCase{"programPart", "xte", Kind::Program, "", ""},
                    QueryCase{"parameterWithoutSlash", "xedit no", Kind::None, "", ""},
                    QueryCase{"afterBlank", "xedit ", Kind::None, "", ""},
                    QueryCase{"absoluteProgram", "/usr/bin/xt", Kind::Path, "/usr/bin/", "xt"},
                    QueryCase{"relativeFolder", "bin/", Kind::Path, "bin/", ""},
                    QueryCase{"parameterPath", "xedit /etc/ho", Kind::Path, "/etc/", "ho"},
                    QueryCase{"tildeSlash", "xedit ~/Doc", Kind::Path, "/home/u/", "Doc"},
                    QueryCase{"tildeAlone", "~", Kind::Path, "/home/u/", ""},
                    QueryCase{"otherUsersHome", "~root/x", Kind::None, "", ""},
                    QueryCase{"quotedProgram", "\"/opt/my app/r", Kind::None, "", ""}),
    testing_support::CaseName());

struct CompletionCase
{
    std::string name;
    std::string line;
    std::vector<std::string> history;
    std::vector<std::string> programs;
    std::vector<FolderEntry> entries;
    std::vector<std::string> expected;
};

class Completions : public testing::TestWithParam<CompletionCase>
{
};

TEST_P(Completions, Entries)
{
    const auto& row = GetParam();
    const auto query = completionQuery(row.line, "/home/u");
    EXPECT_EQ(completions(row.line, query, row.history, row.programs, row.entries), row.expected);
}

const std::vector<std::string> Programs = {"make", "xedit", "xeyes", "xterm"};

// Lines from the history come first, in their own order, and a program already among them is not
// repeated: for "xe" the history gives "xeyes -g 1" and "xedit", after which the programs add
// "xeyes" alone, as the line with parameters is a different one. A name is skipped when its line
// would be too long, as with "/t/" and 248 characters, 251 in all.
INSTANTIATE_TEST_SUITE_P(
    Cases, Completions,
    testing::Values(
        CompletionCase{"programsByPrefix", "xe", {}, Programs, {}, {"xedit", "xeyes"}},
        CompletionCase{"historyFirstNoRepeat",
                       "xe",
                       {"make", "xeyes -g 1", "xedit"},
                       Programs,
                       {},
                       {"xeyes -g 1", "xedit", "xeyes"}},
        CompletionCase{"theLineItselfNotOffered", "xterm", {"xterm"}, Programs, {}, {}},
        CompletionCase{"parametersOfferHistoryOnly",
                       "xedit n",
                       {"xedit notes", "xterm"},
                       Programs,
                       {},
                       {"xedit notes"}},
        CompletionCase{"pathSortedFoldersMarked",
                       "xedit /etc/ho",
                       {},
                       Programs,
                       {{"hosts", false}, {"hostname", false}, {"host.conf.d", true}, {"x", false}},
                       {"xedit /etc/host.conf.d/", "xedit /etc/hostname", "xedit /etc/hosts"}},
        CompletionCase{"hiddenOnlyAfterADot",
                       "/h/",
                       {},
                       {},
                       {{".profile", false}, {"bin", true}, {".", true}, {"..", true}},
                       {"/h/bin/"}},
        CompletionCase{"hiddenWithADot",
                       "/h/.p",
                       {},
                       {},
                       {{".profile", false}, {"bin", true}},
                       {"/h/.profile"}},
        CompletionCase{"tildeNamesTheHomeFolder",
                       "~/D",
                       {},
                       {},
                       {{"Documents", true}, {"Desktop", true}},
                       {"/home/u/Desktop/", "/home/u/Documents/"}},
        CompletionCase{
            "blankInANameSkipped", "/t/", {}, {}, {{"my file", false}, {"ok", false}}, {"/t/ok"}},
        CompletionCase{"tooLongForTheLineSkipped",
                       "/t/",
                       {},
                       {},
                       {{std::string(248, 'n'), false}, {"ok", false}},
                       {"/t/ok"}},
        CompletionCase{"emptyLineOffersNothing", "", {"xterm"}, Programs, {}, {}}),
    testing_support::CaseName());

TEST(Completion, AtMostFiftyEntriesHistoryIncluded)
{
    std::vector<std::string> programs;
    std::vector<std::string> history;
    for (int i = 0; i < 100; ++i) {
        // Numbers from 1000 to 1099 have four digits throughout, so sorting as text and by number
        // agree and p1039 is the fortieth.
        programs.push_back("p" + std::to_string(1000 + i));
        history.push_back("p kept " + std::to_string(i));
    }
    const auto query = completionQuery("p", "");
    const auto fewKept = std::vector<std::string>(history.begin(), history.begin() + 10);
    const auto entries = completions("p", query, fewKept, programs, {});
    // Stops here on a wrong size, since the element accesses below need the entries to be there.
    // Ten kept lines leave room for forty programs, p1000 to p1039; with a hundred kept lines the
    // history fills the list and no program gets in.
    ASSERT_EQ(entries.size(), CompletionMaxEntries);
    EXPECT_EQ(entries.front(), "p kept 0");
    EXPECT_EQ(entries[10], "p1000");
    EXPECT_EQ(entries.back(), "p1039");

    const auto allKept = completions("p", query, history, programs, {});
    ASSERT_EQ(allKept.size(), CompletionMaxEntries);
    EXPECT_EQ(allKept.back(), "p kept 49");
}

// Gathers match words from the name and the keywords, folded for matching, and sorts them as one
// list after both texts are in.
Application app(const std::string& name, const std::string& runLine,
                const std::string& keywords = {})
{
    Application application;
    application.name = name;
    application.runLine = runLine;
    for (const std::string* text : {&name, &keywords}) {
        for (auto& word : matchWordsOf(foldForMatch(*text)))
            application.matchWords.push_back(word);
    }
    std::sort(application.matchWords.begin(), application.matchWords.end());
    return application;
}

// Entries refer to an application by its index in this list, so RankedEntries can look up the name
// again.
const std::vector<Application> Applications = {
    app("Xterm Classic", "xterm"),                     // 0
    app("Calculator", "gnome-calculator"),             // 1
    app("Terminal", "xfce4-terminal", "shell;prompt"), // 2
    app("Écran de veille", "xscreensaver-settings"),   // 3
    app("Text Editor", "xedit"),                       // 4
};

struct RankCase
{
    std::string name;
    std::string line;
    std::vector<std::string> history;
    // Entries as "name*" for an application, else the line.
    std::vector<std::string> expected;
};

class RankedEntries : public testing::TestWithParam<RankCase>
{
};

TEST_P(RankedEntries, Order)
{
    const auto& row = GetParam();
    const auto query = completionQuery(row.line, "/home/u");
    std::vector<std::string> shown;
    for (const auto& entry :
         completionEntries(row.line, query, row.history, Programs, {}, Applications)) {
        // The star keeps an application apart from a plain line with the same text in the expected
        // lists.
        if (entry.application == NoApplication) {
            shown.push_back(entry.text);
        } else {
            EXPECT_EQ(entry.text, Applications[entry.application].name);
            shown.push_back(entry.text + "*");
        }
    }
    EXPECT_EQ(shown, row.expected);
}

// The history is matched against run lines, newest first: "xedit" ahead of "xfce4-terminal" puts
// Text Editor before Terminal, which by name would lead. A kept "xterm" appears as Xterm Classic
// in its place among the kept lines, and the program xterm is then not listed again, though it is
// when the history lacks it. "gnome" does not match Calculator by name, so its kept run line stays
// a plain line.
INSTANTIATE_TEST_SUITE_P(
    Cases, RankedEntries,
    testing::Values(RankCase{"applicationsBeforePrograms", "xte", {}, {"Xterm Classic*", "xterm"}},
                    RankCase{"byNameWhenUnused", "te", {}, {"Terminal*", "Text Editor*"}},
                    RankCase{"usedFirstByRecency",
                             "te",
                             {"xedit", "make", "xfce4-terminal"},
                             {"Text Editor*", "Terminal*"}},
                    RankCase{"usedApplicationAmongKeptLines",
                             "x",
                             {"xeyes -g 1", "xterm", "xedit notes"},
                             {"xeyes -g 1", "Xterm Classic*", "xedit notes", "xedit", "xeyes"}},
                    RankCase{"keywordsAndAccents", "ECRAN", {}, {"Écran de veille*"}},
                    RankCase{"everyWordMatched", "shell pro", {}, {"Terminal*"}},
                    RankCase{"noApplicationsForAPath", "/usr/bin/te", {}, {}},
                    RankCase{"noApplicationsForAQuotedLine", "\"Calc", {}, {}},
                    RankCase{"keptRunLineOfAnUnmatchedApplicationStaysALine",
                             "gnome",
                             {"gnome-calculator"},
                             {"gnome-calculator"}}),
    testing_support::CaseName());

TEST(RankedEntries, ApplicationsCountTowardsTheCap)
{
    std::vector<Application> many;
    // Numbers from 100 to 179 sort alike as text and as numbers. The first fifty, up to 149, fill
    // the list, so the program toolbox finds no place.
    for (int i = 0; i < 80; ++i)
        many.push_back(app("Tool " + std::to_string(100 + i), "tool" + std::to_string(i)));
    const auto query = completionQuery("tool", "");
    const auto entries = completionEntries("tool", query, {}, {"toolbox"}, {}, many);
    ASSERT_EQ(entries.size(), CompletionMaxEntries);
    EXPECT_EQ(entries.front().text, "Tool 100");
    EXPECT_EQ(entries.back().text, "Tool 149");
}

} // namespace
} // namespace loftbar
