/*
 * Turns SIGTERM, SIGHUP and SIGINT into a callback run from the Qt event loop. The handler writes
 * the signal's number as one byte to a pipe, whose notifier wakes the loop, and readSignals passes
 * the number on. Handler and instance share file-level state, since a plain signal handler gets no
 * context pointer.
 */
#include "platform/termination_signals.h"

#include <QSocketNotifier>
#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

namespace loftbar {

namespace {

constexpr std::array<int, 3> Handled{SIGTERM, SIGHUP, SIGINT};

// Where the handler writes; -1 while no instance listens.
volatile sig_atomic_t writeEnd = -1;
std::array<struct sigaction, Handled.size()> previous;
std::array<bool, Handled.size()> installed{};

void onSignal(int signal)
{
    // write may change errno, which the interrupted code may be about to read.
    const int saved = errno;
    const auto byte = static_cast<unsigned char>(signal);
    if (writeEnd >= 0) [[maybe_unused]]
        const auto written = ::write(writeEnd, &byte, 1);
    errno = saved;
}

} // namespace

void unblockInheritedSignals()
{
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
}

TerminationSignals::TerminationSignals(std::function<void(int signal)> end) : m_end(std::move(end))
{
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    m_read = UniqueFd(ends[0]);
    m_write = UniqueFd(ends[1]);
    m_notifier = std::make_unique<QSocketNotifier>(m_read.get(), QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &TerminationSignals::readSignals);
    // Set before the handlers go in, so that the first signal has a pipe to go to.
    writeEnd = m_write.get();

    for (std::size_t i = 0; i < Handled.size(); ++i) {
        struct sigaction now
        {
        };
        ::sigaction(Handled[i], nullptr, &now);
        if (Handled[i] != SIGTERM && now.sa_handler == SIG_IGN)
            continue;
        struct sigaction action
        {
        };
        action.sa_handler = onSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        installed[i] = ::sigaction(Handled[i], &action, &previous[i]) == 0;
    }
}

TerminationSignals::~TerminationSignals()
{
    // Handlers go back first, then writeEnd, and the members close the pipe last.
    for (std::size_t i = 0; i < Handled.size(); ++i)
        if (std::exchange(installed[i], false))
            ::sigaction(Handled[i], &previous[i], nullptr);
    writeEnd = -1;
}

void TerminationSignals::readSignals()
{
    unsigned char byte = 0;
    int last = 0;
    // Drains the pipe, so signals that arrived together give one call: bytes 1 and 15 end in
    // m_end(15).
    while (::read(m_read.get(), &byte, 1) == 1)
        last = byte;
    if (last != 0 && m_end)
        m_end(last);
}

} // namespace loftbar
