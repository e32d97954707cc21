#include "core/run_line.h"

#include "core/text.h"
#include "core/version.h"

namespace loftbar {

CommandSplit splitRunLine(std::string_view line)
{
    if (line.starts_with('"')) {
        const auto close = line.find('"', 1);
        if (close != std::string_view::npos) {
            std::string_view rest = line.substr(close + 1);
            if (rest.starts_with(' '))
                rest.remove_prefix(1);
            return {std::string(line.substr(1, close - 1)), std::string(rest)};
        }
    }
    return splitAtFirstBlank(line);
}

std::string withHomeFolder(std::string_view program, std::string_view home)
{
    if (home.empty() || !(program == "~" || program.starts_with("~/")))
        return std::string(program);
    std::string folder(home);
    // "/" as home must not give "//bin".
    while (folder.size() > 1 && folder.ends_with('/'))
        folder.pop_back();
    std::string_view rest = program.substr(1);
    if (folder == "/" && rest.starts_with('/'))
        rest.remove_prefix(1);
    return folder + std::string(rest);
}

ChosenFileLine runLineForChosenFile(std::string_view path)
{
    // The line holds no control characters, and a path without its own
    // would name another file.
    for (const char c : path)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            return {{}, ChosenFileRefusal::ControlCharacter};
    std::string line(path);
    if (line.find(' ') != std::string::npos)
        line = '"' + line + '"';
    // The run line has no escape for a quote: a quote inside the quotes
    // would end the name there and start the rest as parameters.
    const CommandSplit split = splitRunLine(line);
    if (split.program != path || !split.params.empty())
        return {{}, ChosenFileRefusal::CannotBeSplit};
    if (firstCharacters(line, RunLineMaxLength).size() < line.size())
        return {{}, ChosenFileRefusal::TooLong};
    return {line, ChosenFileRefusal::None};
}

std::string aboutText()
{
    return std::string("Quilmark Loftbar ") + LoftbarVersion +
           ": a tiny bar that keeps time, memory, CD and programs at hand";
}

} // namespace loftbar
