/*
 * Starts the bar with input made to break it and checks that it still shows, answers Return and
 * puts up no window besides its bar and run dialog. The settings rows hand it generated files,
 * some of many megabytes, and then measure the memory of the bar's process. Other tests pass ten
 * thousand arguments, a sparse file of 64 GiB, and settings files with unsafe owners or modes.
 * Programs from writeMarkerProgram show what the bar really started: their marker file appears
 * only when they ran, and holds the arguments they got.
 */
#include "loftbar_e2e.h"
#include "process_figures.h"
#include "support/case_name.h"
#include "support/e2e_test.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

using namespace loftbar::e2e;
using namespace std::chrono_literals;

namespace {

// GoogleTest takes ownership of the environment, so nothing here may delete it. The initialiser
// registers it before the tests run.
const auto* const desktopEnvironment =
    ::testing::AddGlobalTestEnvironment(new DesktopEnvironment({1024, 768}));

// The generator's sequence is fixed by the C++ standard, so a seed gives the same bytes on every
// run and a failing row can be repeated. Each draw is cut to its low eight bits; zero bytes and
// line ends can be among them.
std::string randomBytes(std::size_t count, unsigned seed)
{
    std::mt19937 random(seed);
    std::string bytes(count, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random());
    return bytes;
}

// `times` must not be negative: cast to an unsigned size it would ask reserve for a huge block.
// Reserving the full length first spares the large rows repeated copying while the string grows.
std::string repeated(const std::string& text, int times)
{
    std::string result;
    result.reserve(text.size() * static_cast<std::size_t>(times));
    for (int i = 0; i < times; ++i)
        result += text;
    return result;
}

class HostileInput : public E2eTest
{
protected:
    // The bar shows and answers Enter with its run dialog; nothing else of
    // its process showed on the way, no box among them.
    void expectSilentAndAnswering(pid_t pid)
    {
        // The pid keeps another process's window from passing for this bar. The failed ASSERTs in
        // this helper return from the helper only, so the calling test goes on to its own checks.
        const auto bar = x().waitForWindow({.className = "Tsmalf", .pid = pid}, 60s);
        ASSERT_TRUE(bar) << "the bar did not show";
        ASSERT_TRUE(x().activate(*bar));
        x().pressKey("Return");
        ASSERT_TRUE(x().waitForWindow(runDialogQuery));
        // Listed only after the dialog has shown, so a box the bar put up while starting and left
        // open is still among the windows.
        for (const WindowId id : x().windows({.pid = pid})) {
            const auto info = x().windowInfo(id);
            ASSERT_TRUE(info);
            EXPECT_TRUE(info->className == "Tsmalf" || info->className == "Tbigf")
                << "a window titled \"" << info->netWmName << "\" showed";
        }
    }
};

// The content is made when the row runs: ctest starts a process for each.
struct SettingsRow
{
    std::string name;
    std::function<std::string()> content;
};

// Adds nothing of its own: it joins the helper of HostileInput to GetParam().
class HostileSettings : public HostileInput, public ::testing::WithParamInterface<SettingsRow>
{
};

TEST_P(HostileSettings, StartTheBarSilentlyWithoutHoldingTheFile)
{
    std::filesystem::create_directories(programDir());
    const std::string content = GetParam().content();
    auto& bar = launchLoftbar({.settings = content});
    expectSilentAndAnswering(bar.pid());
    // Measured once the dialog has answered, so the start is behind it. The bound below is
    // 20,000,000 bytes plus half the file. For RandomBytes, 1,048,576 bytes long, that makes
    // 20,524,288; for HugeValues, just over 64 MiB, about 53.6 million, which a bar still holding
    // the whole file in dirty memory would exceed.
    const ProcessFigures figures = processFigures(bar.pid());
    std::printf("%s: %zu bytes of settings, Private_Dirty %ld kB\n", GetParam().name.c_str(),
                content.size(), figures.privateDirtyKiB);
    // The reader keeps what the fields hold, not the file (the bar alone
    // takes about 5 MB).
    EXPECT_LT(figures.privateDirtyKiB * 1024, 20'000'000 + long(content.size()) / 2);
}

INSTANTIATE_TEST_SUITE_P(
    Files, HostileSettings,
    ::testing::Values(
        SettingsRow{"RandomBytes", [] { return randomBytes(1 << 20, 12); }},
        SettingsRow{"RandomBytesAfterEverySection",
                    [] {
                        // The random bytes follow a known section header, so they reach the reader
                        // inside that section. A different seed for each block keeps the three
                        // from being alike.
                        return "[Position]\n" + randomBytes(4096, 1) + "\n[Usermenu]\n" +
                               randomBytes(4096, 2) + "\n[RunFirst]\n" + randomBytes(4096, 3);
                    }},
        SettingsRow{"HugeValues",
                    [] {
                        // Three values of 32, 16 and 16 MiB. The command repeats a byte that is
                        // not valid UTF-8 on its own, while the sample is valid: 4 Mi copies of
                        // one four-byte sequence.
                        return "[Usermenu]\ncaption1=" + std::string(32 << 20, 'c') +
                               "\ncommand1=" + std::string(16 << 20, '\xE9') +
                               "\n[Fonts]\nsample=" + repeated("\xF0\x9F\x98\x80", 4 << 20) + "\n";
                    }},
        SettingsRow{"HugeNames",
                    [] {
                        // Here the names are long and not the values: a 16 MiB section header,
                        // then a 16 MiB key with a one-character value.
                        return "[" + std::string(16 << 20, 's') + "]\n" +
                               std::string(16 << 20, 'k') + "=1\n";
                    }},
        SettingsRow{"OddNumbers",
                    [] {
                        // A number too large for 64 bits, the least and greatest signed 32-bit
                        // values in hexadecimal, and the prefixes 0x and $ with no digits after
                        // them. Section and keys also come twice.
                        return std::string("[Position]\nLeft=99999999999999999999999999\n"
                                           "top=-0x80000000\nMoveable=0x\n[Position]\nLeft=$\n"
                                           "top=0x7FFFFFFF\n");
                    }},
        SettingsRow{"ManySectionsAndKeys",
                    [] {
                        // The text is 46 bytes in seven lines, so the file has 13,800,000 bytes
                        // and 2.1 million lines, many of them headers or pairs with missing parts.
                        return repeated("[Usermenu]\ncommand1=\ncaption1=x\n[[[]]]\n=\n==\n[\n",
                                        300'000);
                    }},
        SettingsRow{"ZeroBytesAndLoneCarriageReturns",
                    [] {
                        return std::string(
                            "[Usermenu]\rcaption1=a\0b\rcommand1=\0\r[Position\0]\rLeft=\0", 60);
                    }}),
    loftbar::testing_support::CaseName{});

TEST_F(HostileInput, TenThousandParametersStartOneCutCommand)
{
    std::filesystem::create_directories(programDir());
    const auto marker = writeMarkerProgram(programDir(), "echoargs");
    std::vector<std::string> arguments{"echoargs"};
    // Counts from 1 because the command's own name is the first of the 10,000 arguments; the last
    // is p9999.
    for (int i = 1; i < 10'000; ++i)
        arguments.push_back("p" + std::to_string(i));
    auto& bar =
        launchLoftbar({.arguments = arguments,
                       .environment = {{"PATH", programDir().string() + ":/usr/bin:/bin"}}});
    expectSilentAndAnswering(bar.pid());
    ASSERT_TRUE(waitForFile(marker));
    // The words of the first 255 characters of the joined command.
    std::string joined;
    for (const auto& argument : arguments)
        joined += argument + " ";
    // The cut falls after p64: "echoargs " takes 9 characters, p1 to p9 take 27 with their spaces,
    // p10 to p63 take 216, and the 3 left are exactly "p64".
    std::istringstream words(joined.substr(0, 255));
    std::string expected;
    // Drops the command's name, since the marker program writes only its arguments. What stays is
    // p1 to p64, one a line.
    words.ignore(255, ' ');
    for (std::string word; words >> word;)
        expected += word + "\n";
    EXPECT_EQ(readFile(marker), expected);
}

// A sparse settings file of 64 GiB takes no room on disk; read to its end it
// held the bar's start for minutes. Only its first mebibyte is read, and
// standard error says the rest was left.
TEST_F(HostileInput, ASparseSettingsFileOfSixtyFourGibibytesHoldsNothingUp)
{
    // The bar is copied so that the huge file can lie beside the program it belongs to, away from
    // the built one.
    const std::filesystem::path place = programDir() / "sparse";
    std::filesystem::create_directories(place);
    std::filesystem::copy_file(LOFTBAR_BINARY, place / "loftbar");
    const auto settings = place / "loftbar.ini";
    writeFile(settings, "[Position]\nLeft=77\n");
    // Growing the file leaves a hole that reads as zeros. The ull suffix matters: 64 << 30 does
    // not fit an int.
    std::filesystem::resize_file(settings, 64ull << 30);
    {
        // Append mode keeps the content and writes past the 64 GiB. The block closes the stream,
        // so the text is in the file before the bar starts.
        std::ofstream out(settings, std::ios::binary | std::ios::app);
        out << "\n[Position]\ntop=99\n";
    }
    auto& bar = launch({(place / "loftbar").string()});
    const auto id = x().waitForWindow({.className = "Tsmalf", .pid = bar.pid()}, 60s);
    ASSERT_TRUE(id) << "the bar did not show";
    const auto info = x().windowInfo(*id);
    ASSERT_TRUE(info);
    // Left=77 from the file's start was taken, while a top of 99 would mean that its end had been
    // read too.
    EXPECT_EQ(info->geometry.topLeft(), QPoint(77, 1));
    const std::string errors = readFile(bar.stderrPath());
    EXPECT_NE(errors.find("the rest is ignored"), std::string::npos) << errors;
}

// A settings file that another user could have written, beside the program
// or in its folder, as a careless install left them: never read, and what
// it would start never runs; the user's own settings are read instead.
struct PlantedRow
{
    std::string name;
    mode_t folderMode;
    mode_t fileMode;
    bool folderOfAnother;
    bool fileOfAnother;
};

class PlantedSettings : public HostileInput, public ::testing::WithParamInterface<PlantedRow>
{
};

TEST_P(PlantedSettings, AreNeverReadAndTheUsersOwnAreRead)
{
    const PlantedRow& row = GetParam();
    // Only root may give files away, so the two rows that change an owner are skipped for other
    // users; the two that only change modes still run.
    if ((row.folderOfAnother || row.fileOfAnother) && ::geteuid() != 0)
        GTEST_SKIP() << "making files of another user needs root";
    // chown takes the bare number, so no account with this id has to exist.
    constexpr uid_t otherUser = 4242;
    const std::filesystem::path place = programDir() / "libexec";
    std::filesystem::create_directories(place);
    std::filesystem::copy_file(LOFTBAR_BINARY, place / "loftbar");
    const auto planted = writeMarkerProgram(programDir(), "planted");
    const auto own = writeMarkerProgram(programDir(), "own");
    const auto plantedFile = place / "loftbar.ini";
    writeFile(plantedFile, "[RunFirst]\nRun0=" + (programDir() / "planted").string() + "\n");
    // Set with chmod because the modes given at creation are narrowed by the umask, which could
    // take away the very write bits the row is about.
    ASSERT_EQ(::chmod(plantedFile.c_str(), row.fileMode), 0);
    ASSERT_EQ(::chmod(place.c_str(), row.folderMode), 0);
    if (row.fileOfAnother) {
        ASSERT_EQ(::chown(plantedFile.c_str(), otherUser, otherUser), 0);
    }
    if (row.folderOfAnother) {
        ASSERT_EQ(::chown(place.c_str(), otherUser, otherUser), 0);
    }
    std::filesystem::create_directories(configDir() / "loftbar");
    writeFile(configDir() / "loftbar" / "loftbar.ini",
              "[RunFirst]\nRun1=" + (programDir() / "own").string() + "\n");

    auto& bar = launch({(place / "loftbar").string()});
    // One settings file is read: once the user's own has started its
    // program, the planted one has been passed over for good.
    ASSERT_TRUE(waitForFile(own));
    ASSERT_TRUE(x().waitForWindow({.className = "Tsmalf", .pid = bar.pid()}));
    EXPECT_FALSE(std::filesystem::exists(planted));
    const std::string errors = readFile(bar.stderrPath());
    // Passing the file over is not enough: standard error must also name it by its full path.
    EXPECT_NE(errors.find("not reading the settings file " + plantedFile.string()),
              std::string::npos)
        << errors;
}

// Each row has one thing wrong, with the rest at 0755, 0644 and the test's own user, so a failure
// points to the one check that let the file through.
INSTANTIATE_TEST_SUITE_P(Places, PlantedSettings,
                         ::testing::Values(PlantedRow{"FolderOpenToAll", 0777, 0644, false, false},
                                           PlantedRow{"FileOpenToAll", 0755, 0666, false, false},
                                           PlantedRow{"FileOfAnotherUser", 0755, 0644, false, true},
                                           PlantedRow{"FolderOfAnotherUser", 0755, 0644, true,
                                                      false}),
                         loftbar::testing_support::CaseName{});

} // namespace
