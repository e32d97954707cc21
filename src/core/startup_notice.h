#pragma once

#include <string>

namespace loftbar {

// What a desktop is told of a program being started, so that it can show a
// busy pointer or a task button until the program's window comes.
struct StartupNotice
{
    std::string name;        // the application's name
    std::string icon;        // its icon, as its entry names it
    std::string program;     // the program file started
    std::string application; // the desktop file id
    unsigned long time = 0;  // the X server time of the key or click that started it
};

// Tells the desktop of starts. The started program ends its own notice when
// its window shows; a start that failed is ended here.
class StartupNotifier
{
public:
    virtual ~StartupNotifier() = default;
    // Announces a start and gives its id for the program's
    // DESKTOP_STARTUP_ID; empty when nothing could be announced.
    virtual std::string begin(const StartupNotice& notice) = 0;
    // Withdraws the notice of a start that did not happen.
    virtual void end(const std::string& id) = 0;
};

} // namespace loftbar
