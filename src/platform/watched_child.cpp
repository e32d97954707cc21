/*
 * Runs a child process and reports its end, its failed start or its overrun through one callback
 * from the event loop. The constructor spawns the child and sets up three sources of events: its
 * output pipe, its end (a pidfd, or polling) and a deadline. They lead to finish, which lets go of
 * the child and calls `done`.
 */
#include "platform/watched_child.h"

#include "platform/child_reaper.h"
#include "platform/child_spawn.h"

#include <QSocketNotifier>
#include <cerrno>
#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

namespace loftbar {

namespace {

// More than any answer of xdg-mime; the rest is read and dropped.
constexpr qsizetype MaxOutput = 64 * 1024;

WatchedChild::Outcome failedStart(int error)
{
    WatchedChild::Outcome outcome;
    outcome.startError = error;
    return outcome;
}

} // namespace

WatchedChild::WatchedChild(QObject* parent, const std::string& path,
                           const std::vector<std::string>& args,
                           const std::vector<std::string>& environment, bool readOutput,
                           std::chrono::milliseconds time, Overtime overtime, Done done)
    : QObject(parent), m_overtime(overtime), m_done(std::move(done))
{
    UniqueFd writeEnd;
    if (readOutput) {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
            const int error = errno;
            QTimer::singleShot(0, this, [this, error] { finish(failedStart(error)); });
            return;
        }
        m_output = UniqueFd(ends[0]);
        writeEnd = UniqueFd(ends[1]);
    }
    const Spawned spawned = spawnChild(path, args, environment, writeEnd.get());
    // The parent's copy must go, or the pipe would not come to its end when the child closes its
    // own.
    writeEnd.reset();
    if (spawned.error != 0) {
        // Reported from the loop, as every other outcome is.
        QTimer::singleShot(0, this, [this, error = spawned.error] { finish(failedStart(error)); });
        return;
    }
    m_pid = spawned.pid;

    if (m_output) {
        m_outputNotifier = std::make_unique<QSocketNotifier>(m_output.get(), QSocketNotifier::Read);
        connect(m_outputNotifier.get(), &QSocketNotifier::activated, this,
                &WatchedChild::readOutput);
    }
    // A pidfd turns readable when the process ends; without one, waitpid is tried every 20 ms.
    m_pidfd = UniqueFd(static_cast<int>(::syscall(SYS_pidfd_open, m_pid, 0)));
    if (m_pidfd) {
        m_endNotifier = std::make_unique<QSocketNotifier>(m_pidfd.get(), QSocketNotifier::Read);
        connect(m_endNotifier.get(), &QSocketNotifier::activated, this, &WatchedChild::checkEnded);
    } else {
        connect(&m_poll, &QTimer::timeout, this, &WatchedChild::checkEnded);
        m_poll.start(20);
    }
    m_deadline.setSingleShot(true);
    // A default Outcome stands for the overrun: `ended` false and startError 0.
    connect(&m_deadline, &QTimer::timeout, this, [this] {
        letGo();
        finish({});
    });
    m_deadline.start(time);
}

WatchedChild::~WatchedChild()
{
    m_done = {};
    letGo();
}

void WatchedChild::readOutput()
{
    char buffer[4096];
    while (true) {
        const auto got = ::read(m_output.get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            // At its end the pipe stays readable: no more notices.
            if (got == 0 && m_outputNotifier)
                m_outputNotifier->setEnabled(false);
            return;
        }
        // Past the limit it appends nothing but goes on reading, so the child does not block on a
        // full pipe. With 65000 bytes held and 4096 read, 536 are kept.
        m_read.append(buffer, std::min<qsizetype>(got, MaxOutput - m_read.size()));
    }
}

void WatchedChild::checkEnded()
{
    int status = 0;
    const pid_t done = ::waitpid(m_pid, &status, WNOHANG);
    if (done == 0 || (done < 0 && errno == EINTR))
        return;
    // The child is reaped and its number may be reused, so letGo must find no pid to kill.
    m_pid = -1;
    // Takes what was written just before the end. The pipe does not block, even if a grandchild
    // still holds it open.
    if (m_output)
        readOutput();
    Outcome outcome;
    outcome.ended = true;
    outcome.succeeded = done > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    outcome.output = m_read;
    finish(outcome);
}

void WatchedChild::letGo()
{
    m_endNotifier.reset();
    m_outputNotifier.reset();
    m_poll.stop();
    m_deadline.stop();
    if (m_pid <= 0)
        return;
    // Its own session, so its group ends with it: a script's children too.
    if (m_overtime == Overtime::Kill)
        ::kill(-m_pid, SIGKILL);
    // Handed over after the kill: until it is reaped, the pid cannot pass to another process.
    reapWhenEnded(std::exchange(m_pid, -1));
}

void WatchedChild::finish(const Outcome& outcome)
{
    letGo();
    // Emptying m_done first makes a second finish do nothing. `done` runs last, from a local, and
    // nothing touches the object after it.
    if (auto done = std::exchange(m_done, {})) {
        deleteLater();
        done(outcome);
    }
}

} // namespace loftbar
