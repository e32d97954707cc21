#include "core/launcher.h"

#include "core/execute_errors.h"
#include "core/process_starter.h"
#include "core/text.h"

namespace loftbar {

CommandSplit splitAtFirstBlank(std::string_view text)
{
    const auto blank = text.find(' ');
    if (blank == std::string_view::npos)
        return {std::string(text), {}};
    return {std::string(text.substr(0, blank)), std::string(text.substr(blank + 1))};
}

Launcher::Launcher(ProcessStarter& starter, ExecuteErrorBox& errorBox)
    : m_starter(starter), m_errorBox(errorBox)
{
}

void Launcher::RunCommandLine(std::string_view text)
{
    auto split = splitAtFirstBlank(firstCharacters(text, MaxTextLength));
    ExecParams = std::move(split.params);
    ExecFileName = std::move(split.program);
    ExecuteFile();
}

std::uint16_t Launcher::ExecuteFile()
{
    ExecResult = m_starter.shellExecute(firstCharacters(ExecFileName, MaxTextLength),
                                        firstCharacters(ExecParams, MaxTextLength));
    if (ExecResult < 32)
        m_errorBox.showExecuteError(executeErrorText(ExecResult));
    return ExecResult;
}

void Launcher::StartDirect(std::string_view text)
{
    m_starter.winExec(firstCharacters(text, MaxTextLength));
}

} // namespace loftbar
