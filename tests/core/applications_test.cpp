/*
 * Checks the way from a desktop entry's text to an application that can be searched for and
 * started. Most cases feed a few keys through applicationOf, which parses them and converts the
 * result, and then look at the name, the arguments or the run line. Matching is tested on one
 * fixed entry with many typed texts, and the folding of case and accents also on its own. The last
 * test calls the parser and the conversion separately, to show which of the two turns an entry
 * down.
 */
#include "core/applications.h"
#include "support/case_name.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace loftbar {
namespace {

// Adds the group header and the type, so a case lists only the keys it is about, each ended by a
// newline. The keys must describe an application that can be run, because value() has nothing to
// return otherwise.
Application applicationOf(const std::string& keys, const std::string& terminal = "xterm")
{
    const auto entry = parseDesktopEntry("[Desktop Entry]\nType=Application\n" + keys, "C");
    EXPECT_TRUE(entry.has_value());
    return applicationFromEntry(*entry, "id.desktop", "/apps/id.desktop", terminal).value();
}

TEST(FoldForMatch, CaseAndAccentsGo)
{
    EXPECT_EQ(foldForMatch("Éditeur DE TEXTE"), "editeur de texte");
    // These letters are no plain letter plus accent in Unicode, so stripping accents alone would
    // leave them; some fold to two letters, as ß to ss.
    EXPECT_EQ(foldForMatch("Straße Ærø Œuvre Łódź"), "strasse aero oeuvre lodz");
    EXPECT_EQ(foldForMatch("Cafe\xCC\x81"), "cafe"); // a combining acute accent
    EXPECT_EQ(foldForMatch("Ωμέγα"), "ωμεγα");
    EXPECT_EQ(foldForMatch("Ёлка ПРОВОДНИК"), "елка проводник");
    // Text without case or accents passes unchanged, and the multiplication sign does not become
    // an x.
    EXPECT_EQ(foldForMatch("日本語 2×3"), "日本語 2×3");
}

struct MatchCase
{
    std::string name;
    std::string typed;
    bool matches;
};

class ApplicationMatches : public testing::TestWithParam<MatchCase>
{
};

TEST_P(ApplicationMatches, WordStarts)
{
    const Application app = applicationOf("Name=Firefox ESR\nGenericName=Web Browser\n"
                                          "Keywords=Internet;WWW;Navigateur;Émulateur-terminal\n"
                                          "Exec=firefox-esr %u\n");
    EXPECT_EQ(applicationMatches(app, GetParam().typed), GetParam().matches);
}

// Each typed word must begin some word of the entry, and the words may come from different keys.
// "web br" finds Web and Browser; "web mail" fails on its second word, and "fox" only occurs
// inside Firefox. "firefox-esr" can be met by the two words of Name alone, without the Exec line.
// Text that holds no word at all matches nothing.
INSTANTIATE_TEST_SUITE_P(Cases, ApplicationMatches,
                         testing::Values(MatchCase{"nameStart", "fire", true},
                                         MatchCase{"secondWordOfName", "esr", true},
                                         MatchCase{"genericName", "brow", true},
                                         MatchCase{"keyword", "navig", true},
                                         MatchCase{"caseInsensitive", "WEB", true},
                                         MatchCase{"accentInEntry", "emul", true},
                                         MatchCase{"accentTyped", "navigàt", true},
                                         MatchCase{"accentTypedMatchesPlain", "ÍNTER", true},
                                         MatchCase{"wordAfterDash", "term", true},
                                         MatchCase{"everyTypedWord", "web br", true},
                                         MatchCase{"oneTypedWordMissing", "web mail", false},
                                         MatchCase{"middleOfWord", "fox", false},
                                         MatchCase{"programNameIsNoWord", "firefox-esr", true},
                                         MatchCase{"nothingTyped", "", false},
                                         MatchCase{"onlyPunctuation", "--", false}),
                         testing_support::CaseName());

TEST(ApplicationFromEntry, ArgumentsAndRunLine)
{
    // In Exec, %c gives the name, %i gives two arguments (--icon and the icon) and %k the entry's
    // path, even inside a longer argument. %F vanishes, as no files are passed.
    const Application app = applicationOf("Name=Viewer\nIcon=viewer\n"
                                          "Exec=view --name %c %i --file=%k %F\nPath=/srv\n"
                                          "StartupNotify=true\n");
    EXPECT_EQ(app.arguments, (std::vector<std::string>{"view", "--name", "Viewer", "--icon",
                                                       "viewer", "--file=/apps/id.desktop"}));
    EXPECT_EQ(app.runLine, "view --name Viewer --icon viewer --file=/apps/id.desktop");
    EXPECT_EQ(app.folder, "/srv");
    EXPECT_TRUE(app.startupNotify);
    EXPECT_FALSE(app.terminal);
}

TEST(ApplicationFromEntry, TheNameFitsOneRowAndTheLine)
{
    // The doubled backslash leaves a backslash and an n in the entry, which the parser reads as a
    // line break, while \t is a real tab. Each ends up as one space.
    EXPECT_EQ(applicationOf("Name=Two\\nLines\tand a tab\nExec=x\n").name, "Two Lines and a tab");
    const Application longName = applicationOf("Name=" + std::string(300, 'n') + "\nExec=x\n");
    EXPECT_EQ(longName.name, std::string(250, 'n'));
}

TEST(ApplicationFromEntry, TerminalApplicationsRunInTheTerminal)
{
    const Application app = applicationOf("Name=Top\nExec=htop\nTerminal=true\n", "konsole");
    EXPECT_EQ(app.arguments, (std::vector<std::string>{"konsole", "-e", "htop"}));
    EXPECT_EQ(app.runLine, "konsole -e htop");
}

TEST(ApplicationFromEntry, AnExecThatCannotBeRunIsNoApplication)
{
    // An unclosed quote, a line with nothing left once its file codes are dropped, and an empty
    // program name. All three entries still parse; it is the conversion that returns nothing.
    for (const char* exec : {"Exec=\"unclosed\n", "Exec=%f %U\n", "Exec=\"\" x\n"}) {
        const auto entry = parseDesktopEntry(
            std::string("[Desktop Entry]\nType=Application\nName=N\n") + exec, "C");
        ASSERT_TRUE(entry.has_value());
        EXPECT_FALSE(applicationFromEntry(*entry, "n.desktop", "/n.desktop", "xterm")) << exec;
    }
}

} // namespace
} // namespace loftbar
