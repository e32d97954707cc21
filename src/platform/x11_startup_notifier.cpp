/*
 * Announces the start and end of a launch by broadcasting text messages to the root window over
 * Qt's X connection. Both public calls go through a lazy setup that makes the sending window and
 * the two message types. The id that begin returns must be handed to end later; an empty one,
 * given when there is no display, sends nothing.
 */
#include "platform/x11_startup_notifier.h"

#include "platform/x11_display.h"

#include <X11/Xlib.h>
#include <climits>
#include <cstring>
#include <unistd.h>

namespace loftbar {

X11StartupNotifier::X11StartupNotifier() = default;

X11StartupNotifier::~X11StartupNotifier()
{
    if (m_display && m_window)
        XDestroyWindow(m_display, m_window);
}

bool X11StartupNotifier::connect()
{
    // The window doubles as the mark that setup is done; without a display it stays 0 and the next
    // call tries again.
    if (m_window)
        return true;
    m_display = qtX11Display();
    if (!m_display)
        return false;
    // An unmapped window of our own names the sender, as the protocol asks.
    const Window root = DefaultRootWindow(m_display);
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    m_window = XCreateWindow(m_display, root, -100, -100, 1, 1, 0, CopyFromParent, InputOnly,
                             CopyFromParent, CWOverrideRedirect, &attributes);
    m_begin = internAtom(m_display, "_NET_STARTUP_INFO_BEGIN");
    m_more = internAtom(m_display, "_NET_STARTUP_INFO");
    return m_window != 0;
}

std::string X11StartupNotifier::begin(const StartupNotice& notice)
{
    if (!connect())
        return {};
    char host[HOST_NAME_MAX + 1] = {};
    if (::gethostname(host, sizeof host - 1) != 0)
        std::strcpy(host, "localhost");
    const std::string id = startupId(host, static_cast<long>(::getpid()), notice, ++m_sequence);
    send(startupNewMessage(id, notice, DefaultScreen(m_display)));
    return id;
}

void X11StartupNotifier::end(const std::string& id)
{
    if (!id.empty() && connect())
        send(startupRemoveMessage(id));
}

void X11StartupNotifier::send(const std::string& message)
{
    const Window root = DefaultRootWindow(m_display);
    bool first = true;
    for (const auto& piece : startupMessagePieces(message)) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.display = m_display;
        event.xclient.window = m_window;
        // The first piece alone carries the begin type; the same window in each lets receivers
        // join them.
        event.xclient.message_type = first ? m_begin : m_more;
        event.xclient.format = 8;
        // A format 8 message holds 20 data bytes, so each piece must supply at least that many.
        std::memcpy(event.xclient.data.b, piece.data(), 20);
        XSendEvent(m_display, root, False, PropertyChangeMask, &event);
        first = false;
    }
    XFlush(m_display);
}

} // namespace loftbar
