// Desktop Entry files as the run dialog reads them: the file parsed in a
// locale, its Exec split and expanded, the application matched and its run
// line made, which must start exactly the application's arguments.
#include "core/applications.h"
#include "core/command_words.h"
#include "core/desktop_entry.h"
#include "core/desktop_exec.h"
#include "core/run_line.h"
#include "fuzz_check.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const char* locale : {"C", "de_DE.UTF-8@euro"}) {
        const auto entry = loftbar::parseDesktopEntry(text, locale);
        if (!entry)
            continue;
        loftbar::offeredApplication(*entry, "XFCE:GNOME",
                                    [](std::string_view program) { return !program.empty(); });
        const auto application =
            loftbar::applicationFromEntry(*entry, "f.desktop", "/a/f.desktop", "xterm");
        if (!application)
            continue;
        FUZZ_CHECK(!application->arguments.empty());
        loftbar::applicationMatches(*application, entry->name);
        loftbar::applicationMatches(*application, text.substr(0, 40));
        if (!application->runLine.empty()) {
            const auto split = loftbar::splitRunLine(application->runLine);
            std::vector<std::string> back{split.program};
            for (auto& word : loftbar::splitCommandWords(split.params))
                back.push_back(std::move(word));
            FUZZ_CHECK(back == application->arguments);
        }
    }
    // The Exec value alone, as any text can be one.
    if (const auto words = loftbar::splitExec(text))
        loftbar::expandFieldCodes(*words, {"icon", "Name", "/f.desktop"});
    loftbar::foldForMatch(text);
    return 0;
}
