#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace loftbar {

struct Spawned
{
    int error = 0; // errno of the start (exec errors included), 0 on success
    pid_t pid = -1;
};

// The one way the bar starts a process: the program file `path` with the
// argument vector `args` (args[0] included) and `environment` ("NAME=value"
// entries, the user's, never the bar's own), in a new session, with stdin,
// stdout and stderr on /dev/null (stdout on `stdoutFd` when it is given), no
// other inherited descriptor, an empty signal mask and every signal at its
// default, in `folder` when one is given (a relative `path` is then taken
// there). glibc's posix_spawn never retries an ENOEXEC file with /bin/sh.
// The caller reaps the child.
Spawned spawnChild(const std::string& path, const std::vector<std::string>& args,
                   const std::vector<std::string>& environment, int stdoutFd = -1,
                   const std::string& folder = {});

} // namespace loftbar
