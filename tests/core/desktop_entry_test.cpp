/*
 * Checks how the text of a desktop file becomes an entry, and when that entry is offered as an
 * application. Tables of rows drive the parameterised tests: a row's name labels the case, and its
 * other values are the input and the expected result. The parsing rows pass a locale along with
 * the text, because the locale's suffixes pick between the translations of a key. The offering
 * tests build on the parser: they parse a short text first, then ask offeredApplication about the
 * result, with a lambda answering whether a program is found.
 */
#include "core/desktop_entry.h"
#include "support/case_name.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace loftbar {
namespace {

using Strings = std::vector<std::string>;

// The suffixes are compared as a whole vector, so the right suffixes in the wrong order fail. An
// empty list means that no translation fits and the plain key is used.
struct LocaleCase
{
    std::string name;
    std::string locale;
    Strings suffixes;
};

class LocaleSuffixes : public testing::TestWithParam<LocaleCase>
{
};

TEST_P(LocaleSuffixes, BestFirst)
{
    EXPECT_EQ(localeSuffixes(GetParam().locale), GetParam().suffixes);
}

// The encoding is dropped wherever it stands: "sr_RS.UTF-8@latin" is read as sr, RS and latin. The
// country outranks the modifier, so sr_RS comes before sr@latin, and the bare language comes last.
// C and POSIX are no languages and give no suffixes, even with an encoding attached, and neither
// does an unset locale.
INSTANTIATE_TEST_SUITE_P(
    Cases, LocaleSuffixes,
    testing::Values(
        LocaleCase{"everything", "sr_RS.UTF-8@latin", {"sr_RS@latin", "sr_RS", "sr@latin", "sr"}},
        LocaleCase{"countryAndEncoding", "de_DE.UTF-8", {"de_DE", "de"}},
        LocaleCase{"languageAndModifier", "ca@valencia", {"ca@valencia", "ca"}},
        LocaleCase{"languageOnly", "fr", {"fr"}}, LocaleCase{"c", "C.UTF-8", {}},
        LocaleCase{"posix", "POSIX", {}}, LocaleCase{"unset", "", {}}),
    testing_support::CaseName());

// The values a file gives in a locale; "-" where the file is not read.
struct ParseCase
{
    std::string name;
    std::string text;
    std::string locale;
    std::string expectedName;
    // The defaults let a row stop early. A value left out is still checked: it is expected to be
    // empty.
    std::string expectedGeneric = {};
    Strings expectedKeywords = {};
    std::string expectedExec = {};
};

class ParseDesktopEntry : public testing::TestWithParam<ParseCase>
{
};

TEST_P(ParseDesktopEntry, Values)
{
    const auto& row = GetParam();
    const auto entry = parseDesktopEntry(row.text, row.locale);
    // A refused file has no entry to look into, so the row ends here, before the values are read.
    if (row.expectedName == "-") {
        EXPECT_FALSE(entry.has_value());
        return;
    }
    ASSERT_TRUE(entry.has_value());
    EXPECT_EQ(entry->name, row.expectedName);
    EXPECT_EQ(entry->genericName, row.expectedGeneric);
    EXPECT_EQ(entry->keywords, row.expectedKeywords);
    EXPECT_EQ(entry->exec, row.expectedExec);
}

// The translations are uneven: Name has de, de_AT and sr@latin, GenericName and Keywords have de
// alone, and Exec has none. Each key falls back by itself, so in de_AT the name is
// "Rechenmaschine" while the generic name and the keywords come from de.
const std::string Localised = "[Desktop Entry]\n"
                              "Type=Application\n"
                              "Name=Calculator\n"
                              "Name[de]=Rechner\n"
                              "Name[de_AT]=Rechenmaschine\n"
                              "Name[sr@latin]=Kalkulator\n"
                              "GenericName=Arithmetic\n"
                              "GenericName[de]=Arithmetik\n"
                              "Keywords=sum;add;\n"
                              "Keywords[de]=Summe;Addieren\n"
                              "Exec=calc\n";

// In "stringEscapes" the file holds A\sB\tC\\D, which reads as A, blank, B, tab, C, backslash, D.
// The backslashes before the quotes in Exec stay, as they belong to the quoting that splitExec
// undoes later. In "listEscapes" the file holds a\;b;c\\;;d: the escaped semicolon does not
// separate, the doubled backslash becomes one and the semicolon after it does separate, and the
// empty item is dropped. The rows that expect "-" show that one bad line refuses the whole file,
// not just that line.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseDesktopEntry,
    testing::Values(
        ParseCase{
            "untranslated", Localised, "C", "Calculator", "Arithmetic", {"sum", "add"}, "calc"},
        ParseCase{"language",
                  Localised,
                  "de_DE.UTF-8",
                  "Rechner",
                  "Arithmetik",
                  {"Summe", "Addieren"},
                  "calc"},
        ParseCase{"countryBeforeLanguage",
                  Localised,
                  "de_AT.UTF-8",
                  "Rechenmaschine",
                  "Arithmetik",
                  {"Summe", "Addieren"},
                  "calc"},
        ParseCase{"modifierWithoutCountry",
                  Localised,
                  "sr_RS@latin",
                  "Kalkulator",
                  "Arithmetic",
                  {"sum", "add"},
                  "calc"},
        ParseCase{"unknownLanguageFallsBack",
                  Localised,
                  "ja_JP.UTF-8",
                  "Calculator",
                  "Arithmetic",
                  {"sum", "add"},
                  "calc"},
        ParseCase{"commentsBlanksAndSpacesAroundEquals",
                  "# made by hand\n\n[Desktop Entry]\r\n  Name = Editor  \n# Exec=no\nExec=ed\n",
                  "C",
                  "Editor",
                  "",
                  {},
                  "ed"},
        ParseCase{"stringEscapes",
                  "[Desktop Entry]\nName=A\\sB\\tC\\\\D\nExec=say \\\"hi\\\"\n",
                  "C",
                  "A B\tC\\D",
                  "",
                  {},
                  "say \\\"hi\\\""},
        ParseCase{"listEscapes",
                  "[Desktop Entry]\nName=X\nKeywords=a\\;b;c\\\\;;d\n",
                  "C",
                  "X",
                  "",
                  {"a;b", "c\\", "d"}},
        ParseCase{"firstKeyWins", "[Desktop Entry]\nName=First\nName=Second\n", "C", "First"},
        ParseCase{
            "actionsGroupIgnored",
            "[Desktop Entry]\nName=Main\nExec=main\n[Desktop Action new]\nName=New\nExec=new\n",
            "C",
            "Main",
            "",
            {},
            "main"},
        ParseCase{"byteOrderMark", "\xEF\xBB\xBF[Desktop Entry]\nName=Bom\n", "C", "Bom"},
        ParseCase{"otherGroupFirst", "[Other]\nName=X\n[Desktop Entry]\nName=Y\n", "C", "-"},
        ParseCase{"keyBeforeGroup", "Name=X\n[Desktop Entry]\n", "C", "-"},
        ParseCase{"lineWithoutEquals", "[Desktop Entry]\nName=X\ngarbage\n", "C", "-"},
        ParseCase{"badKeyName", "[Desktop Entry]\nNa me=X\n", "C", "-"},
        ParseCase{"twoEntryGroups", "[Desktop Entry]\nName=X\n[Desktop Entry]\nName=Y\n", "C", "-"},
        ParseCase{"notUtf8", "[Desktop Entry]\nName=\xFF\xFE\n", "C", "-"},
        ParseCase{"empty", "", "C", "-"}),
    testing_support::CaseName());

// Hidden=false is written out, so the value is read and not just the presence of the key.
TEST(ParseDesktopEntry, FlagsAndPlainKeys)
{
    const auto entry = parseDesktopEntry("[Desktop Entry]\nType=Application\nName=T\nExec=t\n"
                                         "TryExec=/opt/t\nIcon=t-icon\nPath=/srv\nTerminal=true\n"
                                         "StartupNotify=true\nHidden=false\nNoDisplay=true\n"
                                         "OnlyShowIn=XFCE;GNOME;\nNotShowIn=KDE\n",
                                         "C");
    ASSERT_TRUE(entry.has_value());
    EXPECT_EQ(entry->type, "Application");
    EXPECT_EQ(entry->tryExec, "/opt/t");
    EXPECT_EQ(entry->icon, "t-icon");
    EXPECT_EQ(entry->path, "/srv");
    EXPECT_TRUE(entry->terminal);
    EXPECT_TRUE(entry->startupNotify);
    EXPECT_FALSE(entry->hidden);
    EXPECT_TRUE(entry->noDisplay);
    // The semicolon after GNOME ends the list and adds no empty item. KDE without one is a
    // complete list too.
    EXPECT_EQ(entry->onlyShowIn, (Strings{"XFCE", "GNOME"}));
    EXPECT_EQ(entry->notShowIn, (Strings{"KDE"}));
}

// extraKeys are whole lines, each with its own line end, as they are appended to the text of the
// entry.
struct OfferCase
{
    std::string name;
    std::string extraKeys;
    std::string desktops;
    bool offered;
};

class OfferedApplication : public testing::TestWithParam<OfferCase>
{
};

TEST_P(OfferedApplication, Rules)
{
    const auto& row = GetParam();
    // This base is offered as it stands, which the "plain" row proves, so a refusal in another row
    // comes from its extra key.
    const auto entry = parseDesktopEntry(
        "[Desktop Entry]\nType=Application\nName=N\nExec=n\n" + row.extraKeys, "C");
    ASSERT_TRUE(entry.has_value());
    // Answers for the program lookup, so the TryExec rows do not depend on what is installed on
    // the machine.
    const auto found = [](std::string_view program) { return program == "present"; };
    EXPECT_EQ(offeredApplication(*entry, row.desktops, found), row.offered);
}

// The desktops are a list separated by colons, and one match is enough: "ubuntu:XFCE" meets
// OnlyShowIn=LXQt;XFCE; through its second name. With no desktop known, OnlyShowIn can match
// nothing and the entry is not offered.
INSTANTIATE_TEST_SUITE_P(
    Cases, OfferedApplication,
    testing::Values(OfferCase{"plain", "", "", true},
                    OfferCase{"hidden", "Hidden=true\n", "", false},
                    OfferCase{"noDisplay", "NoDisplay=true\n", "", false},
                    OfferCase{"onlyShowInOurs", "OnlyShowIn=LXQt;XFCE;\n", "ubuntu:XFCE", true},
                    OfferCase{"onlyShowInOthers", "OnlyShowIn=KDE;\n", "XFCE", false},
                    OfferCase{"onlyShowInNoDesktop", "OnlyShowIn=KDE;\n", "", false},
                    OfferCase{"notShowInOurs", "NotShowIn=GNOME;\n", "ubuntu:GNOME", false},
                    OfferCase{"notShowInOthers", "NotShowIn=GNOME;\n", "XFCE", true},
                    OfferCase{"tryExecFound", "TryExec=present\n", "", true},
                    OfferCase{"tryExecMissing", "TryExec=absent\n", "", false}),
    testing_support::CaseName());

TEST(OfferedApplication, NeedsTypeNameAndExec)
{
    // None of the texts below has a TryExec, so the refusals come from the type, the name or the
    // command.
    const auto never = [](std::string_view) { return false; };
    for (const char* text :
         {"[Desktop Entry]\nType=Link\nName=N\nExec=n\n",
          "[Desktop Entry]\nType=Application\nExec=n\n",
          "[Desktop Entry]\nType=Application\nName=N\n", "[Desktop Entry]\nName=N\nExec=n\n"}) {
        const auto entry = parseDesktopEntry(text, "C");
        // Such a file still parses. Leaving it out is the decision of offeredApplication, not of
        // the parser.
        ASSERT_TRUE(entry.has_value()) << text;
        EXPECT_FALSE(offeredApplication(*entry, "", never)) << text;
    }
}

// The id keeps the .desktop ending. A path without that ending, or with nothing before it, has no
// id and gives an empty string.
TEST(DesktopFileId, SubfoldersJoinedByDashes)
{
    EXPECT_EQ(desktopFileId("org.gnome.Calculator.desktop"), "org.gnome.Calculator.desktop");
    EXPECT_EQ(desktopFileId("kde4/konsole.desktop"), "kde4-konsole.desktop");
    EXPECT_EQ(desktopFileId("a/b/c.desktop"), "a-b-c.desktop");
    EXPECT_EQ(desktopFileId("notes.txt"), "");
    EXPECT_EQ(desktopFileId(".desktop"), "");
}

} // namespace
} // namespace loftbar
