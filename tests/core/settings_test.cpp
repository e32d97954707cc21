/*
 * Exercises the settings file from finding it to explaining its mistakes. SettingsFileName picks a
 * path beside the program or in the user's configuration folder, LoadSettings turns a path or
 * stream into a TBarSettings, and describeMistake words what could not be taken as written. A
 * thread runs through the tests: bad or missing input yields the default for the value concerned
 * and leaves its neighbours alone. The file tests work in temporary folders, and one of them also
 * changes the process's current folder for a while.
 */
#include "core/profile.h"
#include "core/settings.h"
#include "support/case_name.h"
#include "support/temp_folder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace loftbar {
namespace {

namespace fs = std::filesystem;

using testing_support::TempFolder;

// Goes through a real file, so the overload that takes a path is tested. The folder object lives
// until loading is done, and the settings come back by value.
TBarSettings fromText(const std::string& content)
{
    const TempFolder folder;
    return LoadSettings(folder.write("loftbar.ini", content));
}

// The plain values are written out, so a changed default shows up here; comparing with a fresh
// TBarSettings alone would not notice it. The loop at the end does the same for RunFirst, whose
// entries must be empty.
void expectDefaults(const TBarSettings& s)
{
    const TBarSettings defaults;
    EXPECT_FALSE(s.FontsShow);
    EXPECT_FALSE(s.Moveable);
    EXPECT_EQ(s.Left, 50);
    EXPECT_EQ(s.Top, 1);
    EXPECT_EQ(s.FontsSample, "AaBbEe10CcNn");
    EXPECT_TRUE(s.runHistory);
    EXPECT_TRUE(s.runApplications);
    EXPECT_EQ(s.RunFirst, defaults.RunFirst);
    EXPECT_EQ(s.UserCommand, defaults.UserCommand);
    EXPECT_EQ(s.UserCaption, defaults.UserCaption);
    for (const auto& text : s.RunFirst)
        EXPECT_TRUE(text.empty());
}

TEST(Settings, MissingFileGivesDefaults)
{
    const TempFolder folder;
    // A missing file is an ordinary case, not an error.
    expectDefaults(LoadSettings(folder.path() / "absent.ini"));
}

struct FieldCase
{
    const char* name;
    const char* file;
    // A check rather than an expected value, since the fields differ in type; the lambdas in the
    // table see the settings as const.
    std::function<void(const TBarSettings&)> check;
};

class SettingsFields : public testing::TestWithParam<FieldCase>
{
};

TEST_P(SettingsFields, Load)
{
    GetParam().check(fromText(GetParam().file));
}

// Numbers may be decimal, negative, or hexadecimal after "0x", "0X" or "$": 0x1F is 31. The whole
// value has to be a number, so "12px" gives the default 50, not 12. Switches are numbers too, on
// for anything but zero. A word therefore leaves a switch at its default: "Moveable=yes" stays off
// and "History=no" stays on. Section and key names match in either case.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsFields,
    testing::Values(
        FieldCase{"left0x", "[Position]\nLeft=0x1F", [](auto& s) { EXPECT_EQ(s.Left, 31); }},
        FieldCase{"left0X", "[Position]\nLeft=0X1f", [](auto& s) { EXPECT_EQ(s.Left, 31); }},
        FieldCase{"leftDollar", "[Position]\nLeft=$1F", [](auto& s) { EXPECT_EQ(s.Left, 31); }},
        FieldCase{"left0xAlone", "[Position]\nLeft=0x", [](auto& s) { EXPECT_EQ(s.Left, 50); }},
        FieldCase{"leftUnit", "[Position]\nLeft=12px", [](auto& s) { EXPECT_EQ(s.Left, 50); }},
        FieldCase{"leftNegative", "[Position]\nLeft=-5", [](auto& s) { EXPECT_EQ(s.Left, -5); }},
        FieldCase{"topLowerCaseKey", "[Position]\ntop=700", [](auto& s) { EXPECT_EQ(s.Top, 700); }},
        FieldCase{"moveableYes", "[Position]\nMoveable=yes",
                  [](auto& s) { EXPECT_FALSE(s.Moveable); }},
        FieldCase{"moveableTwo", "[Position]\nMoveable=2",
                  [](auto& s) { EXPECT_TRUE(s.Moveable); }},
        FieldCase{"moveableMinusOne", "[Position]\nMoveable=-1",
                  [](auto& s) { EXPECT_TRUE(s.Moveable); }},
        FieldCase{"moveableHexZero", "[Position]\nMoveable=0x0",
                  [](auto& s) { EXPECT_FALSE(s.Moveable); }},
        FieldCase{"scaleMissing", "[Position]\nLeft=5", [](auto& s) { EXPECT_EQ(s.scale, 1); }},
        FieldCase{"scaleTwo", "[Position]\nScale=2", [](auto& s) { EXPECT_EQ(s.scale, 2); }},
        FieldCase{"scaleZero", "[position]\nscale=0", [](auto& s) { EXPECT_EQ(s.scale, 0); }},
        FieldCase{"fontsShow", "[Fonts]\nShow=1", [](auto& s) { EXPECT_TRUE(s.FontsShow); }},
        FieldCase{"sampleEmpty", "[Fonts]\nsample=", [](auto& s) { EXPECT_EQ(s.FontsSample, ""); }},
        FieldCase{"runFirstByIndex", "[RunFirst]\nRun0=a\nRun9=j",
                  [](auto& s) {
                      // Run0 to Run9 count from 0, like the index. A gap stays empty and does not
                      // shift later entries.
                      EXPECT_EQ(s.RunFirst[0], "a");
                      EXPECT_EQ(s.RunFirst[9], "j");
                      EXPECT_EQ(s.RunFirst[5], "");
                  }},
        FieldCase{"userMenuPairs", "[Usermenu]\ncommand1=xterm\ncaption1=Terminal\ncommand16=x",
                  [](auto& s) {
                      // These keys count from 1, so command16 lands at index 15.
                      EXPECT_EQ(s.UserCommand[0], "xterm");
                      EXPECT_EQ(s.UserCaption[0], "Terminal");
                      EXPECT_EQ(s.UserCommand[15], "x");
                  }},
        FieldCase{"ownSections",
                  "[CD]\nDevice=/srv/disc.cue\n[Special]\nTerminal=xterm -rv\n"
                  "[Session]\nReboot=systemctl reboot\n[Desktop]\nManaged=1",
                  [](auto& s) {
                      // cdAudio and logoutCommand are not in the text and show their defaults
                      // beside the values that are.
                      EXPECT_TRUE(s.desktopManaged);
                      EXPECT_EQ(s.cdDevice, "/srv/disc.cue");
                      EXPECT_EQ(s.cdAudio, "default");
                      EXPECT_EQ(s.terminalCommand, "xterm -rv");
                      EXPECT_EQ(s.rebootCommand, "systemctl reboot");
                      EXPECT_EQ(s.logoutCommand, "");
                  }},
        FieldCase{"historyOff", "[Run]\nHistory=0", [](auto& s) { EXPECT_FALSE(s.runHistory); }},
        FieldCase{"historyWord", "[Run]\nHistory=no", [](auto& s) { EXPECT_TRUE(s.runHistory); }},
        FieldCase{"applicationsOff", "[Run]\nApplications=0",
                  [](auto& s) { EXPECT_FALSE(s.runApplications); }}),
    testing_support::CaseName());

TEST(Settings, LongValuesAreCut)
{
    // Too long a value is shortened, not rejected: 40 characters of caption become 32, and 300 of
    // command become 255.
    const auto s = fromText("[Usermenu]\ncaption3=" + std::string(40, 'c') +
                            "\ncommand3=" + std::string(300, 'k') + "\n");
    EXPECT_EQ(s.UserCaption[2], std::string(32, 'c'));
    EXPECT_EQ(s.UserCommand[2], std::string(255, 'k'));
}

TEST(Settings, BadInputGivesDefaultsForWhatCannotBeRead)
{
    const TempFolder folder;
    // A folder can exist under the file's name and still not be readable as text; it must count as
    // no settings.
    fs::create_directory(folder.path() / "folder.ini");
    expectDefaults(LoadSettings(folder.path() / "folder.ini"));

    std::string garbage;
    // 7919 is odd, so the low bytes run through all 256 values, 16 times each over the 4096 steps.
    // The noise is the same on each run, so a failure can be repeated.
    for (int i = 0; i < 4096; ++i)
        garbage += static_cast<char>((i * 7919) % 256);
    expectDefaults(fromText(garbage));

    // A million-character line and NUL bytes do not hide the keys around them.
    auto s = fromText("[Position]\nLeft=7\n" + std::string(1'000'000, 'z') + "\n" +
                      std::string("top=\0\0\n", 7) + "[Fonts]\nsample=\0x\n");
    EXPECT_EQ(s.Left, 7);
    // The explicit length 7 keeps both NUL bytes in the value of "top". They make no number, so
    // the default 1 applies.
    EXPECT_EQ(s.Top, 1);
    EXPECT_EQ(s.FontsSample, "");
}

// Whatever its size, only the settings file's first MiB is read, in whole
// lines, and a note says the rest was left. A sparse file of 64 GiB takes no
// room on disk; read to its end it held the start for minutes.
TEST(Settings, OnlyTheFirstMebibyteOfAHugeFileIsRead)
{
    const TempFolder folder;
    const auto file = folder.path() / "huge.ini";
    const std::string start = "[Position]\nLeft=77\n";
    // The line that crosses the limit: "top=7" lies within it.
    {
        std::ofstream out(file, std::ios::binary);
        // `start` has 19 bytes and "\ntop=7" has 6, so the filler brings the total to exactly
        // SettingsReadLimit. The full line reads top=70000; taken as cut, it would set Top to 7.
        // The filler begins with ';' and so is one long comment line.
        out << start << std::string(SettingsReadLimit - start.size() - 6, ';') << "\ntop=7"
            << "0000\n";
    }
    {
        const auto s = LoadSettings(file);
        EXPECT_EQ(s.Left, 77);
        EXPECT_EQ(s.Top, 1) << "a line cut at the limit was read";
    }
    // Growing the file fills it with zero bytes. The `ull` is needed because 64 << 30 does not fit
    // in a 32-bit int.
    fs::resize_file(file, 64ull << 30);
    {
        // Append mode keeps the contents and writes behind the 64 GiB; opening without it would
        // empty the file. The sample placed there must stay unread.
        std::ofstream out(file, std::ios::binary | std::ios::app);
        out << "\n[Fonts]\nsample=at the end\n";
    }

    std::vector<std::string> notes;
    const auto s = LoadSettings(file, [&notes](const std::string& line) { notes.push_back(line); });
    EXPECT_EQ(s.Left, 77);
    EXPECT_EQ(s.FontsSample, "AaBbEe10CcNn");
    // One note for the file, however much is left unread.
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_NE(notes[0].find(file.string()), std::string::npos) << notes[0];
    EXPECT_NE(notes[0].find("the rest is ignored"), std::string::npos) << notes[0];

    // Exactly at the limit the file is whole: nothing to say.
    fs::resize_file(file, SettingsReadLimit);
    // Emptied so that the check below speaks for this load alone.
    notes.clear();
    EXPECT_EQ(LoadSettings(file, [&notes](const std::string& line) { notes.push_back(line); }).Left,
              77);
    EXPECT_TRUE(notes.empty());
}

TEST(Settings, FileIsNeverWritten)
{
    const TempFolder folder;
    const auto file = folder.write("loftbar.ini", "[Position]\nLeft=5\n");
    const auto before = fs::last_write_time(file);
    auto s = LoadSettings(file);
    // The settings are a plain copy of what was read; changing them must not reach the file.
    s.Left = 99;
    EXPECT_EQ(fs::last_write_time(file), before);
    // "[Position]\n" is 11 bytes and "Left=5\n" is 7. The size backs up the time, which may be too
    // coarse to show a quick write.
    EXPECT_EQ(fs::file_size(file), 18u);
}

struct NameCase
{
    const char* name;
    const char* program;
    const char* settings;
};

class SettingsBesideProgram : public testing::TestWithParam<NameCase>
{
};

TEST_P(SettingsBesideProgram, Name)
{
    EXPECT_EQ(besideProgramSettingsFile(GetParam().program), fs::path(GetParam().settings));
}

// An extension of three letters is replaced, so LOFTBAR.EXE becomes LOFTBAR.ini, while a shorter
// one stays and ".ini" is added behind it. Dots in folder names do not count, nor does the leading
// dot of a hidden name, even with three letters after it.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsBesideProgram,
    testing::Values(NameCase{"noExtension", "/opt/loftbar/loftbar", "/opt/loftbar/loftbar.ini"},
                    NameCase{"threeLetterExtension", "/w/LOFTBAR.EXE", "/w/LOFTBAR.ini"},
                    NameCase{"shortExtension", "/w/loftbar.sh", "/w/loftbar.sh.ini"},
                    NameCase{"dotInFolderOnly", "/w/v1.2/loftbar", "/w/v1.2/loftbar.ini"},
                    NameCase{"hiddenName", "/w/.bar", "/w/.bar.ini"}),
    testing_support::CaseName());

TEST(SettingsFileName, BesideProgramFirstThenXdgConfig)
{
    const TempFolder folder;
    const auto program = folder.path() / "loftbar";
    const SettingsLocation location{program, (folder.path() / "config").string(), "/home/u"};

    // Neither file exists yet. The configuration path is returned all the same, and loading it
    // gives the defaults.
    EXPECT_EQ(SettingsFileName(location), folder.path() / "config" / "loftbar" / "loftbar.ini");

    SettingsLocation noXdg = location;
    // An empty or relative configuration folder is replaced by .config under the home folder.
    noXdg.xdgConfigHome = "";
    EXPECT_EQ(SettingsFileName(noXdg), fs::path("/home/u/.config/loftbar/loftbar.ini"));
    noXdg.xdgConfigHome = "relative/dir";
    EXPECT_EQ(SettingsFileName(noXdg), fs::path("/home/u/.config/loftbar/loftbar.ini"));

    // A folder of that name beside the program is no settings file.
    fs::create_directory(folder.path() / "loftbar.ini");
    EXPECT_EQ(SettingsFileName(location), folder.path() / "config" / "loftbar" / "loftbar.ini");
    // Removed so that a regular file can take the same name next.
    fs::remove(folder.path() / "loftbar.ini");

    folder.write("loftbar.ini", "");
    // Once a file stands beside the program it wins, even when it is empty.
    EXPECT_EQ(SettingsFileName(location), folder.path() / "loftbar.ini");
    // A link to a regular file counts as a file. The program name "linked" leads to "linked.ini",
    // and the link's own path is returned, not its target.
    fs::create_symlink(folder.path() / "loftbar.ini", folder.path() / "linked.ini");
    EXPECT_EQ(SettingsFileName({folder.path() / "linked", "", "/home/u"}),
              folder.path() / "linked.ini");
}

// A file the check refuses is passed over with a note naming it; the next
// place is tried, and nothing when that is refused too.
TEST(SettingsFileName, AnUntrustedFileIsPassedOver)
{
    const TempFolder folder;
    fs::create_directories(folder.path() / "config" / "loftbar");
    const auto beside = folder.write("loftbar.ini", "");
    const auto xdg = folder.write("config/loftbar/loftbar.ini", "");
    const SettingsLocation location{folder.path() / "loftbar", (folder.path() / "config").string(),
                                    "/home/u"};
    std::vector<std::string> notes;
    const auto note = [&notes](const std::string& line) { notes.push_back(line); };
    // Makes a check that returns the reason for refusing a file, or nothing to accept it. An empty
    // path makes it refuse whatever it is asked about. The path is captured by value because the
    // inner lambda outlives this call.
    const auto refuse = [](fs::path refused) {
        return [refused](const fs::path& file) -> std::optional<std::string> {
            if (file == refused || refused.empty())
                return "writable by others";
            return std::nullopt;
        };
    };

    EXPECT_EQ(SettingsFileName(location, refuse(xdg), note), beside);
    // The file beside the program was accepted, so the refusable one was never looked at and there
    // is nothing to note.
    EXPECT_TRUE(notes.empty());
    EXPECT_EQ(SettingsFileName(location, refuse(beside), note), xdg);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0],
              "not reading the settings file " + beside.string() + ": writable by others");
    notes.clear();
    // With both places refused the path is empty, and each refusal has its own note.
    EXPECT_EQ(SettingsFileName(location, refuse({}), note), fs::path());
    EXPECT_EQ(notes.size(), 2u);
    // A missing file needs no check.
    fs::remove(beside);
    fs::remove(xdg);
    notes.clear();
    // The check would refuse anything, yet the configuration path comes back without a note,
    // because nothing exists there to be refused.
    EXPECT_EQ(SettingsFileName(location, refuse({}), note), xdg);
    EXPECT_TRUE(notes.empty());
}

// Run from a folder where another user planted settings files, without HOME
// and XDG_CONFIG_HOME and with no readable program path.
TEST(SettingsFileName, NeverARelativePath)
{
    const TempFolder folder;
    fs::create_directories(folder.path() / ".config" / "loftbar");
    folder.write("loftbar.ini", "[RunFirst]\nRun0=planted\n");
    folder.write(".config/loftbar/loftbar.ini", "[RunFirst]\nRun0=planted\n");
    // The current folder belongs to the whole process, so it is put back at the end; later tests
    // would otherwise run in a folder that was only temporary. The checks in between are EXPECT,
    // which does not leave the test early.
    const auto before = fs::current_path();
    fs::current_path(folder.path());

    // In turn: a relative program path, an absolute one with no folders set, and relative values
    // for both folders. Followed from the current folder, the first and third would lead to the
    // planted files. The second relies on there being no settings file under /opt/loftbar.
    for (const SettingsLocation& location :
         {SettingsLocation{"loftbar", "", ""}, SettingsLocation{"/opt/loftbar/loftbar", "", ""},
          SettingsLocation{"/opt/loftbar/loftbar", ".config", "."}}) {
        SCOPED_TRACE(location.programFile.string() + " " + location.xdgConfigHome + " " +
                     location.home);
        EXPECT_EQ(SettingsFileName(location), fs::path());
        // An empty path has to load as defaults, not as some file in the current folder.
        EXPECT_EQ(LoadSettings(SettingsFileName(location)).RunFirst[0], "");
    }
    fs::current_path(before);
}

} // namespace
} // namespace loftbar

namespace loftbar {
namespace {

// The example file documents every key; it must read as it says.
TEST(Settings, ExampleFileReadsAsDocumented)
{
    std::vector<SettingsMistake> mistakes;
    // The second argument, the callback for notes, may be left empty.
    const auto s = LoadSettings(LOFTBAR_EXAMPLE_SETTINGS, {}, &mistakes);
    for (const auto& m : mistakes)
        ADD_FAILURE() << describeMistake(LOFTBAR_EXAMPLE_SETTINGS, m);
    // The values equal the defaults apart from the first user command and its caption, so using
    // the example unchanged keeps the usual behaviour. Changing a value in the example means
    // changing it here.
    EXPECT_EQ(s.Left, 50);
    EXPECT_EQ(s.Top, 1);
    EXPECT_FALSE(s.Moveable);
    EXPECT_EQ(s.scale, 1);
    EXPECT_FALSE(s.FontsShow);
    EXPECT_EQ(s.FontsSample, "AaBbEe10CcNn");
    EXPECT_EQ(s.UserCommand[0], "xterm");
    // The ampersand is part of the stored caption; loading does not interpret it.
    EXPECT_EQ(s.UserCaption[0], "&Terminal");
    EXPECT_EQ(s.cdAudio, "default");
    EXPECT_TRUE(s.runHistory);
    EXPECT_TRUE(s.runApplications);
    for (const auto& entry : s.RunFirst)
        EXPECT_EQ(entry, "");
}

} // namespace
} // namespace loftbar

namespace loftbar {
namespace {

// `told` lists the expected messages in file order; an empty list means that the content is
// accepted without remark.
struct MistakeCase
{
    std::string name;
    std::string content;
    std::vector<std::string> told; // describeMistake lines for "f.ini"
};

class SettingsMistakes : public ::testing::TestWithParam<MistakeCase>
{
};

// Loads from a stream, with no file involved. Top and scale are checked for each case, so a new
// case must leave both at 1, either by not setting them or by giving a value that is not taken.
TEST_P(SettingsMistakes, AreToldOneLineEachWithWhatWasTaken)
{
    std::istringstream in(GetParam().content);
    std::vector<SettingsMistake> mistakes;
    const TBarSettings s = LoadSettings(in, &mistakes);
    std::vector<std::string> told;
    for (const auto& m : mistakes)
        told.push_back(describeMistake("f.ini", m));
    EXPECT_EQ(told, GetParam().told);
    // The profile rules stay: a bad value reads as the default.
    EXPECT_EQ(s.Top, 1);
    EXPECT_EQ(s.scale, 1);
}

// A message names the line, counted from 1, and what was taken instead. Some cases go further. A
// ';' behind a text is told although the whole text is kept. A misspelt section is told once, and
// the bad "top=10px" beneath it is not mentioned. "[Fonts" without its bracket opens no section,
// so it is reported under [Usermenu]. With "\r\n" line ends the quoted values show no "\r".
INSTANTIATE_TEST_SUITE_P(
    Settings, SettingsMistakes,
    ::testing::Values(
        MistakeCase{"CleanFileTellsNothing",
                    "; comment\n[Position]\nLeft=0x1F\n\n[Usermenu]\ncommand3=xterm\n",
                    {}},
        MistakeCase{"UnitAfterANumber",
                    "[Position]\ntop=10px\n",
                    {"f.ini:2: [Position] top: \"10px\" is not a number; took 1"}},
        MistakeCase{"WordsForNumbersAndSwitches",
                    "[Position]\r\nLeft=abc\r\nMoveable=yes\r\n",
                    {"f.ini:2: [Position] Left: \"abc\" is not a number; took 50",
                     "f.ini:3: [Position] Moveable: \"yes\" is not a number; took 0 (off)"}},
        MistakeCase{"ScaleOutOfRange",
                    "[position]\nscale=9\n",
                    {"f.ini:2: [Position] Scale: 9 is not one of 0 to 4; took 1"}},
        MistakeCase{"CommentAfterAValue",
                    "[Position]\nScale=2 ; twice\n",
                    {"f.ini:2: [Position] Scale: \"2 ; twice\" is not a number; took 1"}},
        MistakeCase{"CommentAfterAText",
                    "[RunFirst]\nRun0=xterm ; at start\n",
                    {"f.ini:2: [RunFirst] Run0: a ';' starts a comment only at the start of a "
                     "line; took the whole \"xterm ; at start\""}},
        MistakeCase{"MisspeltSectionIsToldOnceAndItsKeysSkipped",
                    "[Postion]\ntop=10px\nLeft=3\n",
                    {"f.ini:1: [Postion]: no such section; the lines under it were skipped"}},
        MistakeCase{"UnknownKeyAndLineWithoutEquals",
                    "[Usermenu]\ncommand 3=\nxterm\n[Fonts\n",
                    {"f.ini:2: [Usermenu] command 3: no such key; skipped",
                     "f.ini:3: [Usermenu]: \"xterm\" is neither a [section] line nor key=value; "
                     "skipped",
                     "f.ini:4: [Usermenu]: \"[Fonts\" is neither a [section] line nor "
                     "key=value; skipped"}},
        MistakeCase{"RepeatedKeyKeepsTheFirst",
                    "[Position]\ntop=1\n[Position]\nTOP=2\n",
                    {"f.ini:4: [Position] TOP: given again; took the one on line 2"}},
        MistakeCase{"KeyBeforeAnySection",
                    "Left=3\n[Position]\n",
                    {"f.ini:1: stands before the first [section]; skipped"}},
        MistakeCase{"LongCaptionIsCut",
                    "[Usermenu]\ncaption1=" + std::string(40, 'c') + "\n",
                    {"f.ini:2: [Usermenu] caption1: longer than 32 characters; took \"" +
                     std::string(32, 'c') + "\""}}),
    testing_support::CaseName());

TEST(SettingsMistakes, AFileOfNoiseTellsABoundedNumber)
{
    std::string noise;
    // Gives 10'000 bad lines. Repeating the section line is allowed and is not told itself.
    for (int i = 0; i < 10'000; ++i)
        noise += "[Position]\nnot a key line\n";
    std::istringstream in(noise);
    std::vector<SettingsMistake> mistakes;
    LoadSettings(in, &mistakes);
    // The extra entry closes the list: it stands for the lines no longer told and is described
    // without a line number. The limit keeps a file of noise from flooding whoever shows the
    // messages.
    ASSERT_EQ(mistakes.size(), ProfileReader::MaxNotices + 1);
    EXPECT_EQ(describeMistake("f.ini", mistakes.back()),
              "f.ini: more lines were skipped than are told here");
}

} // namespace
} // namespace loftbar
