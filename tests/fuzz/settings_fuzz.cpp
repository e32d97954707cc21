// The settings file: any bytes read as a profile and loaded into the record.
#include "core/profile.h"
#include "core/settings.h"
#include "core/text.h"
#include "fuzz_check.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>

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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    std::istringstream stream(bytes);
    const loftbar::TBarSettings settings = loftbar::LoadSettings(stream);
    checkText(settings.FontsSample, loftbar::MaxTextLength);
    for (const auto& text : settings.RunFirst)
        checkText(text, loftbar::MaxTextLength);
    for (const auto& text : settings.UserCommand)
        checkText(text, loftbar::MaxTextLength);
    for (const auto& caption : settings.UserCaption)
        checkText(caption, loftbar::MaxCaptionLength);
    // The list holds pointers, so the eight strings are checked in place and not copied into it.
    for (const auto* text :
         {&settings.cdDevice, &settings.cdAudio, &settings.controlCommand,
          &settings.calculatorCommand, &settings.terminalCommand, &settings.logoutCommand,
          &settings.restartCommand, &settings.rebootCommand})
        checkText(*text, loftbar::MaxTextLength);

    // The text and the stream of the same bytes read alike.
    constexpr std::array<loftbar::ProfileKey, 3> keys{
        {{"Position", "Left"}, {"Usermenu", "caption1"}, {"fonts", "SAMPLE"}}};
    const loftbar::ProfileReader fromText(std::string_view(bytes), keys);
    // This needs a stream of its own, because LoadSettings has already read from the first one.
    std::istringstream again(bytes);
    const loftbar::ProfileReader fromStream(again, keys);
    for (const auto& key : keys) {
        // A key the input lacks should come back as "-" from both readers, so they must also agree
        // on what is missing.
        const std::string text = fromText.readText(key.section, key.key, "-");
        FUZZ_CHECK(text == fromStream.readText(key.section, key.key, "-"));
        checkText(text, loftbar::MaxTextLength);
        // Text that is no number, or too large a one, has to end in the same value from both
        // readers, whatever that value is.
        FUZZ_CHECK(fromText.readInteger(key.section, key.key, 7) ==
                   fromStream.readInteger(key.section, key.key, 7));
    }
    return 0;
}
