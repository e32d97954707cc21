#pragma once

#include "platform/unique_fd.h"

#include <QObject>
#include <functional>
#include <memory>

class QSocketNotifier;

namespace loftbar {

// Signals that the bar's parent had blocked are unblocked for the bar, so
// that a logout's SIGTERM reaches it. Called first thing in main, before any
// thread exists.
void unblockInheritedSignals();

// SIGTERM, SIGHUP and SIGINT end the bar through the Qt loop, as the Exit
// command does, so that what the loop's end does (the history written whole,
// the CD stopped) is done: the handler only writes to a pipe, which the loop
// reads. SIGHUP and SIGINT that the bar was started with ignored (nohup, a
// background job) stay ignored. One instance at a time.
class TerminationSignals final : public QObject
{
public:
    explicit TerminationSignals(std::function<void(int signal)> end);
    // Puts the signals back as they were.
    ~TerminationSignals() override;
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

private:
    void readSignals();

    UniqueFd m_read;
    UniqueFd m_write;
    std::unique_ptr<QSocketNotifier> m_notifier;
    std::function<void(int)> m_end;
};

} // namespace loftbar
