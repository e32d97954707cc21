/*
 * Collects ended children in the background: a pid is handed to one detached thread, which starts
 * with the first child and sleeps in poll until something happens. Callers and thread meet only in
 * m_added, under m_mutex; an eventfd then wakes the thread, which moves the newcomers into a list
 * of its own. A child leaves that list once waitpid has collected it.
 */
#include "platform/child_reaper.h"

#include "platform/unique_fd.h"

#include <cerrno>
#include <cstdint>
#include <mutex>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

namespace loftbar {

namespace {

struct Child
{
    pid_t pid = -1;
    UniqueFd pidfd; // readable once the child has ended; none on kernels before 5.3
};

class Reaper
{
public:
    // Made once and never destroyed: its thread runs until the program ends.
    static Reaper& instance()
    {
        static Reaper* const reaper = new Reaper;
        return *reaper;
    }

    void add(pid_t pid)
    {
        Child child{pid, UniqueFd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)))};
        {
            const std::lock_guard lock(m_mutex);
            // When the start fails, m_running stays false, so the next child tries again.
            if (!m_running && !start())
                return; // no thread: the child stays a zombie once it ends
            m_added.push_back(std::move(child));
        }
        // Written after the child is queued, so that the woken thread finds it.
        const std::uint64_t one = 1;
        while (::write(m_wake.get(), &one, sizeof one) < 0 && errno == EINTR) {
        }
    }

private:
    Reaper() : m_wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

    bool start()
    {
        if (!m_wake)
            return false;
        try {
            std::thread([this] { run(); }).detach();
        } catch (const std::system_error&) {
            return false;
        }
        m_running = true;
        return true;
    }

    void run()
    {
        std::vector<Child> children;
        std::vector<pollfd> watched;
        while (true) {
            watched.assign(1, pollfd{m_wake.get(), POLLIN, 0});
            bool withoutPidfd = false;
            for (const Child& child : children) {
                watched.push_back(pollfd{child.pidfd.get(), POLLIN, 0});
                withoutPidfd = withoutPidfd || !child.pidfd;
            }
            // A child without a pidfd is looked at once a second.
            if (::poll(watched.data(), watched.size(), withoutPidfd ? 1000 : -1) < 0 &&
                errno != EINTR)
                continue;

            // From the back, so that an erase moves only entries already looked at and children[i]
            // keeps matching watched[i + 1]; entry 0 is the wake descriptor.
            for (std::size_t i = children.size(); i-- > 0;) {
                const pollfd& state = watched[i + 1];
                if (children[i].pidfd && state.revents == 0)
                    continue;
                int status = 0;
                const pid_t done = ::waitpid(children[i].pid, &status, WNOHANG);
                // ECHILD: somebody else has already collected it, so there is nothing left to wait
                // for.
                if (done == children[i].pid || (done < 0 && errno == ECHILD))
                    children.erase(children.begin() + static_cast<std::ptrdiff_t>(i));
            }
            // Done after the loop above, since newcomers have no entry in watched yet. The counter
            // is emptied before m_added: a child queued in between is taken now or wakes the next
            // poll.
            if (watched[0].revents != 0) {
                std::uint64_t count = 0;
                while (::read(m_wake.get(), &count, sizeof count) < 0 && errno == EINTR) {
                }
                const std::lock_guard lock(m_mutex);
                for (Child& child : m_added)
                    children.push_back(std::move(child));
                m_added.clear();
            }
        }
    }

    UniqueFd m_wake;
    std::mutex m_mutex;
    bool m_running = false;
    std::vector<Child> m_added;
};

} // namespace

void reapWhenEnded(pid_t pid)
{
    Reaper::instance().add(pid);
}

} // namespace loftbar
