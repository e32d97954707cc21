#pragma once

#include "core/run_history.h"
#include "platform/run_history_file.h"

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

class QThreadPool;

namespace loftbar {

// The history file, read and written on a thread of its own so that a slow
// or hung home folder never holds up the run dialog. Results come back on
// the thread that made it. An empty path keeps nothing.
class HistoryFile : public HistoryStore
{
public:
    explicit HistoryFile(std::filesystem::path path);
    ~HistoryFile() override;
    HistoryFile(const HistoryFile&) = delete;
    HistoryFile& operator=(const HistoryFile&) = delete;

    void load(Lines done) override;
    void add(std::string line, Lines done) override;

private:
    std::filesystem::path m_path;
    std::unique_ptr<QThreadPool> m_pool;
    std::shared_ptr<std::atomic<bool>> m_alive;
    // Whether the history's place has been reported as open to others.
    std::shared_ptr<std::atomic<bool>> m_saidForeign = std::make_shared<std::atomic<bool>>(false);
};

} // namespace loftbar
