#pragma once

#include "core/run_history.h"

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

class QThreadPool;

namespace loftbar {

// What one write of the history file did.
struct HistoryWrite
{
    std::vector<std::string> lines; // the lines as they are now, written or not
    bool written = false;
    // Why the file was neither read nor written: it or its folder is not
    // the user's alone. Empty otherwise.
    std::string foreign;
};

// The kept lines of the file at `path`; none when it is missing, unreadable
// or not a regular file. Reads no more than the kept lines can fill. None
// either when the file or its folder belongs to another user or may be
// written by others, who could have put lines there; `foreign` says why.
std::vector<std::string> readHistoryFile(const std::filesystem::path& path,
                                         std::string* foreign = nullptr);

// Puts `line` in front of the file's lines, taking the file's lock so that
// two bars writing at once both keep their line, and replaces the file whole
// (a temporary file renamed over it, mode 0600, in a folder of mode 0700).
// A file that exists but cannot be read is left as it is, and so is one
// that readHistoryFile finds foreign.
HistoryWrite addToHistoryFile(const std::filesystem::path& path, const std::string& line);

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
