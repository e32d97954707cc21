// The settings file: any bytes read as a profile and loaded into the record,
// through the file entry the bar uses as well as from a stream.
#include "core/profile.h"
#include "core/settings.h"
#include "core/text.h"
#include "fuzz_check.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace {

// Checks a loaded text for valid UTF-8 and for a length of at most `limit` characters, as
// firstCharacters counts them.
void checkText(const std::string& text, std::size_t limit)
{
    FUZZ_CHECK(loftbar::isValidUtf8(text));
    // The cut text has the same number of bytes only if nothing was cut off, so comparing sizes
    // checks the character limit without counting characters here.
    FUZZ_CHECK(loftbar::firstCharacters(text, limit).size() == text.size());
}

bool sameSettings(const loftbar::TBarSettings& a, const loftbar::TBarSettings& b)
{
    return a.FontsShow == b.FontsShow && a.Moveable == b.Moveable && a.Left == b.Left &&
           a.Top == b.Top && a.FontsSample == b.FontsSample && a.RunFirst == b.RunFirst &&
           a.UserCommand == b.UserCommand && a.UserCaption == b.UserCaption && a.scale == b.scale &&
           a.cdDevice == b.cdDevice && a.cdAudio == b.cdAudio &&
           a.controlCommand == b.controlCommand && a.calculatorCommand == b.calculatorCommand &&
           a.terminalCommand == b.terminalCommand && a.logoutCommand == b.logoutCommand &&
           a.restartCommand == b.restartCommand && a.rebootCommand == b.rebootCommand &&
           a.desktopManaged == b.desktopManaged && a.runHistory == b.runHistory;
}

// A private folder for the settings files, made once for the whole run and
// removed at its end.
const std::filesystem::path& settingsFolder()
{
    // Never destroyed, so that it is still there when it is removed at exit.
    static const std::filesystem::path* const folder = [] {
        std::string name =
            (std::filesystem::temp_directory_path() / "loftbar-settings-fuzz-XXXXXX").string();
        FUZZ_CHECK(::mkdtemp(name.data()) != nullptr);
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(settingsFolder(), ignored);
        });
        return new std::filesystem::path(name);
    }();
    return *folder;
}

// The file the bar reads, through its own entry: the bytes as a file, and
// for one first byte in sixteen the same followed by zeros past the size
// limit (a sparse file), of which only the whole lines within the limit
// count. Reading a mebibyte each time is slow, hence not for every input.
void checkFileEntry(const std::string& bytes)
{
    const auto file = settingsFolder() / "loftbar.ini";
    const bool huge = !bytes.empty() && (static_cast<unsigned char>(bytes[0]) & 0x0F) == 0x0F;
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << bytes;
    }
    if (huge)
        std::filesystem::resize_file(file, loftbar::SettingsReadLimit + 1 + bytes.size());
    int notes = 0;
    std::vector<loftbar::SettingsMistake> fromFile;
    const auto read = loftbar::LoadSettings(
        file, [&notes](const std::string&) { ++notes; }, &fromFile);
    FUZZ_CHECK(notes == (huge ? 1 : 0));

    const std::string kept = huge ? bytes.substr(0, bytes.rfind('\n') + 1) : bytes;
    std::istringstream stream(kept);
    std::vector<loftbar::SettingsMistake> fromStream;
    FUZZ_CHECK(sameSettings(read, loftbar::LoadSettings(stream, &fromStream)));
    FUZZ_CHECK(fromFile.size() == fromStream.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    checkFileEntry(bytes);

    std::istringstream stream(bytes);
    const loftbar::TBarSettings settings = loftbar::LoadSettings(stream);
    checkText(settings.FontsSample, loftbar::MaxTextLength);
    for (const auto& text : settings.RunFirst)
        checkText(text, loftbar::MaxTextLength);
    for (const auto& text : settings.UserCommand)
        checkText(text, loftbar::MaxTextLength);
    for (const auto& caption : settings.UserCaption)
        checkText(caption, loftbar::MaxCaptionLength);
    for (const auto* text :
         {&settings.cdDevice, &settings.cdAudio, &settings.controlCommand,
          &settings.calculatorCommand, &settings.terminalCommand, &settings.logoutCommand,
          &settings.restartCommand, &settings.rebootCommand})
        checkText(*text, loftbar::MaxTextLength);

    // The text and the stream of the same bytes read alike.
    constexpr std::array<loftbar::ProfileKey, 3> keys{
        {{"Position", "Left"}, {"Usermenu", "caption1"}, {"fonts", "SAMPLE"}}};
    const loftbar::ProfileReader fromText(std::string_view(bytes), keys);
    std::istringstream again(bytes);
    const loftbar::ProfileReader fromStream(again, keys);
    for (const auto& key : keys) {
        const std::string text = fromText.readText(key.section, key.key, "-");
        FUZZ_CHECK(text == fromStream.readText(key.section, key.key, "-"));
        checkText(text, loftbar::MaxTextLength);
        FUZZ_CHECK(fromText.readInteger(key.section, key.key, 7) ==
                   fromStream.readInteger(key.section, key.key, 7));
    }
    return 0;
}
