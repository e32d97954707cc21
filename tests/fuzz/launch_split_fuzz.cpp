// The launch split: a command text split into words, a run-dialog line split
// into program and parameters, and the line made for a browsed file.
#include "core/command_words.h"
#include "core/launcher.h"
#include "core/run_line.h"
#include "fuzz_check.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    std::size_t wordBytes = 0;
    for (const auto& word : loftbar::splitCommandWords(text))
        wordBytes += word.size();
    // Splitting only removes separators and quotes.
    FUZZ_CHECK(wordBytes <= text.size());

    const auto atBlank = loftbar::splitAtFirstBlank(text);
    if (text.find(' ') != std::string_view::npos)
        FUZZ_CHECK(atBlank.program + ' ' + atBlank.params == text);
    else
        FUZZ_CHECK(atBlank.program == text && atBlank.params.empty());

    loftbar::splitRunLine(text);

    // A browsed file's line starts exactly that file, or is refused.
    const auto chosen = loftbar::runLineForChosenFile(text);
    if (chosen.refusal == loftbar::ChosenFileRefusal::None) {
        const auto split = loftbar::splitRunLine(chosen.line);
        FUZZ_CHECK(split.program == text);
        FUZZ_CHECK(split.params.empty());
    }
    return 0;
}
