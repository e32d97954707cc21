#pragma once

#include "core/applications.h"
#include "core/completion.h"
#include "platform/desktop_applications.h"

#include <atomic>
#include <functional>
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

// Program names, folder entries and the installed applications from the
// file system, found on a thread of its own: the PATH scan starts at the
// first watchPrograms, the applications at the first watchApplications,
// never before, and each runs again when one of its folders changes.
// Results come back on the thread that made it.
class FileSystemNames : public NameSource, public ApplicationSource
{
public:
    // `places` is asked on the names thread, before each reading of the
    // applications.
    explicit FileSystemNames(std::string pathVariable,
                             std::function<ApplicationPlaces()> places = {});
    ~FileSystemNames() override;
    FileSystemNames(const FileSystemNames&) = delete;
    FileSystemNames& operator=(const FileSystemNames&) = delete;

    void watchPrograms(Programs found) override;
    void listFolder(std::string folder, Entries done) override;
    void watchApplications(Found found) override;
    void loadIcons(std::vector<std::string> icons, int size, std::string theme,
                   Icons done) override;

private:
    class Worker;
    void startThread();

    std::string m_pathVariable;
    std::function<ApplicationPlaces()> m_places;
    QThread* m_thread = nullptr;
    Worker* m_worker = nullptr;
    std::shared_ptr<std::atomic<bool>> m_alive;
};

} // namespace loftbar
