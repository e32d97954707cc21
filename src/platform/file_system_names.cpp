/*
 * Reads program names, folder entries, applications and icons on one low-priority thread and hands
 * the results to the application object's event loop. The public methods start the thread when it
 * is first needed and queue a call to the worker, so requests run one after another in the order
 * made. The worker also watches what it has read: a change starts a timer, and the timer's end
 * starts a new reading. Owner and worker share one atomic flag, cleared by the destructor, so that
 * results still under way are dropped.
 */
#include "platform/file_system_names.h"

#include <QCoreApplication>
#include <QFileSystemWatcher>
#include <QSet>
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
constexpr std::size_t MaxWatchedFiles = 256;

// Holds an open folder for one scope, so that every early return closes it. get() is null when the
// folder could not be opened, and callers must check that before reading.
class FolderReader
{
public:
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

// The type readdir gives settles most entries without a further system call. Only links and
// entries of unknown type cost a stat, which follows links: a link to a folder is a folder, a
// dangling one is not.
bool isFolder(DIR* dir, const dirent& entry)
{
    if (entry.d_type == DT_DIR)
        return true;
    if (entry.d_type != DT_LNK && entry.d_type != DT_UNKNOWN)
        return false;
    struct stat info
    {
    };
    return ::fstatat(::dirfd(dir), entry.d_name, &info, 0) == 0 && S_ISDIR(info.st_mode);
}

// The execute bit alone is not enough, as folders carry it too, so the entry must also be a
// regular file once links are followed. AT_EACCESS asks for the effective user, whose rights count
// when a program is run.
bool isProgram(DIR* dir, const dirent& entry)
{
    if (entry.d_type != DT_REG && entry.d_type != DT_LNK && entry.d_type != DT_UNKNOWN)
        return false;
    struct stat info
    {
    };
    return ::fstatat(::dirfd(dir), entry.d_name, &info, 0) == 0 && S_ISREG(info.st_mode) &&
           ::faccessat(::dirfd(dir), entry.d_name, X_OK, AT_EACCESS) == 0;
}

} // namespace

std::vector<std::string> programsOnPath(std::string_view pathVariable,
                                        std::vector<std::string>* folders)
{
    // The set both sorts the names and keeps a program found in several folders to one mention.
    std::set<std::string> names;
    std::set<std::string> seenFolders;
    std::size_t opened = 0;
    // Missing entries cost one failed open each and do not count: a folder
    // at the end of a long PATH is still searched.
    while (!pathVariable.empty() && opened < MaxFolders && names.size() < MaxNames) {
        // With "/usr/bin::/bin" the rounds give "/usr/bin", then an empty entry, which the check
        // below skips, then "/bin". Without a colon, substr takes all that is left and
        // remove_prefix empties the view, which ends the loop.
        const auto colon = pathVariable.find(':');
        const std::string folder(pathVariable.substr(0, colon));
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
            // The dot test drops hidden files as well as "." and "..".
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
    // Entries keep the order readdir gives, and hidden ones are included, unlike in the PATH scan.
    while (const dirent* entry = ::readdir(dir.get())) {
        if (entries.size() >= MaxEntries)
            break;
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
    // Runs on the caller's thread, before the worker is moved. The watcher and timers are
    // therefore not made here but in makeWatcher, on the thread that will serve them.
    Worker(std::string pathVariable, std::function<ApplicationPlaces()> places,
           std::shared_ptr<std::atomic<bool>> alive)
        : m_pathVariable(std::move(pathVariable)), m_places(std::move(places)),
          m_alive(std::move(alive))
    {
    }

    // The order matters: scan copies m_found into its delivery and rewatch uses m_watcher, so both
    // must be set before it. A second call replaces the receiver and scans again.
    void watch(Programs found)
    {
        m_found = std::move(found);
        makeWatcher();
        scan();
    }

    void watchApplications(Found found)
    {
        m_applicationsFound = std::move(found);
        makeWatcher();
        readApplicationFolders();
    }

    // Gives one image for each name asked, in the same order. One that is not found still carries
    // its name, with zero size, so the receiver can tell which icons have no picture.
    void loadIcons(const std::vector<std::string>& icons, int size, const std::string& theme,
                   const Icons& done)
    {
        if (!m_iconIndex)
            m_iconIndex =
                std::make_unique<IconThemeIndex>(m_places ? m_places().icons : IconFolders());
        std::vector<IconImage> images;
        for (const auto& icon : icons) {
            const std::string file = m_iconIndex->find(icon, size, theme);
            IconImage image = file.empty() ? IconImage() : loadIconImage(file, size);
            image.icon = icon;
            images.push_back(std::move(image));
        }
        deliver([done, images = std::move(images)] { done(images); });
    }

    void list(const std::string& folder, const Entries& done)
    {
        deliver([folder, done, entries = folderEntries(folder)] { done(folder, entries); });
    }

private:
    // Must run on the names thread. Watcher and timers are children of the worker and are deleted
    // with it.
    void makeWatcher()
    {
        if (m_watcher)
            return;
        m_watcher = new QFileSystemWatcher(this);
        // A package install changes a folder many times in a row.
        const auto debounced = [this](void (Worker::*read)()) {
            // Starting a running timer begins its wait anew, so changes at 0, 300 and 600 ms lead
            // to a single reading at about 1100 ms.
            auto* timer = new QTimer(this);
            timer->setSingleShot(true);
            timer->setInterval(500);
            connect(timer, &QTimer::timeout, this, read);
            return timer;
        };
        m_rescan = debounced(&Worker::scan);
        m_reread = debounced(&Worker::readApplicationFolders);
        // A folder hears of files coming and going, not of one rewritten.
        connect(m_watcher, &QFileSystemWatcher::fileChanged, this, [this](const QString& file) {
            // Taking the file out of the set is what lets rewatch add it again. Were it left in,
            // it would count as still watched and later rewrites would go unheard.
            if (!m_applicationFiles.remove(file))
                return;
            // A file replaced or removed loses its watch: the reading
            // watches again what is there then.
            m_watcher->removePath(file);
            m_reread->start();
        });
        connect(m_watcher, &QFileSystemWatcher::directoryChanged, this,
                [this](const QString& folder) {
                    // The three checks are independent, as one folder may belong to more than one
                    // set.
                    if (m_applicationFolders.contains(folder))
                        m_reread->start();
                    // A parent folder can change for many unrelated reasons, so the applications
                    // are read again only once one of the missing folders exists.
                    if (m_applicationParents.contains(folder) && aMissingFolderCame())
                        m_reread->start();
                    if (m_pathFolders.contains(folder))
                        m_rescan->start();
                });
    }

    // Watches `folders` in place of `watched`, within the share of watches
    // the other kind of folder leaves.
    void rewatch(QSet<QString>& watched, const std::vector<std::string>& folders,
                 std::size_t limit = MaxWatchedFolders / 2)
    {
        QSet<QString> wanted;
        for (std::size_t i = 0; i < folders.size() && i < limit; ++i)
            wanted.insert(QString::fromStdString(folders[i]));
        // Only the differences reach the watcher. With A and B watched and B and C wanted, A is
        // removed, C is added and B keeps its watch without a gap.
        const QSet<QString> gone = watched - wanted;
        if (!gone.isEmpty())
            m_watcher->removePaths(gone.values());
        const QSet<QString> added = wanted - watched;
        if (!added.isEmpty())
            m_watcher->addPaths(added.values());
        watched = std::move(wanted);
    }

    void scan()
    {
        std::vector<std::string> folders;
        auto programs = programsOnPath(m_pathVariable, &folders);
        // The first scan that finds a folder sets up the watches, and later scans leave them as
        // they are.
        if (m_pathFolders.isEmpty())
            rewatch(m_pathFolders, folders);
        deliver([found = m_found, programs = std::move(programs)] { found(programs); });
    }

    // The places are asked for anew each time, so a changed answer takes effect at the next
    // reading. What readApplications puts into the two lists replaces the earlier watches.
    void readApplicationFolders()
    {
        if (!m_applicationsFound)
            return;
        std::vector<std::string> folders;
        std::vector<std::string> ownFiles;
        const ApplicationPlaces places = m_places ? m_places() : ApplicationPlaces();
        auto applications = readApplications(places, &folders, &ownFiles);
        rewatch(m_applicationFolders, folders);
        rewatch(m_applicationFiles, ownFiles, MaxWatchedFiles);
        // A folder that is not there yet (no application installed for the
        // user alone so far) is looked for when its parent changes.
        m_missingFolders.clear();
        std::vector<std::string> parents;
        for (const auto& folder : places.folders) {
            if (std::find(folders.begin(), folders.end(), folder) != folders.end())
                continue;
            m_missingFolders.push_back(folder);
            // For a missing "/home/u/.local/share/applications" the parent "/home/u/.local/share"
            // is watched, if it exists; no folder further up is tried. The test for a slash beyond
            // the first character keeps "/name" from giving an empty parent.
            const auto slash = folder.rfind('/');
            if (slash != std::string::npos && slash > 0 && isFolder(folder.substr(0, slash)))
                parents.push_back(folder.substr(0, slash));
        }
        rewatch(m_applicationParents, parents, MaxWatchedFiles);
        // A theme installed with the applications is listed anew.
        m_iconIndex.reset();
        deliver([found = m_applicationsFound, applications = std::move(applications)] {
            found(applications);
        });
    }

    static bool isFolder(const std::string& path)
    {
        struct stat info
        {
        };
        return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
    }

    bool aMissingFolderCame() const
    {
        return std::any_of(m_missingFolders.begin(), m_missingFolders.end(),
                           [](const std::string& folder) { return isFolder(folder); });
    }

    template <typename Call> void deliver(Call call)
    {
        // A scan that outlived its owner (a hung folder at exit) reports nothing.
        if (!*m_alive)
            return;
        // The flag is tested again on arrival, because the owner may be destroyed while the call
        // waits in the queue. The call holds its own share of the flag, so the test works even
        // then.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [alive = m_alive, call = std::move(call)] {
                if (*alive)
                    call();
            },
            Qt::QueuedConnection);
    }

    std::string m_pathVariable;
    std::function<ApplicationPlaces()> m_places;
    std::shared_ptr<std::atomic<bool>> m_alive;
    Programs m_found;
    Found m_applicationsFound;
    QFileSystemWatcher* m_watcher = nullptr;
    QTimer* m_rescan = nullptr;
    QTimer* m_reread = nullptr;
    // Null means that the next loadIcons builds it; each reading of the applications sets it back
    // to null.
    std::unique_ptr<IconThemeIndex> m_iconIndex;
    // These four sets record which paths were given to the watcher and for what purpose, which is
    // how a change is matched to the reading it calls for.
    QSet<QString> m_pathFolders;
    QSet<QString> m_applicationFolders;
    QSet<QString> m_applicationFiles;
    QSet<QString> m_applicationParents;
    std::vector<std::string> m_missingFolders;
};

FileSystemNames::FileSystemNames(std::string pathVariable,
                                 std::function<ApplicationPlaces()> places)
    : m_pathVariable(std::move(pathVariable)), m_places(std::move(places)),
      m_alive(std::make_shared<std::atomic<bool>>(true))
{
}

FileSystemNames::~FileSystemNames()
{
    *m_alive = false;
    // Without a first request there is neither thread nor worker to end.
    if (!m_thread)
        return;
    // quit takes effect only when the worker's current call returns to the event loop. Deleting a
    // QThread that still runs would abort the program, hence the delete only after a successful
    // wait.
    m_thread->quit();
    // A scan stuck on a hung folder must not hold up the end of the program;
    // the thread is left to the process's end.
    if (m_thread->wait(2000))
        delete m_thread;
}

// Each public method calls this first, and only the first call does anything. The check takes no
// lock, so those methods must not be called from several threads at once.
void FileSystemNames::startThread()
{
    if (m_thread)
        return;
    m_thread = new QThread;
    m_thread->setObjectName(QStringLiteral("file names"));
    // The worker gets no parent, since Qt refuses to move an object that has one to another
    // thread. Its deletion is tied to the thread's finish instead.
    m_worker = new Worker(m_pathVariable, m_places, m_alive);
    m_worker->moveToThread(m_thread);
    QObject::connect(m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread->start(QThread::LowPriority);
}

void FileSystemNames::watchPrograms(Programs found)
{
    startThread();
    // The call may be queued before the new thread's event loop runs; it then waits there until
    // the loop starts.
    QMetaObject::invokeMethod(
        m_worker, [worker = m_worker, found = std::move(found)] { worker->watch(found); },
        Qt::QueuedConnection);
}

void FileSystemNames::listFolder(std::string folder, Entries done)
{
    startThread();
    // The arguments move into the call because it runs after this method has returned.
    QMetaObject::invokeMethod(
        m_worker,
        [worker = m_worker, folder = std::move(folder), done = std::move(done)] {
            worker->list(folder, done);
        },
        Qt::QueuedConnection);
}

void FileSystemNames::watchApplications(Found found)
{
    startThread();
    QMetaObject::invokeMethod(
        m_worker,
        [worker = m_worker, found = std::move(found)] { worker->watchApplications(found); },
        Qt::QueuedConnection);
}

void FileSystemNames::loadIcons(std::vector<std::string> icons, int size, std::string theme,
                                Icons done)
{
    startThread();
    QMetaObject::invokeMethod(
        m_worker,
        [worker = m_worker, icons = std::move(icons), size, theme = std::move(theme),
         done = std::move(done)] { worker->loadIcons(icons, size, theme, done); },
        Qt::QueuedConnection);
}

} // namespace loftbar
