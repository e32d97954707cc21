/*
 * Lets one bar run per X server by owning a selection through a small hidden window. The
 * constructor connects, takes the selection if nobody has it and announces itself; m_state and
 * m_error tell how that went. The connection is kept only by the owner, because the server drops
 * the window, and the selection with it, when the connection closes. Afterwards descriptor and
 * stillConnected let the caller notice the loss of the server.
 */
#include "platform/x11_instance_selection.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

namespace loftbar {

namespace {

// Named as manager selections are, for the server's first screen: one bar
// per server, whichever screen it shows on.
constexpr const char* SelectionName = "LOFTBAR_S0";

// xcb allocates replies with malloc, so they go back through free, not delete.
template <typename Reply> struct FreeReply
{
    void operator()(Reply* reply) const { std::free(reply); }
};
template <typename Reply> using ReplyPtr = std::unique_ptr<Reply, FreeReply<Reply>>;

xcb_atom_t internAtom(xcb_connection_t* connection, const char* name)
{
    // Sends the request and waits for its answer; an error or a broken connection gives a null
    // reply, returned as no atom.
    const ReplyPtr<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, std::strlen(name), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

xcb_window_t selectionOwner(xcb_connection_t* connection, xcb_atom_t selection)
{
    const ReplyPtr<xcb_get_selection_owner_reply_t> reply(xcb_get_selection_owner_reply(
        connection, xcb_get_selection_owner(connection, selection), nullptr));
    return reply ? reply->owner : xcb_window_t(XCB_WINDOW_NONE);
}

// A server time for the selection, as ICCCM asks (never CurrentTime): the
// time of a property change on the window itself.
xcb_timestamp_t serverTime(xcb_connection_t* connection, xcb_window_t window)
{
    // Appending zero bytes leaves the property's value as it was but still causes a
    // PropertyNotify, which carries the server's time. The window must have selected property
    // events, or the wait below would not end.
    xcb_change_property(connection, XCB_PROP_MODE_APPEND, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING,
                        8, 0, nullptr);
    xcb_flush(connection);
    while (xcb_generic_event_t* event = xcb_wait_for_event(connection)) {
        // The top bit marks events sent by another client: 0x9c and 0x1c both count as
        // PropertyNotify (28).
        const bool property = (event->response_type & ~0x80) == XCB_PROPERTY_NOTIFY;
        const xcb_timestamp_t time =
            property ? reinterpret_cast<xcb_property_notify_event_t*>(event)->time : 0;
        std::free(event);
        if (property)
            return time;
    }
    // Reached when the connection breaks, as xcb_wait_for_event then returns null; the constructor
    // checks for that later.
    return XCB_CURRENT_TIME;
}

} // namespace

struct X11InstanceSelection::Connection
{
    xcb_connection_t* connection = nullptr;
    ~Connection()
    {
        if (connection)
            xcb_disconnect(connection);
    }
};

X11InstanceSelection::X11InstanceSelection(const std::string& display)
    : m_connection(std::make_unique<Connection>())
{
    xcb_connection_t* connection =
        xcb_connect(display.empty() ? nullptr : display.c_str(), nullptr);
    // Stored before the check: xcb_connect returns an object even on failure, and that too must be
    // disconnected.
    m_connection->connection = connection;
    const char* name = display.empty() ? std::getenv("DISPLAY") : display.c_str();
    if (xcb_connection_has_error(connection) != 0) {
        m_error = (name && *name) ? "cannot open X display \"" + std::string(name) + "\""
                                  : "no X display: DISPLAY is not set";
        m_connection.reset();
        return;
    }
    // The first screen's root, whatever screen the display text names, to match the selection's
    // name.
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const xcb_window_t window = xcb_generate_id(connection);
    // The values follow the order of the mask bits: override_redirect 1, then the event mask. The
    // window is not mapped, so it does not show.
    const std::uint32_t values[] = {1, XCB_EVENT_MASK_PROPERTY_CHANGE};
    xcb_create_window(connection, 0, window, screen->root, -1, -1, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT,
                      XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
    // Atom and time are fetched before the grab, which holds up every other client of the server.
    const xcb_atom_t selection = internAtom(connection, SelectionName);
    const xcb_timestamp_t time = serverTime(connection, window);

    // Looked at and taken in one step: of two bars starting at once, the
    // second sees the first one's window.
    xcb_grab_server(connection);
    const bool free = selectionOwner(connection, selection) == XCB_WINDOW_NONE;
    if (free)
        xcb_set_selection_owner(connection, window, selection, time);
    // Read back, since the server ignores a request whose time is older than the selection's last
    // change.
    const bool owned = free && selectionOwner(connection, selection) == window;
    xcb_ungrab_server(connection);
    // Without the flush the ungrab could stay in the buffer and leave the server held.
    xcb_flush(connection);
    if (xcb_connection_has_error(connection) != 0) {
        m_error = "the X connection broke while looking for another bar";
        m_connection.reset();
        return;
    }
    if (!owned) {
        m_state = State::OwnedByAnother;
        m_connection.reset();
        return;
    }
    m_state = State::Owned;

    // Tells those who wait for a manager that one has come (ICCCM 2.8).
    xcb_client_message_event_t message{};
    // The data are the time, the selection and its new owner, sent to the clients that listen for
    // structure events on the root.
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = screen->root;
    message.type = internAtom(connection, "MANAGER");
    message.data.data32[0] = time;
    message.data.data32[1] = selection;
    message.data.data32[2] = window;
    xcb_send_event(connection, 0, screen->root, XCB_EVENT_MASK_STRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(connection);
}

// Closing the connection here gives the selection up, so the next bar finds it free.
X11InstanceSelection::~X11InstanceSelection() = default;

// -1 unless the selection is owned. When it turns readable, call stillConnected, which empties the
// queue.
int X11InstanceSelection::descriptor() const
{
    return m_connection ? xcb_get_file_descriptor(m_connection->connection) : -1;
}

bool X11InstanceSelection::stillConnected()
{
    if (!m_connection)
        return false;
    // A take-over (SelectionClear) changes nothing: the bar runs on.
    while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection->connection))
        std::free(event);
    // A null event means either an empty queue or a broken connection; this tells them apart.
    return xcb_connection_has_error(m_connection->connection) == 0;
}

} // namespace loftbar
