#pragma once

#include "core/completion.h"

#include <atomic>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QThread;

namespace loftbar {

// The programs in PATH's absolute folders, sorted, each once; `folders` gets
// the folders that exist. Bounded however long PATH or a folder is.
std::vector<std::string> programsOnPath(std::string_view pathVariable,
                                        std::vector<std::string>* folders = nullptr);

// The entries of `folder` (relative to the current folder when relative);
// none when it cannot be read. Bounded however large the folder is.
std::vector<FolderEntry> folderEntries(const std::string& folder);

// Program names and folder entries from the file system, found on a thread
// of its own: the PATH scan starts at the first watchPrograms, never before,
// and runs again when a PATH folder changes. Results come back on the thread
// that made it.
class FileSystemNames : public NameSource
{
public:
    explicit FileSystemNames(std::string pathVariable);
    ~FileSystemNames() override;
    FileSystemNames(const FileSystemNames&) = delete;
    FileSystemNames& operator=(const FileSystemNames&) = delete;

    void watchPrograms(Programs found) override;
    void listFolder(std::string folder, Entries done) override;

private:
    class Worker;
    void startThread();

    std::string m_pathVariable;
    QThread* m_thread = nullptr;
    Worker* m_worker = nullptr;
    std::shared_ptr<std::atomic<bool>> m_alive;
};

} // namespace loftbar
