/*
 * Keeps the printed documentation honest: the settings examples are cut out of the HTML help and
 * the manual page, freed of their markup escapes and fed to LoadSettings, and a reported mistake
 * fails the test with the block's text.
 */
#include "core/settings.h"

#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace loftbar {
namespace {

std::string readAll(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    // A missing file is reported here and then reads as empty text, which stops the caller at its
    // check for found blocks.
    EXPECT_TRUE(in) << path;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void replaceAll(std::string& text, const std::string& from, const std::string& to)
{
    // The search goes on behind the inserted text, so a replacement is not itself replaced. `from`
    // must not be empty: it would match for ever.
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// The blocks between `open` and `close` that hold a [section] line.
std::vector<std::string> blocks(const std::string& text, const std::string& open,
                                const std::string& close)
{
    std::vector<std::string> found;
    for (auto at = text.find(open); at != std::string::npos; at = text.find(open, at)) {
        at += open.size();
        const auto end = text.find(close, at);
        if (end == std::string::npos)
            break;
        std::string block = text.substr(at, end - at);
        if (block.find("\n[") != std::string::npos)
            found.push_back(block);
        at = end;
    }
    return found;
}

// Every key of the block is one the bar knows and takes as written.
void expectEveryKeyTakesEffect(const std::string& block, const std::string& where)
{
    std::istringstream in(block);
    std::vector<SettingsMistake> mistakes;
    LoadSettings(in, &mistakes);
    for (const auto& m : mistakes)
        ADD_FAILURE() << where << ": " << describeMistake("example", m) << "\n" << block;
    // A block without any key would raise no mistake and prove nothing.
    EXPECT_NE(block.find('='), std::string::npos) << where;
}

TEST(HelpExamples, SettingsInTheHelpFileWorkAsPrinted)
{
    std::string html = readAll(LOFTBAR_HELP_FILE);
    const auto found = blocks(html, "<pre>", "</pre>");
    ASSERT_FALSE(found.empty());
    // Copied, because the replacements work in place.
    for (std::string block : found) {
        replaceAll(block, "&lt;", "<");
        replaceAll(block, "&gt;", ">");
        replaceAll(block, "&quot;", "\"");
        // Comes last: "&amp;lt;" stands for the text "&lt;", and replacing it earlier would turn
        // that into "<".
        replaceAll(block, "&amp;", "&");
        expectEveryKeyTakesEffect(block, "help file");
    }
}

TEST(HelpExamples, SettingsInTheManualPageWorkAsPrinted)
{
    const std::string page = readAll(LOFTBAR_MANUAL_PAGE);
    const auto found = blocks(page, ".EX\n", ".EE\n");
    ASSERT_FALSE(found.empty());
    for (std::string block : found) {
        // In roff "\-" is a minus sign, "\e" a backslash, and "\&" prints nothing.
        replaceAll(block, "\\-", "-");
        replaceAll(block, "\\e", "\\");
        replaceAll(block, "\\&", "");
        expectEveryKeyTakesEffect("\n" + block, "manual page");
    }
}

} // namespace
} // namespace loftbar
