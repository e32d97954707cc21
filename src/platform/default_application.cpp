/*
 * Answers whether a path has a default handler by turning it into a MIME type name and asking an
 * xdg-mime child process about that type. Each lookup starts a query object that deletes itself
 * when done; it is parented to the lookup, so destroying the lookup ends queries still pending.
 * Process exit, start failure and timeout all meet in one finish step, which lets the callback run
 * at most once.
 */
#include "platform/default_application.h"

#include <QFile>
#include <QMimeDatabase>
#include <QProcess>
#include <QTimer>
#include <signal.h>
#include <unistd.h>
#include <utility>

namespace loftbar {

namespace {

// One xdg-mime query: it ends by answering, by failing, or at the timeout.
class DefaultQuery final : public QObject
{
public:
    DefaultQuery(QObject* parent, const QString& type, std::chrono::milliseconds timeout,
                 std::function<void(bool)> done)
        : QObject(parent), m_done(std::move(done))
    {
        m_process.setStandardInputFile(QProcess::nullDevice());
        m_process.setStandardErrorFile(QProcess::nullDevice());
        // Its own process group, so that a timeout ends the script's
        // children too.
        m_process.setChildProcessModifier([] { ::setsid(); });
        connect(&m_process, &QProcess::finished, this, [this](int code, QProcess::ExitStatus how) {
            const QByteArray firstLine = m_process.readAllStandardOutput().split('\n').value(0);
            // Exit code 0 alone is not enough: with it, "viewer.desktop\n" gives true and an empty
            // first line gives false.
            finish(how == QProcess::NormalExit && code == 0 && !firstLine.trimmed().isEmpty());
        });
        // A crash is also reported through finished, which answers for it; a failed start is not.
        connect(&m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
            if (error == QProcess::FailedToStart)
                finish(false);
        });
        m_timer.setSingleShot(true);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            stop();
            finish(false);
        });
        m_timer.start(timeout);
        m_process.start(QStringLiteral("xdg-mime"),
                        {QStringLiteral("query"), QStringLiteral("default"), type});
    }
    ~DefaultQuery() override
    {
        // Emptied first, because the wait in stop() can emit finished, whose handler would
        // otherwise call back during destruction.
        m_done = {};
        stop();
    }
    DefaultQuery(const DefaultQuery&) = delete;
    DefaultQuery& operator=(const DefaultQuery&) = delete;

private:
    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        // After setsid the group's number is the child's pid, and the minus sign addresses that
        // group; a pid of 0 would hit this process's own group.
        if (const auto pid = static_cast<pid_t>(m_process.processId()); pid > 0)
            ::kill(-pid, SIGKILL);
        m_process.kill();
        // Killed, it is gone at once: this only collects it.
        m_process.waitForFinished(1000);
    }

    void finish(bool found)
    {
        if (!m_done)
            return;
        m_timer.stop();
        // Deferred, as this runs inside signals of the members. After a timeout, stop() may
        // already have finished the query through the finished signal; the second call then finds
        // m_done empty and returns.
        deleteLater();
        std::exchange(m_done, {})(found);
    }

    QProcess m_process;
    QTimer m_timer;
    std::function<void(bool)> m_done;
};

} // namespace

DefaultApplicationLookup::DefaultApplicationLookup(std::chrono::milliseconds timeout)
    : m_timeout(timeout)
{
}

DefaultApplicationLookup::~DefaultApplicationLookup() = default;

void DefaultApplicationLookup::find(const std::string& path, bool folder,
                                    std::function<void(bool found)> done)
{
    QString type = QStringLiteral("inode/directory");
    if (!folder) {
        const QString name = QFile::decodeName(QByteArray::fromStdString(path));
        type = QMimeDatabase().mimeTypeForFile(name).name();
    }
    // Empty where no MIME database is installed: nothing to ask about.
    if (type.isEmpty())
        done(false);
    else
        new DefaultQuery(this, type, m_timeout, std::move(done));
}

} // namespace loftbar
