#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace loftbar {

class ProcessStarter;
class StartupNotifier;
struct Application;

// Shows the "Execute error" box for a failed start, owned by the active window:
// its sentence, and what was tried under it.
class ExecuteErrorBox
{
public:
    virtual ~ExecuteErrorBox() = default;
    virtual void showExecuteError(std::string_view text, std::string_view tried) = 0;
};

struct CommandSplit
{
    std::string program;
    std::string params;
};

// Splits at the first blank only: the program is what comes before it, the
// parameters everything after it, unchanged. Tabs do not separate.
CommandSplit splitAtFirstBlank(std::string_view text);

// The three ways of starting a program, with the shared launch buffers.
class Launcher
{
public:
    Launcher(ProcessStarter& starter, ExecuteErrorBox& errorBox);

    // Splits `text` at the first blank into ExecFileName and ExecParams and
    // runs ExecuteFile; its result is not used. Refused, changing nothing,
    // while a start is under way.
    void RunCommandLine(std::string_view text);

    // Starts ExecFileName with ExecParams. Once the result is known it is
    // stored in ExecResult, a value below 32 is shown in the "Execute error"
    // box, and then it is handed to `then`. Returns false and starts nothing
    // while an earlier start still waits for its result: a second request is
    // refused, not queued.
    bool ExecuteFile(std::function<void(std::uint16_t result)> then = {});

    // A start waits for its result (a document's application being looked up).
    bool busy() const { return m_busy; }

    // Starts a whole command line and reports nothing, whatever happens.
    void StartDirect(std::string_view text);

    // Starts an installed application with its own arguments in its own
    // folder, with a startup notice when its entry asks for one; a failure
    // is shown in the "Execute error" box, and the result handed to `then`.
    // Refused like ExecuteFile while a start waits for its result.
    // `eventTime` is the X server time of the key or click that asked.
    bool StartApplication(const Application& application, unsigned long eventTime,
                          std::function<void(std::uint16_t result)> then = {});

    // Where startup notices go; none (null) by default.
    void setStartupNotifier(StartupNotifier* notifier) { m_notifier = notifier; }

    std::string ExecFileName;
    std::string ExecParams;
    std::uint16_t ExecResult = 0;

private:
    ProcessStarter& m_starter;
    ExecuteErrorBox& m_errorBox;
    StartupNotifier* m_notifier = nullptr;
    bool m_busy = false;
};

} // namespace loftbar
