/*
 * Starts an Xvfb child that picks its own display number and reports it through a pipe, and stops
 * and reaps it on destruction.
 */
#include "support/private_x_server.h"

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace loftbar::testing_support {

PrivateXServer::PrivateXServer()
{
    int fds[2];
    if (pipe(fds) != 0)
        return;
    m_pid = fork();
    if (m_pid == 0) {
        close(fds[0]);
        const std::string fd = std::to_string(fds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-noreset", "-screen",
               "0", "320x240x24", static_cast<char*>(nullptr));
        _exit(127);
    }
    // With this end still open, read would never see end of file when Xvfb fails to start.
    close(fds[1]);
    std::string digits;
    for (char c = 0; read(fds[0], &c, 1) == 1 && c != '\n';)
        digits += c;
    close(fds[0]);
    if (!digits.empty())
        m_name = ":" + digits;
}

PrivateXServer::~PrivateXServer()
{
    if (m_pid > 0) {
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
    }
}

} // namespace loftbar::testing_support
