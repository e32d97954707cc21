#pragma once

#include <QObject>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace loftbar {

// Finds out whether a document or folder has a default application, by the
// lookup xdg-open makes itself where no desktop's own opener is used:
// `xdg-mime query filetype PATH`, then `xdg-mime query default TYPE`. Each
// query is a child started the one way (the user's environment, default
// signal dispositions) and watched from the Qt event loop, never waited
// for. A query still running at the timeout is killed with its process
// group and counts as no application; so does a missing xdg-mime.
class DefaultApplicationLookup final : public QObject
{
public:
    DefaultApplicationLookup(std::vector<std::string> environment,
                             std::chrono::milliseconds timeout);
    // Kills the queries still running; their `done` never comes.
    ~DefaultApplicationLookup() override;

    // `path` is absolute. `done` follows from the event loop.
    void find(const std::string& path, std::function<void(bool found)> done);

private:
    void query(const std::vector<std::string>& args,
               std::function<void(const std::string& firstLine)> then);

    std::vector<std::string> m_environment;
    std::chrono::milliseconds m_timeout;
};

} // namespace loftbar
