/*
 * Scans PATH folders for programs and lists single folders on one low-priority thread, so that a
 * slow disk does not block the caller. The thread and its worker object are made at the first
 * request; requests are queued to the worker and run there one after another. Results are posted
 * back to the application object's thread. A shared flag, cleared by the destructor, drops results
 * whose owner is gone; the worker and the posted calls hold it too, so it outlives the owner.
 */
#include "platform/file_system_names.h"

#include <QCoreApplication>
#include <QFileSystemWatcher>
#include <QStringList>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace loftbar {

namespace {

// Far beyond any real system, small enough for a hostile PATH or folder.
constexpr std::size_t MaxFolders = 4096;
constexpr std::size_t MaxNames = 65536;
constexpr std::size_t MaxEntries = 20000;
// inotify watches are a per-user resource shared with every other program.
constexpr std::size_t MaxWatchedFolders = 512;

class FolderReader
{
public:
    // An empty name opens the current folder. A failed open leaves get() null, which callers check
    // before reading.
    explicit FolderReader(const std::string& folder)
        : m_dir(::opendir(folder.empty() ? "." : folder.c_str()))
    {
    }
    ~FolderReader()
    {
        if (m_dir)
            ::closedir(m_dir);
    }
    FolderReader(const FolderReader&) = delete;
    FolderReader& operator=(const FolderReader&) = delete;
    DIR* get() const { return m_dir; }

private:
    DIR* m_dir;
};

bool isFolder(DIR* dir, const dirent& entry)
{
    if (entry.d_type == DT_DIR)
        return true;
    // Only links and entries without a reported type need the stat below. It follows links, so a
    // link to a folder counts as one and a dangling link does not.
    if (entry.d_type != DT_LNK && entry.d_type != DT_UNKNOWN)
        return false;
    struct stat info
    {
    };
    return ::fstatat(::dirfd(dir), entry.d_name, &info, 0) == 0 && S_ISDIR(info.st_mode);
}

bool isProgram(DIR* dir, const dirent& entry)
{
    if (entry.d_type != DT_REG && entry.d_type != DT_LNK && entry.d_type != DT_UNKNOWN)
        return false;
    struct stat info
    {
    };
    // Follows links, so a link to an executable file counts. AT_EACCESS tests with the effective
    // ids, as running the program would; without it the real ids decide.
    return ::fstatat(::dirfd(dir), entry.d_name, &info, 0) == 0 && S_ISREG(info.st_mode) &&
           ::faccessat(::dirfd(dir), entry.d_name, X_OK, AT_EACCESS) == 0;
}

} // namespace

std::vector<std::string> programsOnPath(std::string_view pathVariable,
                                        std::vector<std::string>* folders)
{
    std::set<std::string> names;
    std::set<std::string> seenFolders;
    std::size_t opened = 0;
    // Missing entries cost one failed open each and do not count: a folder
    // at the end of a long PATH is still searched.
    while (!pathVariable.empty() && opened < MaxFolders && names.size() < MaxNames) {
        const auto colon = pathVariable.find(':');
        const std::string folder(pathVariable.substr(0, colon));
        // For "/usr/bin:/bin", colon is 8: the folder is "/usr/bin" and "/bin" remains. The next
        // pass finds no colon, takes the rest and empties the view, which ends the loop.
        pathVariable.remove_prefix(colon == std::string_view::npos ? pathVariable.size()
                                                                   : colon + 1);
        // A relative entry would offer different programs from each folder
        // the bar was started in.
        if (!folder.starts_with('/') || !seenFolders.insert(folder).second)
            continue;
        const FolderReader dir(folder);
        if (!dir.get())
            continue;
        ++opened;
        if (folders)
            folders->push_back(folder);
        while (const dirent* entry = ::readdir(dir.get())) {
            if (entry->d_name[0] == '.' || names.size() >= MaxNames)
                continue;
            if (isProgram(dir.get(), *entry))
                names.insert(entry->d_name);
        }
    }
    return {names.begin(), names.end()};
}

std::vector<FolderEntry> folderEntries(const std::string& folder)
{
    std::vector<FolderEntry> entries;
    const FolderReader dir(folder);
    if (!dir.get())
        return entries;
    while (const dirent* entry = ::readdir(dir.get())) {
        if (entries.size() >= MaxEntries)
            break;
        // A view into readdir's buffer, which the next call may overwrite, hence the copy stored
        // below.
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        entries.push_back({std::string(name), isFolder(dir.get(), *entry)});
    }
    return entries;
}

// Lives on the names thread: scans, lists and watches there.
class FileSystemNames::Worker : public QObject
{
public:
    Worker(std::string pathVariable, std::shared_ptr<std::atomic<bool>> alive)
        : m_pathVariable(std::move(pathVariable)), m_alive(std::move(alive))
    {
    }

    // Runs on the names thread. The first call makes the watcher and timer there; a later one only
    // swaps the callback and scans again.
    void watch(Programs found)
    {
        m_found = std::move(found);
        if (m_watcher) {
            scan();
            return;
        }
        m_watcher = new QFileSystemWatcher(this);
        m_rescan = new QTimer(this);
        // A package install changes a folder many times in a row.
        m_rescan->setSingleShot(true);
        // Each change restarts the timer, so changes at 0, 300 and 600 ms lead to one scan at
        // about 1100 ms.
        m_rescan->setInterval(500);
        connect(m_watcher, &QFileSystemWatcher::directoryChanged, m_rescan,
                qOverload<>(&QTimer::start));
        connect(m_rescan, &QTimer::timeout, this, &Worker::scan);
        scan();
    }

    void list(const std::string& folder, const Entries& done)
    {
        deliver([folder, done, entries = folderEntries(folder)] { done(folder, entries); });
    }

private:
    void scan()
    {
        std::vector<std::string> folders;
        auto programs = programsOnPath(m_pathVariable, &folders);
        // Rescans keep the watches already placed; paths are added only while the watcher has
        // none.
        if (m_watcher->directories().isEmpty()) {
            QStringList watched;
            for (std::size_t i = 0; i < folders.size() && i < MaxWatchedFolders; ++i)
                watched.append(QString::fromStdString(folders[i]));
            if (!watched.isEmpty())
                m_watcher->addPaths(watched);
        }
        // The callback is copied, so a result already posted still goes to the one it was scanned
        // for.
        deliver([found = m_found, programs = std::move(programs)] { found(programs); });
    }

    template <typename Call> void deliver(Call call)
    {
        // A scan that outlived its owner (a hung folder at exit) reports nothing.
        if (!*m_alive)
            return;
        // The flag is tested again on arrival, since the owner may be destroyed while the call
        // waits in the queue.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [alive = m_alive, call = std::move(call)] {
                if (*alive)
                    call();
            },
            Qt::QueuedConnection);
    }

    std::string m_pathVariable;
    std::shared_ptr<std::atomic<bool>> m_alive;
    Programs m_found;
    QFileSystemWatcher* m_watcher = nullptr;
    QTimer* m_rescan = nullptr;
};

FileSystemNames::FileSystemNames(std::string pathVariable)
    : m_pathVariable(std::move(pathVariable)), m_alive(std::make_shared<std::atomic<bool>>(true))
{
}

FileSystemNames::~FileSystemNames()
{
    *m_alive = false;
    if (!m_thread)
        return;
    // Takes effect only once the running scan or listing returns to the event loop, hence the
    // bounded wait below.
    m_thread->quit();
    // A scan stuck on a hung folder must not hold up the end of the program;
    // the thread is left to the process's end.
    if (m_thread->wait(2000))
        delete m_thread;
}

void FileSystemNames::startThread()
{
    if (m_thread)
        return;
    // Made without a parent, so the destructor can leave it running; deleting a live QThread ends
    // the program.
    m_thread = new QThread;
    m_thread->setObjectName(QStringLiteral("file names"));
    m_worker = new Worker(m_pathVariable, m_alive);
    m_worker->moveToThread(m_thread);
    // The worker lives on that thread, so it is deleted as the thread ends and not by the
    // destructor.
    QObject::connect(m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread->start(QThread::LowPriority);
}

void FileSystemNames::watchPrograms(Programs found)
{
    startThread();
    QMetaObject::invokeMethod(
        m_worker, [worker = m_worker, found = std::move(found)] { worker->watch(found); },
        Qt::QueuedConnection);
}

// Shares the thread with the scan, so a listing asked for during a scan comes after it.
void FileSystemNames::listFolder(std::string folder, Entries done)
{
    startThread();
    QMetaObject::invokeMethod(
        m_worker,
        [worker = m_worker, folder = std::move(folder), done = std::move(done)] {
            worker->list(folder, done);
        },
        Qt::QueuedConnection);
}

} // namespace loftbar
