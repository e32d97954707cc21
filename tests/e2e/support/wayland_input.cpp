/*
 * Sends pointer, button and key events to a compositor as an ordinary Wayland client. The
 * constructor connects, collects the offered globals in one round trip and picks a way in: KDE's
 * fake input if it is there, otherwise a virtual pointer and keyboard on the first seat. Later
 * events follow the same choice by testing `fake`. Each ends in a round trip, so the compositor
 * has processed the request when the method returns.
 */
#include "support/wayland_input.h"

#include "fake-input-client-protocol.h"
#include "virtual-keyboard-unstable-v1-client-protocol.h"
#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

#include <chrono>
#include <cstring>
#include <linux/input-event-codes.h>
#include <stdexcept>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

namespace loftbar::e2e {
namespace {

// The protocol carries time in 32 bits, so the value wraps after about 49.7 days of the steady
// clock.
std::uint32_t nowMs()
{
    return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
}

std::uint32_t state(bool down)
{
    return down ? WL_POINTER_BUTTON_STATE_PRESSED : WL_POINTER_BUTTON_STATE_RELEASED;
}

} // namespace

struct WaylandInput::Impl
{
    wl_display* display = nullptr;
    wl_registry* registry = nullptr;
    wl_seat* seat = nullptr;
    org_kde_kwin_fake_input* fake = nullptr;
    zwlr_virtual_pointer_manager_v1* pointerManager = nullptr;
    zwp_virtual_keyboard_manager_v1* keyboardManager = nullptr;
    zwlr_virtual_pointer_v1* pointer = nullptr;
    zwp_virtual_keyboard_v1* keyboard = nullptr;
    QSize screen;

    // Runs for each global the compositor announces, with the Impl as `data`. Unknown interfaces
    // are passed over, and a field whose interface isn't offered stays null, which the constructor
    // tests.
    static void global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                       std::uint32_t version)
    {
        auto* self = static_cast<Impl*>(data);
        const auto is = [&](const wl_interface& wanted) {
            return std::strcmp(interface, wanted.name) == 0;
        };
        // With several seats the first one is kept. The fake input below is bound at version 4 or
        // lower: an offer of 5 gives 4 and an offer of 3 gives 3, since asking for more than is
        // offered is a protocol error.
        if (is(wl_seat_interface) && !self->seat)
            self->seat =
                static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
        else if (is(org_kde_kwin_fake_input_interface))
            self->fake = static_cast<org_kde_kwin_fake_input*>(wl_registry_bind(
                registry, name, &org_kde_kwin_fake_input_interface, std::min(version, 4u)));
        else if (is(zwlr_virtual_pointer_manager_v1_interface))
            self->pointerManager = static_cast<zwlr_virtual_pointer_manager_v1*>(
                wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
        else if (is(zwp_virtual_keyboard_manager_v1_interface))
            self->keyboardManager = static_cast<zwp_virtual_keyboard_manager_v1*>(
                wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1));
    }
    // Needed although it does nothing: libwayland aborts when an event arrives for a listener
    // entry that is null.
    static void globalRemove(void*, wl_registry*, std::uint32_t) {}

    // A US keymap: XWayland takes the compositor's, and the tests look key
    // codes up in XWayland's.
    void uploadKeymap()
    {
        xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
        xkb_rule_names names{};
        names.layout = "us";
        xkb_keymap* keymap =
            context ? xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS)
                    : nullptr;
        // Each step runs only if the one before gave a result, so the single check of `text`
        // covers all three.
        char* text = keymap ? xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1) : nullptr;
        if (!text)
            throw std::runtime_error("cannot make a keymap for the virtual keyboard");
        // Counts the closing zero byte, as the compositor maps the memory and reads it as a C
        // string.
        const std::size_t size = std::strlen(text) + 1;
        const int fd = memfd_create("keymap", MFD_CLOEXEC);
        const bool written = fd >= 0 && write(fd, text, size) == static_cast<ssize_t>(size);
        std::free(text);
        xkb_keymap_unref(keymap);
        xkb_context_unref(context);
        if (!written)
            throw std::runtime_error("cannot hand the keymap to the compositor");
        zwp_virtual_keyboard_v1_keymap(keyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd,
                                       static_cast<std::uint32_t>(size));
        // Closing right after the request is fine because libwayland duplicates the descriptor
        // when it queues the message.
        close(fd);
    }

    // Sends what is queued and waits for the compositor to work through it, running listeners
    // meanwhile. A protocol error also makes the round trip fail, so a rejected request surfaces
    // here.
    void sync()
    {
        if (wl_display_roundtrip(display) < 0)
            throw std::runtime_error("the Wayland compositor went away");
    }

    // The devices go before the connection they belong to. The null checks serve a WaylandInput
    // constructor that threw midway: m_impl is destroyed then as well.
    ~Impl()
    {
        if (keyboard)
            zwp_virtual_keyboard_v1_destroy(keyboard);
        if (pointer)
            zwlr_virtual_pointer_v1_destroy(pointer);
        if (display)
            wl_display_disconnect(display);
    }
};

WaylandInput::WaylandInput(const std::string& socket, QSize screen)
    : m_impl(std::make_unique<Impl>())
{
    m_impl->screen = screen;
    m_impl->display = wl_display_connect(socket.c_str());
    if (!m_impl->display)
        throw std::runtime_error("cannot connect to the Wayland compositor at " + socket);
    // Static because libwayland keeps the pointer and doesn't copy the listener.
    static const wl_registry_listener listener{&Impl::global, &Impl::globalRemove};
    m_impl->registry = wl_display_get_registry(m_impl->display);
    wl_registry_add_listener(m_impl->registry, &listener, m_impl.get());
    // The globals arrive as events during this round trip; until then the fields tested below are
    // null.
    m_impl->sync();
    if (m_impl->fake) {
        // KWin ignores fake input from a client that hasn't authenticated.
        org_kde_kwin_fake_input_authenticate(m_impl->fake, "loftbar e2e", "end-to-end tests");
    } else if (m_impl->seat && m_impl->pointerManager && m_impl->keyboardManager) {
        m_impl->pointer = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(
            m_impl->pointerManager, m_impl->seat);
        m_impl->keyboard = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(
            m_impl->keyboardManager, m_impl->seat);
        // Has to come before the first key, which the protocol rejects while the keyboard has no
        // keymap.
        m_impl->uploadKeymap();
    } else {
        throw std::runtime_error("the compositor offers no fake or virtual input");
    }
    // Brings errors from the setup requests out here and not at a test's first event.
    m_impl->sync();
}

// Defined where Impl is complete, as unique_ptr needs the full type to delete it.
WaylandInput::~WaylandInput() = default;

void WaylandInput::movePointer(QPoint at)
{
    // Fake input takes fixed-point numbers with 8 fraction bits, so 100 is sent as 25600. The
    // virtual pointer gets the position along with the screen size and is placed in proportion:
    // 512 of 1024 is the middle.
    if (m_impl->fake) {
        org_kde_kwin_fake_input_pointer_motion_absolute(m_impl->fake, wl_fixed_from_int(at.x()),
                                                        wl_fixed_from_int(at.y()));
    } else {
        zwlr_virtual_pointer_v1_motion_absolute(
            m_impl->pointer, nowMs(), static_cast<std::uint32_t>(at.x()),
            static_cast<std::uint32_t>(at.y()), static_cast<std::uint32_t>(m_impl->screen.width()),
            static_cast<std::uint32_t>(m_impl->screen.height()));
        zwlr_virtual_pointer_v1_frame(m_impl->pointer);
    }
    m_impl->sync();
}

void WaylandInput::button(int code, bool down)
{
    if (m_impl->fake) {
        org_kde_kwin_fake_input_button(m_impl->fake, static_cast<std::uint32_t>(code), state(down));
    } else {
        zwlr_virtual_pointer_v1_button(m_impl->pointer, nowMs(), static_cast<std::uint32_t>(code),
                                       state(down));
        // A frame closes a group of pointer events, so a button change needs one just as a motion
        // does.
        zwlr_virtual_pointer_v1_frame(m_impl->pointer);
    }
    m_impl->sync();
}

// `code` is a Linux input code, which is 8 lower than the X key code: KEY_A is 30 here and 38 in
// X.
void WaylandInput::key(int code, bool down)
{
    const std::uint32_t keyState =
        down ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED;
    if (m_impl->fake)
        org_kde_kwin_fake_input_keyboard_key(m_impl->fake, static_cast<std::uint32_t>(code),
                                             keyState);
    else
        zwp_virtual_keyboard_v1_key(m_impl->keyboard, nowMs(), static_cast<std::uint32_t>(code),
                                    keyState);
    m_impl->sync();
}

} // namespace loftbar::e2e
