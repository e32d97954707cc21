#pragma once

#include <string>
#include <string_view>
#include <vector>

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

// A startup id for the `sequence`-th start by the process `pid` on `host`:
// unique, naming the program, ending in "_TIME<time>" so that the window
// manager can tell a fresh start from a stale one (no time: no suffix).
std::string startupId(std::string_view host, long pid, const StartupNotice& notice,
                      unsigned long sequence);

// The "new:" message announcing a start with id `id` on `screen`.
std::string startupNewMessage(std::string_view id, const StartupNotice& notice, int screen);
// The "remove:" message ending the notice `id`.
std::string startupRemoveMessage(std::string_view id);

// A message as the X client messages carry it: with its ending zero byte,
// in pieces of 20 bytes, the last one padded with zero bytes.
std::vector<std::string> startupMessagePieces(std::string_view message);

} // namespace loftbar
