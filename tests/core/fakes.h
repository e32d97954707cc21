#pragma once

#include "core/launcher.h"
#include "core/process_starter.h"

#include <cstdint>
#include <string>
#include <vector>

namespace loftbar::testing_support {

// Records every start and answers shell starts with a chosen result.
class RecordingStarter : public ProcessStarter
{
public:
    struct ShellCall
    {
        std::string file;
        std::string params;
        bool operator==(const ShellCall&) const = default;
    };

    std::uint16_t shellExecute(std::string_view file, std::string_view params) override
    {
        shellCalls.push_back({std::string(file), std::string(params)});
        return result;
    }
    void winExec(std::string_view commandLine) override { directStarts.emplace_back(commandLine); }

    std::uint16_t result = ExecResultValue::Started;
    std::vector<ShellCall> shellCalls;
    std::vector<std::string> directStarts;
};

class RecordingErrorBox : public ExecuteErrorBox
{
public:
    void showExecuteError(std::string_view text) override { shown.emplace_back(text); }
    std::vector<std::string> shown;
};

} // namespace loftbar::testing_support
