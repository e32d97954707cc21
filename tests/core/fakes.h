/*
 * Gives launcher tests a process starter that starts nothing and an error box that shows nothing;
 * both keep their arguments as owned strings or copies for later comparison. The starter passes
 * `result` to the callback inside the call itself, or parks the callback in `held` until answer()
 * delivers a value of the test's choice.
 */
#pragma once

#include "core/launcher.h"
#include "core/process_starter.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace loftbar::testing_support {

// Records every start and answers shell starts with a chosen result, at
// once or, with `holdResults`, when the test calls answer().
class RecordingStarter : public ProcessStarter
{
public:
    struct ShellCall
    {
        std::string file;
        std::string params;
        bool operator==(const ShellCall&) const = default;
    };

    void shellExecute(std::string_view file, std::string_view params, Done done) override
    {
        shellCalls.push_back({std::string(file), std::string(params)});
        if (holdResults)
            held.push_back(std::move(done));
        else
            done(result);
    }
    // Hands `value` to the oldest start still waiting for its result.
    void answer(std::uint16_t value)
    {
        // Taken out of `held` before it runs, since the callback may start something else and so
        // change the vector. At least one start must be waiting: front() of an empty vector is
        // undefined.
        Done done = std::move(held.front());
        held.erase(held.begin());
        done(value);
    }
    // Has no callback, so neither `result` nor `holdResults` matters here.
    void winExec(std::string_view commandLine) override { directStarts.emplace_back(commandLine); }
    void startProgram(const ProgramStart& start, Done done) override
    {
        programStarts.push_back(start);
        if (holdResults)
            held.push_back(std::move(done));
        else
            done(result);
    }

    std::uint16_t result = ExecResultValue::Started;
    bool holdResults = false;
    // Shell and program starts share this queue; answer() goes by age, not by kind.
    std::vector<Done> held;
    std::vector<ShellCall> shellCalls;
    std::vector<std::string> directStarts;
    std::vector<ProgramStart> programStarts;
};

class RecordingErrorBox : public ExecuteErrorBox
{
public:
    void showExecuteError(std::string_view text, std::string_view what) override
    {
        shown.emplace_back(text);
        tried.emplace_back(what);
    }
    std::vector<std::string> shown;
    std::vector<std::string> tried;
};

} // namespace loftbar::testing_support
