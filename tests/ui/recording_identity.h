#pragma once

#include "core/window_identity.h"

#include <map>
#include <string>

namespace loftbar {

// Remembers the class and icon name given to each native window.
class RecordingIdentity : public WindowIdentity
{
public:
    void setWindowClass(std::uintptr_t window, std::string_view className) override
    {
        classes[window] = std::string(className);
    }
    void setIconName(std::uintptr_t window, std::string_view text) override
    {
        iconNames[window] = std::string(text);
    }
    std::map<std::uintptr_t, std::string> classes;
    std::map<std::uintptr_t, std::string> iconNames;
};

} // namespace loftbar
