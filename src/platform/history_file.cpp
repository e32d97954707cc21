#include "platform/history_file.h"

#include <QCoreApplication>
#include <QThreadPool>
#include <cstdio>
#include <utility>

namespace loftbar {

HistoryFile::HistoryFile(std::filesystem::path path)
    : m_path(std::move(path)), m_pool(std::make_unique<QThreadPool>()),
      m_alive(std::make_shared<std::atomic<bool>>(true))
{
    // One thread: writes land in the order the lines were run.
    m_pool->setMaxThreadCount(1);
}

HistoryFile::~HistoryFile()
{
    *m_alive = false;
    // A write stuck on a hung folder must not hold up the end of the program;
    // the file stays whole, as it is only ever replaced by a rename.
    if (!m_pool->waitForDone(2000))
        static_cast<void>(m_pool.release());
}

namespace {

void deliver(const std::shared_ptr<std::atomic<bool>>& alive, HistoryStore::Lines done,
             std::vector<std::string> lines)
{
    // A write that outlived its owner (a hung folder at exit) reports nothing.
    if (!*alive)
        return;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [alive, done = std::move(done), lines = std::move(lines)]() mutable {
            if (*alive && done)
                done(std::move(lines));
        },
        Qt::QueuedConnection);
}

// One line on standard error, the first time the history's place turns
// out to be open to others.
void sayForeign(std::atomic<bool>& said, const std::string& foreign)
{
    if (!foreign.empty() && !said.exchange(true))
        std::fprintf(stderr,
                     "loftbar: not using the run history: %s; lines are kept until Loftbar ends\n",
                     foreign.c_str());
}

} // namespace

void HistoryFile::load(Lines done)
{
    m_pool->start(
        [path = m_path, alive = m_alive, said = m_saidForeign, done = std::move(done)]() mutable {
            std::string foreign;
            auto lines = readHistoryFile(path, &foreign);
            sayForeign(*said, foreign);
            deliver(alive, std::move(done), std::move(lines));
        });
}

void HistoryFile::add(std::string line, Lines done)
{
    m_pool->start([path = m_path, alive = m_alive, said = m_saidForeign, line = std::move(line),
                   done = std::move(done)]() mutable {
        auto write = addToHistoryFile(path, line);
        sayForeign(*said, write.foreign);
        if (!write.written)
            write.lines.clear();
        deliver(alive, std::move(done), std::move(write.lines));
    });
}

} // namespace loftbar
