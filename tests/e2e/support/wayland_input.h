#pragma once

#include <QPoint>
#include <QSize>
#include <memory>
#include <string>

namespace loftbar::e2e {

// A pointer and a keyboard of the test's own on a Wayland compositor, held
// for the whole session: KWin's fake input, or else wlroots' virtual pointer
// and virtual keyboard (sway moves the focus whenever a keyboard is added).
// Each call returns once the compositor has handled it. Codes are evdev's.
class WaylandInput
{
public:
    // `socket`: the compositor's socket, a full path or a name in
    // XDG_RUNTIME_DIR. `screen`: the extent absolute motion is given in.
    WaylandInput(const std::string& socket, QSize screen);
    ~WaylandInput();
    WaylandInput(const WaylandInput&) = delete;
    WaylandInput& operator=(const WaylandInput&) = delete;

    void movePointer(QPoint at);
    void button(int code, bool down);
    void key(int code, bool down);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace loftbar::e2e
