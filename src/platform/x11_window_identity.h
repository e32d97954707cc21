#pragma once

#include "core/window_identity.h"

namespace loftbar {

// Sets WM_CLASS and WM_ICON_NAME through Xlib on Qt's own X connection.
// A window given an icon name stops reporting its property changes to Qt.
// Does nothing on platforms other than xcb.
class X11WindowIdentity final : public WindowIdentity
{
public:
    void setWindowClass(std::uintptr_t window, std::string_view className) override;
    void setIconName(std::uintptr_t window, std::string_view text) override;

private:
    std::uintptr_t m_quietWindow = 0;
};

} // namespace loftbar
