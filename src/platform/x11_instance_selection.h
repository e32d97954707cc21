#pragma once

#include <memory>
#include <string>

namespace loftbar {

// One bar per X server, marked as window managers and tray hosts mark
// theirs (a manager selection, ICCCM 2.8): the selection LOFTBAR_S0 owned
// by a window of a bare xcb connection of its own, taken before any Qt
// window exists. Only clients of that display can touch it, no file or
// folder is involved, and the server frees it when the connection goes,
// however the bar ends.
class X11InstanceSelection
{
public:
    enum class State
    {
        Owned,          // this bar is the one
        OwnedByAnother, // another bar runs on this server
        NoDisplay       // no X server could be reached: error() says why
    };

    // Connects to `display` ($DISPLAY when empty) and tries to take the
    // selection; the server is grabbed meanwhile, so that of two bars
    // starting at once one alone wins.
    explicit X11InstanceSelection(const std::string& display = {});
    // Closes the connection, which frees the selection.
    ~X11InstanceSelection();
    X11InstanceSelection(const X11InstanceSelection&) = delete;
    X11InstanceSelection& operator=(const X11InstanceSelection&) = delete;

    State state() const { return m_state; }
    const std::string& error() const { return m_error; }

    // The connection's descriptor, readable when the server sends something
    // or the connection breaks; -1 without a connection.
    int descriptor() const;
    // Reads what the server sent; false once the connection is lost.
    bool stillConnected();

private:
    struct Connection;
    std::unique_ptr<Connection> m_connection;
    State m_state = State::NoDisplay;
    std::string m_error;
};

} // namespace loftbar
