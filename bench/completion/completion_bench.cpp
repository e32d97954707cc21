// completion_bench FOLDER [RUNS]: how long the run dialog's pop-up takes to
// show its first list after a key, in milliseconds, with the installed
// applications read from FOLDER/applications (5,000 generated entries in
// bench/completion.sh) by the real reader on its own thread. Each run types
// "g", "e", "n" into an empty line and times each key from its delivery to
// the pop-up's first paint after it; the medians are printed per key.
#include "core/launcher.h"
#include "core/process_starter.h"
#include "core/session_control.h"
#include "platform/desktop_applications.h"
#include "platform/file_system_names.h"
#include "ui/run_dialog.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace loftbar;

namespace {

// Each start is refused at once with the code 2: `done` runs inside the call and no process is
// made, so whatever the keys set off in the dialog, nothing is launched while it is timed.
class NoStarter : public ProcessStarter
{
public:
    void shellExecute(std::string_view, std::string_view, Done done) override { done(2); }
    void winExec(std::string_view) override {}
    void startProgram(const ProgramStart&, Done done) override { done(2); }
};

// Swallows error reports, so that no message box can take the focus or hold up the event loop
// during a run.
class NoBox : public ExecuteErrorBox
{
public:
    void showExecuteError(std::string_view, std::string_view) override {}
};

// Refuses each session request by returning false; the report callback is dropped without being
// called.
class NoSession : public SessionControl
{
public:
    bool request(SessionRequest, SessionReport) override { return false; }
};

// Counts the applications delivered, so the runs start once they are in.
class CountingSource : public ApplicationSource
{
public:
    // Keeps only a reference, so `names` has to outlive this object.
    explicit CountingSource(FileSystemNames& names) : m_names(names) {}
    void watchApplications(Found found) override
    {
        // The size is taken before the list is moved on to the dialog's callback, as the vector
        // may be empty after the move.
        m_names.watchApplications([this, found](std::vector<Application> applications) {
            count = applications.size();
            found(std::move(applications));
        });
    }
    void loadIcons(std::vector<std::string> icons, int size, std::string theme, Icons done) override
    {
        m_names.loadIcons(std::move(icons), size, std::move(theme), std::move(done));
    }
    // Stays 0 until a delivery with at least one application; main waits on that. A later delivery
    // replaces the figure rather than adding to it.
    std::size_t count = 0;

private:
    FileSystemNames& m_names;
};

// Sets `painted` at the next paint of `widget`'s viewport.
class PaintWatch : public QObject
{
public:
    bool painted = false;

protected:
    // A filter sees the event before the viewport does, and returning false lets the paint go on.
    // The flag is looked at only after event delivery has returned, so the time taken includes the
    // drawing itself.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            painted = true;
        return false;
    }
};

// Runs the event loop until `condition` holds or the time is up. The condition is tested before
// any event is handled, so one that already holds costs nothing, and once more at the end, so one
// met in the last pass still counts. The loop polls without sleeping, which keeps wake-up delays
// out of the figures.
bool processUntil(const std::function<bool()>& condition, int timeoutMs = 20000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < timeoutMs)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    return condition();
}

// Sorts its own copy, so the caller's samples keep their order. An even number of values gives the
// upper of the two middle ones: 1, 2, 3, 4 gives 3. There must be at least one value.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: completion_bench FOLDER [RUNS]\n");
        return 2;
    }
    const std::string folder = argv[1];
    // With the default of 21 runs the median is the sample at index 10, with ten samples on either
    // side.
    const int runs = argc > 2 ? std::atoi(argv[2]) : 21;
    QApplication app(argc, argv);

    NoStarter starter;
    NoBox box;
    Launcher launcher(starter, box);
    NoSession session;
    FileSystemNames names("/usr/bin:/bin", [folder] {
        ApplicationPlaces places;
        places.folders = {folder + "/applications"};
        places.locale = "C";
        places.terminalCommand = "xterm";
        places.icons = iconFolders(folder, {}, folder);
        return places;
    });
    CountingSource source(names);
    Tbigf dialog(launcher, session, nullptr);
    // File names come straight from `names`, applications through `source`, which is how their
    // number becomes known here.
    dialog.setLineAssist(nullptr, &names, &source);
    dialog.prepareControls();
    dialog.show();
    auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("Edit1"));
    // Waiting for the applications keeps the reading time out of the first key's figure. A folder
    // without entries leaves the count at 0 and ends here after 20 seconds.
    if (!processUntil([&] { return source.count > 0; })) {
        std::fprintf(stderr, "no applications were read from %s\n", folder.c_str());
        return 1;
    }

    const QString keys = QStringLiteral("gen");
    std::vector<std::vector<double>> times(static_cast<std::size_t>(keys.size()));
    PaintWatch watch;
    for (int run = 0; run < runs; ++run) {
        edit->clear();
        for (int k = 0; k < keys.size(); ++k) {
            // The pop-up may not exist before the first key, so it is looked up both before and
            // after each one. Where it does exist, the filter is in place before the key is sent
            // and catches a paint made during delivery.
            QListWidget* popup = dialog.findChild<QListWidget*>(QStringLiteral("completions"));
            if (popup)
                popup->viewport()->installEventFilter(&watch);
            // Still true from the key before; left so, it would end the wait before any new paint.
            watch.painted = false;
            QElapsedTimer timer;
            timer.start();
            // The key code is counted from A, so "e" gives Key_A + 4, which is Key_E. This holds
            // for lower-case a to z only. The text argument is what the line edit inserts.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_A + (keys[k].unicode() - u'a'),
                            Qt::NoModifier, QString(keys[k]));
            QApplication::sendEvent(edit, &press);
            popup = dialog.findChild<QListWidget*>(QStringLiteral("completions"));
            if (!popup) {
                std::fprintf(stderr, "no pop-up after the key\n");
                return 1;
            }
            // Installing the same filter again does not double it; Qt only moves it to the front.
            popup->viewport()->installEventFilter(&watch);
            if (!processUntil([&] { return watch.painted; }, 5000)) {
                std::fprintf(stderr, "the pop-up did not paint\n");
                return 1;
            }
            times[static_cast<std::size_t>(k)].push_back(timer.nsecsElapsed() / 1e6);
            // Sent after the clock has been read, so handling the release is not part of the
            // figure.
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_A + (keys[k].unicode() - u'a'),
                              Qt::NoModifier, QString(keys[k]));
            QApplication::sendEvent(edit, &release);
        }
    }
    std::printf("%zu applications, %d runs, medians:\n", source.count, runs);
    for (int k = 0; k < keys.size(); ++k)
        std::printf("  key %d (\"%s\"): %.2f ms to the first paint of the list\n", k + 1,
                    qPrintable(keys.left(k + 1)), median(times[static_cast<std::size_t>(k)]));
    return 0;
}
