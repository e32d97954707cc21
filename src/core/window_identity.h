#pragma once

#include <cstdint>
#include <string_view>

namespace loftbar {

// Names a top-level window for the window system: its class, which scripts
// and window managers match on, and its icon name, which task lists show.
class WindowIdentity
{
public:
    virtual ~WindowIdentity() = default;
    virtual void setWindowClass(std::uintptr_t window, std::string_view className) = 0;
    virtual void setIconName(std::uintptr_t window, std::string_view text) = 0;
};

} // namespace loftbar
