#pragma once

#include <QObject>
#include <chrono>
#include <functional>
#include <string>

namespace loftbar {

// Finds out whether a document or folder has a default application, without
// waiting for it: the file's type comes from the shared MIME database
// (QMimeDatabase), its application from `xdg-mime query default TYPE`, run
// as a child process in a session of its own and watched from the Qt event
// loop. A query still running at the timeout is killed with its process
// group and counts as no application; so does a missing xdg-mime.
class DefaultApplicationLookup final : public QObject
{
public:
    explicit DefaultApplicationLookup(std::chrono::milliseconds timeout);
    // Kills the queries still running; their `done` never comes.
    ~DefaultApplicationLookup() override;

    // `path` is absolute. `done` follows from the event loop, or at once
    // where the file's type is unknown.
    void find(const std::string& path, bool folder, std::function<void(bool found)> done);

private:
    std::chrono::milliseconds m_timeout;
};

} // namespace loftbar
