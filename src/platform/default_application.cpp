#include "platform/default_application.h"

#include "platform/path_search.h"
#include "platform/watched_child.h"

#include <utility>

namespace loftbar {

namespace {

// The answer's first line without blanks around it, and without what
// follows a ';' (as xdg-open reads a type: "text/plain; charset=us-ascii").
std::string firstWord(const QByteArray& output)
{
    QByteArray line = output.split('\n').value(0);
    if (const auto semicolon = line.indexOf(';'); semicolon >= 0)
        line.truncate(semicolon);
    return line.trimmed().toStdString();
}

} // namespace

DefaultApplicationLookup::DefaultApplicationLookup(std::vector<std::string> environment,
                                                   std::chrono::milliseconds timeout)
    : m_environment(std::move(environment)), m_timeout(timeout)
{
}

DefaultApplicationLookup::~DefaultApplicationLookup() = default;

void DefaultApplicationLookup::find(const std::string& path, std::function<void(bool found)> done)
{
    query({"xdg-mime", "query", "filetype", path},
          [this, done = std::move(done)](const std::string& type) mutable {
              if (type.empty()) {
                  done(false);
                  return;
              }
              query({"xdg-mime", "query", "default", type},
                    [done = std::move(done)](const std::string& application) {
                        done(!application.empty());
                    });
          });
}

void DefaultApplicationLookup::query(const std::vector<std::string>& args,
                                     std::function<void(const std::string& firstLine)> then)
{
    const std::string xdgMime = findProgramOnPath("xdg-mime");
    if (xdgMime.empty()) {
        // From the loop all the same, as the caller is promised.
        QMetaObject::invokeMethod(
            this, [then = std::move(then)] { then({}); }, Qt::QueuedConnection);
        return;
    }
    // Owned by this object: killed with it, and `then` never comes after.
    new WatchedChild(this, xdgMime, args, m_environment, true, m_timeout,
                     WatchedChild::Overtime::Kill,
                     [then = std::move(then)](const WatchedChild::Outcome& outcome) {
                         then(outcome.succeeded ? firstWord(outcome.output) : std::string());
                     });
}

} // namespace loftbar
