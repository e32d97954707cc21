/*
 * Checks XErrorTrap, the property readers and windowManagerCheckWindow against a private Xvfb that
 * the whole suite shares. Each test gets two fresh connections to it and a counting error handler,
 * set before the test makes a trap, so that an X error ends up either in a trap or in
 * errorsPassedOn. Errors are provoked with requests about a window id that nobody holds. Xlib
 * keeps one error handler for the whole process, so the fixture puts the previous one back after
 * each test.
 */
#include "platform/x11_display.h"
#include "support/private_x_server.h"

#include <csignal>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

// Xlib's macros (None, Bool) clash with GoogleTest's names: last.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace loftbar {
namespace {

using testing_support::PrivateXServer;

// Counts the errors that reach the handler in place before any trap.
int errorsPassedOn = 0;
// Stands in for Xlib's default handler, which would end the test process at the first error. Xlib
// ignores the returned value.
int countError(Display*, XErrorEvent*)
{
    ++errorsPassedOn;
    return 0;
}

class X11DisplayTest : public testing::Test
{
protected:
    static void SetUpTestSuite() { server = new PrivateXServer; }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }

    void SetUp() override
    {
        // A failed assertion here skips the test body, but TearDown still runs; `previous` is then
        // null, which XSetErrorHandler takes as Xlib's default handler.
        ASSERT_FALSE(server->name().empty()) << "Xvfb did not start";
        first = openXDisplay(server->name());
        second = openXDisplay(server->name());
        ASSERT_TRUE(first && second);
        errorsPassedOn = 0;
        previous = XSetErrorHandler(countError);
    }
    void TearDown() override { XSetErrorHandler(previous); }

    // A window id nobody holds: every request about it fails.
    static constexpr Window gone = 0x3fffffe;

    // Adds two errors to the count. The first arrives before XGetWindowAttributes returns, since
    // that call waits for a reply; the one from XMapWindow may only be seen at a later round trip,
    // hence the XSync calls in the tests.
    static void failRequest(Display* display)
    {
        XWindowAttributes attributes;
        XGetWindowAttributes(display, gone, &attributes);
        XMapWindow(display, gone); // an error without a reply to wait for
    }

    static PrivateXServer* server;
    XDisplayConnection first;
    XDisplayConnection second;
    XErrorHandler previous = nullptr;
};

PrivateXServer* X11DisplayTest::server = nullptr;

TEST_F(X11DisplayTest, TrapKeepsErrorsOfItsDisplayAndPassesOthersOn)
{
    {
        XErrorTrap trap(first.get());
        EXPECT_FALSE(trap.caught());
        failRequest(first.get());
        EXPECT_TRUE(trap.caught());
        // Another connection's errors are not the trap's.
        failRequest(second.get());
        XSync(second.get(), False);
        EXPECT_EQ(errorsPassedOn, 2);
    }
    // Nothing is trapped once it has gone, and the old handler is back.
    failRequest(first.get());
    XSync(first.get(), False);
    // Two errors from the second connection, then two from the first after its trap has gone: 2 +
    // 2 = 4.
    EXPECT_EQ(errorsPassedOn, 4);
    EXPECT_EQ(XSetErrorHandler(countError), countError);
}

TEST_F(X11DisplayTest, ErrorsBeforeTheTrapAreNotItsOwn)
{
    failRequest(first.get());
    // The XMapWindow error can still be on its way at this point. It belongs to a request sent
    // earlier, so it must reach countError and bring the count to 2.
    XErrorTrap trap(first.get());
    EXPECT_FALSE(trap.caught());
    EXPECT_EQ(errorsPassedOn, 2);
}

TEST_F(X11DisplayTest, NestedTrapsEachCatchTheirOwn)
{
    XErrorTrap outer(first.get());
    {
        XErrorTrap inner(second.get());
        // The inner trap is the newest, yet this error is not from its display: it has to hand it
        // down to the outer one.
        failRequest(first.get());
        EXPECT_TRUE(outer.caught());
        EXPECT_FALSE(inner.caught());
    }
    failRequest(first.get());
    XSync(first.get(), False);
    EXPECT_EQ(errorsPassedOn, 0);
}

TEST_F(X11DisplayTest, PropertiesOfAGoneWindowReadAsAbsent)
{
    XErrorTrap trap(first.get());
    EXPECT_EQ(longsProperty(first.get(), gone, XA_WM_NAME, XA_CARDINAL), std::nullopt);
    EXPECT_EQ(textProperty(first.get(), gone, XA_WM_NAME, XA_STRING), "");
    // The readers only report absence; the error itself is left to the surrounding trap.
    EXPECT_TRUE(trap.caught());
}

TEST_F(X11DisplayTest, PropertiesReadOnlyAsTheirType)
{
    Display* x = first.get();
    const Window window = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, 1, 1, 0, 0, 0);
    // Format 32 data is passed to Xlib as an array of long, whatever the size of long. The second
    // number has bit 31 set: with a 64-bit long, a sign-extended read would give
    // 0xffffffff80000000 instead of 0x80000000.
    const long numbers[] = {7, 1L << 31};
    XChangeProperty(x, window, XA_WM_NAME, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(numbers), 2);
    const char text[] = "stay";
    XChangeProperty(x, window, XA_WM_ICON_NAME, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(text), 4);
    EXPECT_EQ(longsProperty(x, window, XA_WM_NAME, XA_CARDINAL),
              (std::vector<unsigned long>{7, 1UL << 31}));
    EXPECT_EQ(longsProperty(x, window, XA_WM_NAME, XA_WINDOW), std::nullopt);
    EXPECT_EQ(textProperty(x, window, XA_WM_ICON_NAME, XA_STRING), "stay");
    EXPECT_EQ(textProperty(x, window, XA_WM_NAME, XA_STRING), "");
    XDestroyWindow(x, window);
}

// A manager that died leaves the root's property naming a window that is
// gone, or that no longer names itself.
TEST_F(X11DisplayTest, ManagerCheckWindowMustNameItself)
{
    Display* x = first.get();
    const Window root = DefaultRootWindow(x);
    const Atom check = XInternAtom(x, "_NET_SUPPORTING_WM_CHECK", False);
    const Window window = XCreateSimpleWindow(x, root, 0, 0, 1, 1, 0, 0, 0);
    // `at` is a copy whose address serves as the property's data: a Window is an unsigned long,
    // the element size that format 32 expects.
    const auto point = [x, check](Window on, Window at) {
        XChangeProperty(x, on, check, XA_WINDOW, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&at), 1);
    };
    EXPECT_EQ(windowManagerCheckWindow(x), std::nullopt);
    point(root, gone);
    EXPECT_EQ(windowManagerCheckWindow(x), std::nullopt);
    point(root, window);
    EXPECT_EQ(windowManagerCheckWindow(x), std::nullopt);
    point(window, window);
    EXPECT_EQ(windowManagerCheckWindow(x), window);
    // No trap is set in this test, so the error about the gone window must have been dealt with
    // inside windowManagerCheckWindow.
    EXPECT_EQ(errorsPassedOn, 0);
    // The root window outlives this test, and the property would stay for the next one.
    XDeleteProperty(x, root, check);
    XDestroyWindow(x, window);
}

} // namespace
} // namespace loftbar
