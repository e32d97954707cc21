#pragma once

#include <sys/types.h>

namespace loftbar {

// Reaps a started child that nobody waits for once it has ended, so that no
// zombie stays. One thread watches every such child through its pidfd and
// reaps each by its own pid, never with waitpid(-1), so children that others
// wait for are left to them. Returns at once.
void reapWhenEnded(pid_t pid);

} // namespace loftbar
