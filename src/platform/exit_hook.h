#pragma once

#include <functional>

namespace loftbar {

// Work that must be done however the program ends through exit(): Qt's X11
// platform calls exit(1) when the X connection breaks, past the clean-up at
// the end of main. A hook runs once, at such an exit, newest first; it is
// dropped unrun when its owner goes first, as at every ordinary end. Made
// and destroyed on the main thread.
class ExitHook
{
public:
    explicit ExitHook(std::function<void()> hook);
    ~ExitHook();
    ExitHook(const ExitHook&) = delete;
    ExitHook& operator=(const ExitHook&) = delete;

private:
    static void runAll();

    std::function<void()> m_hook;
};

} // namespace loftbar
