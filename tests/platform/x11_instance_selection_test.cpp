#include "platform/x11_instance_selection.h"
#include "support/private_x_server.h"
#include "support/wait.h"

#include <csignal>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace loftbar {
namespace {

using testing_support::PrivateXServer;

using State = X11InstanceSelection::State;
using testing_support::waitUntil;

// What a bar started in another process finds.
State stateInAnotherProcess(const std::string& display)
{
    const pid_t pid = fork();
    if (pid == 0)
        _exit(static_cast<int>(X11InstanceSelection(display).state()));
    int status = 0;
    waitpid(pid, &status, 0);
    return static_cast<State>(WEXITSTATUS(status));
}

TEST(X11InstanceSelection, OneOwnerPerServerFreedWithItsConnection)
{
    const PrivateXServer server;
    ASSERT_FALSE(server.name().empty()) << "Xvfb did not start";
    {
        X11InstanceSelection first(server.name());
        ASSERT_EQ(first.state(), State::Owned) << first.error();
        EXPECT_GE(first.descriptor(), 0);
        EXPECT_EQ(stateInAnotherProcess(server.name()), State::OwnedByAnother);
        // The screen in the name makes no other bar.
        EXPECT_EQ(stateInAnotherProcess(server.name() + ".0"), State::OwnedByAnother);
        EXPECT_TRUE(first.stillConnected());
    }
    // The server frees it once it has seen the connection close.
    EXPECT_TRUE(waitUntil([&] { return stateInAnotherProcess(server.name()) == State::Owned; }));
}

// A bar that is killed frees the server at once: no file stays behind to
// clean up, and nothing of it outlives the process.
TEST(X11InstanceSelection, AKilledOwnerFreesIt)
{
    const PrivateXServer server;
    ASSERT_FALSE(server.name().empty()) << "Xvfb did not start";
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t owner = fork();
    if (owner == 0) {
        const X11InstanceSelection held(server.name());
        const char state = static_cast<char>(held.state());
        if (write(ready[1], &state, 1) != 1)
            _exit(1);
        pause();
        _exit(0);
    }
    close(ready[1]);
    char state = -1;
    ASSERT_EQ(read(ready[0], &state, 1), 1);
    close(ready[0]);
    EXPECT_EQ(static_cast<State>(state), State::Owned);
    EXPECT_EQ(stateInAnotherProcess(server.name()), State::OwnedByAnother);
    kill(owner, SIGKILL);
    waitpid(owner, nullptr, 0);
    EXPECT_TRUE(waitUntil([&] { return stateInAnotherProcess(server.name()) == State::Owned; }));
}

TEST(X11InstanceSelection, NoServerSaysSo)
{
    const X11InstanceSelection none(":loftbar-no-such-server");
    EXPECT_EQ(none.state(), State::NoDisplay);
    EXPECT_EQ(none.error(), "cannot open X display \":loftbar-no-such-server\"");
    EXPECT_EQ(none.descriptor(), -1);
}

} // namespace
} // namespace loftbar
