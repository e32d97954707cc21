// The program's own command line: arguments (separated by NUL bytes in the
// input) joined, split into parameters, and made into the one command.
#include "core/command_line.h"
#include "core/text.h"
#include "fuzz_check.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Characters as the 255 limit counts them: a valid UTF-8 sequence, or a
// byte that is not part of one.
std::size_t characterCount(std::string_view text)
{
    std::size_t count = 0;
    while (!text.empty()) {
        const auto lead = static_cast<unsigned char>(text.front());
        std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        if (length > text.size() || !loftbar::isValidUtf8(text.substr(0, length)))
            length = 1;
        text.remove_prefix(length);
        ++count;
    }
    return count;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> arguments;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= input.size(); ++i)
        if (i == input.size() || input[i] == '\0') {
            arguments.emplace_back(input.substr(start, i - start));
            start = i + 1;
        }

    const std::string line = loftbar::joinArguments(arguments);
    const auto parameters = loftbar::commandLineParameters(line);
    std::string whole;
    for (const auto& parameter : parameters) {
        FUZZ_CHECK(!parameter.empty());
        for (const char c : parameter)
            FUZZ_CHECK(static_cast<unsigned char>(c) > 32);
        whole += parameter + ' ';
    }
    if (loftbar::commandLineMode(parameters) != loftbar::CommandLineMode::Command)
        return 0;

    const std::string command = loftbar::commandFromParameters(parameters);
    FUZZ_CHECK(std::string_view(whole).starts_with(command));
    FUZZ_CHECK(characterCount(command) <= loftbar::MaxTextLength);
    if (characterCount(whole) <= loftbar::MaxTextLength)
        FUZZ_CHECK(command == whole);
    // A cut never leaves half a character behind.
    if (loftbar::isValidUtf8(whole))
        FUZZ_CHECK(loftbar::isValidUtf8(command));
    return 0;
}
