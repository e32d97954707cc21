#pragma once

#include "platform/unique_fd.h"

#include <QByteArray>
#include <QObject>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

class QSocketNotifier;

namespace loftbar {

// A child started the one way (spawnChild) and watched from the Qt event
// loop, so that its caller never waits: how it ended, and what it wrote to
// standard output where that is asked for, reach `done` once.
class WatchedChild final : public QObject
{
public:
    struct Outcome
    {
        int startError = 0;     // errno when it could not be started
        bool ended = false;     // it ended within the time given
        bool succeeded = false; // it ended with exit code 0
        QByteArray output;      // the start of its standard output, when read
    };
    // What becomes of a child still running at the time given, or when its
    // watcher goes: killed with its process group, or left to run (and
    // reaped once it ends).
    enum class Overtime
    {
        Kill,
        LeaveRunning
    };
    using Done = std::function<void(const Outcome& outcome)>;

    WatchedChild(QObject* parent, const std::string& path, const std::vector<std::string>& args,
                 const std::vector<std::string>& environment, bool readOutput,
                 std::chrono::milliseconds time, Overtime overtime, Done done);
    // `done` never comes after this.
    ~WatchedChild() override;
    WatchedChild(const WatchedChild&) = delete;
    WatchedChild& operator=(const WatchedChild&) = delete;

private:
    void readOutput();
    void checkEnded();
    void finish(const Outcome& outcome);
    void letGo();

    pid_t m_pid = -1;
    Overtime m_overtime;
    UniqueFd m_pidfd;
    UniqueFd m_output;
    QByteArray m_read;
    std::unique_ptr<QSocketNotifier> m_endNotifier;
    std::unique_ptr<QSocketNotifier> m_outputNotifier;
    QTimer m_deadline;
    QTimer m_poll; // where the kernel gives no pidfd
    Done m_done;
};

} // namespace loftbar
