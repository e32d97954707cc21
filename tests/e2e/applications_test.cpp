/*
 * Runs the bar on an X display against desktop entries and icons made for the test, types into its
 * run dialog, and checks what is offered, started, announced and remembered. The fixture writes
 * the entries and a script that records how it was run; openRunDialog then starts the bar with its
 * search paths set to those folders and keeps the dialog's window, which popup needs to find the
 * list of offers. StartupListener follows the startup messages meanwhile on an X connection of its
 * own.
 */
#include "loftbar_e2e.h"
#include "support/e2e_test.h"

#include <QPainter>
#include <X11/Xlib.h>
#include <filesystem>
#include <map>

using namespace loftbar::e2e;

namespace {

namespace fs = std::filesystem;

// GoogleTest takes ownership of the environment. The variable is there so that the registration
// runs during static initialisation, before any test starts.
const auto* const desktopEnvironment =
    ::testing::AddGlobalTestEnvironment(new DesktopEnvironment({1024, 768}));

// A round icon with a white mark, as a theme would hold it (drawn without
// fonts: the test has no application object).
void writeIcon(const fs::path& file, int size, QColor colour)
{
    fs::create_directories(file.parent_path());
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawEllipse(QRectF(0.5, 0.5, size - 1, size - 1));
    painter.setBrush(Qt::white);
    painter.drawRect(QRectF(size * 0.3, size * 0.3, size * 0.4, size * 0.4));
    // Without this the painter would still be active on the image while it is saved, as it is
    // destroyed only on return.
    painter.end();
    image.save(QString::fromStdString(file.string()), "PNG");
}

// Startup notices as a task bar hears them: the root window's
// _NET_STARTUP_INFO messages, put together by their sender.
class StartupListener
{
public:
    explicit StartupListener(const std::string& display) : m_display(XOpenDisplay(display.c_str()))
    {
        if (!m_display)
            throw std::runtime_error("cannot open " + display);
        // The first piece of a message has the _BEGIN type and the following ones the plain type,
        // which is how messages() knows where to start afresh.
        m_begin = XInternAtom(m_display, "_NET_STARTUP_INFO_BEGIN", False);
        m_more = XInternAtom(m_display, "_NET_STARTUP_INFO", False);
        // Startup messages are broadcast to the root window under this mask, so only clients that
        // selected it receive them. The sync makes sure the server has taken the selection before
        // the constructor returns; a notice sent earlier would be missed.
        XSelectInput(m_display, DefaultRootWindow(m_display), PropertyChangeMask);
        XSync(m_display, False);
    }
    ~StartupListener() { XCloseDisplay(m_display); }
    // A copy would close the same display a second time.
    StartupListener(const StartupListener&) = delete;
    StartupListener& operator=(const StartupListener&) = delete;

    // The whole messages heard so far.
    const std::vector<std::string>& messages()
    {
        // Takes only the events that are already there instead of waiting for one, so tests call
        // this repeatedly until the message they want is complete. Property changes arrive under
        // the same mask and are skipped below.
        while (XPending(m_display) > 0) {
            XEvent event;
            XNextEvent(m_display, &event);
            if (event.type != ClientMessage || event.xclient.format != 8 ||
                (event.xclient.message_type != m_begin && event.xclient.message_type != m_more))
                continue;
            // Kept apart by the sender's window, since pieces from two senders may come
            // interleaved.
            std::string& partial = m_partial[event.xclient.window];
            if (event.xclient.message_type == m_begin)
                partial.clear();
            // The length is given because a full piece has no closing zero. A message of 26
            // characters comes as 20 bytes without a zero, which are only appended, then as 6
            // characters and a zero, which complete it and empty the buffer.
            const std::string piece(event.xclient.data.b, 20);
            const auto end = piece.find('\0');
            partial += piece.substr(0, end);
            if (end != std::string::npos)
                m_messages.push_back(std::exchange(partial, {}));
        }
        return m_messages;
    }

private:
    Display* m_display;
    Atom m_begin = 0;
    Atom m_more = 0;
    std::map<Window, std::string> m_partial;
    std::vector<std::string> m_messages;
};

class Applications : public E2eTest
{
protected:
    // The bar gets data() as XDG_DATA_HOME and system() as XDG_DATA_DIRS, so the first plays the
    // user's own folder and the second the installed one.
    fs::path data() const { return artifactDir() / "data"; }
    fs::path system() const { return artifactDir() / "system"; }
    fs::path work() const { return artifactDir() / "work"; }
    fs::path marker() const { return programDir() / "showargs.out"; }
    fs::path historyFile() const { return artifactDir() / "state" / "loftbar" / "history"; }

    void entry(const fs::path& folder, const std::string& file, const std::string& keys)
    {
        fs::create_directories((folder / "applications" / file).parent_path());
        writeFile(folder / "applications" / file, "[Desktop Entry]\nType=Application\n" + keys);
    }

    // A program that writes the folder it runs in and its arguments.
    fs::path showArgs()
    {
        fs::create_directories(programDir());
        const fs::path program = programDir() / "showargs";
        // The output goes to a .part file that is renamed at the end, so the marker never exists
        // half written and a test may read it as soon as it appears.
        writeFile(
            program,
            "#!/bin/sh\n{ pwd; printf '%s\\n' \"$@\"; echo \"id=$DESKTOP_STARTUP_ID\"; } > '" +
                marker().string() + ".part'\nmv '" + marker().string() + ".part' '" +
                marker().string() + "'\n");
        fs::permissions(program, fs::perms::owner_all);
        return program;
    }

    // Throws on failure because GoogleTest's ASSERT macros need a function that returns void.
    // LC_ALL and LC_MESSAGES get no value since either would take precedence over LANG, and with
    // it over the German names.
    ChildProcess& openRunDialog(const std::string& settings = {})
    {
        ChildProcess& bar =
            launchLoftbar({.settings = settings.empty() ? std::optional<std::string>()
                                                        : std::optional<std::string>(settings),
                           .environment = {{"PATH", programDir().string() + ":/usr/bin:/bin"},
                                           {"XDG_DATA_HOME", data().string()},
                                           {"XDG_DATA_DIRS", system().string()},
                                           {"XDG_STATE_HOME", (artifactDir() / "state").string()},
                                           {"XDG_CURRENT_DESKTOP", "LXQt"},
                                           {"LANG", "de_DE.UTF-8"},
                                           {"LC_ALL", std::nullopt},
                                           {"LC_MESSAGES", std::nullopt}}});
        const auto id = x().waitForWindow(barQuery);
        if (!id)
            throw std::runtime_error("the bar did not show");
        x().click(x().windowInfo(*id)->geometry.topLeft() + QPoint(20, 8));
        const auto dialog = x().waitForWindow(runDialogQuery);
        if (!dialog)
            throw std::runtime_error("the run dialog did not show");
        m_dialog = *dialog;
        return bar;
    }

    // The bar's pop-up window just below the dialog's edit line.
    std::optional<QRect> popup(pid_t pid)
    {
        // Needs the dialog from openRunDialog to be still open. The process owns several windows,
        // so the list is told by being override-redirect, 276 wide and at least 50 below the
        // dialog's top; a window may vanish between listing and query, hence the check of info.
        const QRect dialog = x().windowInfo(m_dialog)->geometry;
        for (const WindowId id : x().windows({.pid = pid})) {
            const auto info = x().windowInfo(id);
            if (info && info->overrideRedirect && info->geometry.top() >= dialog.top() + 50 &&
                info->geometry.width() == 276)
                return info->geometry;
        }
        return std::nullopt;
    }

    WindowId m_dialog = 0;
};

TEST_F(Applications, TypingPartOfANameDownAndEnterStartTheApplication)
{
    const fs::path program = showArgs();
    fs::create_directories(work());
    // In the German locale, in a subfolder, with field codes and quoting.
    entry(data(), "loftbar-e2e/viewer.desktop",
          "Name=Picture Viewer\nName[de]=Bildbetrachter\nGenericName[de]=Bilder ansehen\n"
          "Icon=loftbar-e2e-viewer\nExec=\"" +
              program.string() + "\" --title %c \"zwei W\\\\\\\\orte\" %U\nPath=" +
              work().string() + "\nStartupNotify=true\n");
    writeIcon(system() / "icons/hicolor/16x16/apps/loftbar-e2e-viewer.png", 16,
              QColor(0, 120, 215));
    writeIcon(system() / "icons/hicolor/32x32/apps/loftbar-e2e-viewer.png", 32,
              QColor(0, 120, 215));
    // Themed icons are looked up through this index, so both folders written above must be listed
    // with their sizes.
    writeFile(system() / "icons/hicolor/index.theme",
              "[Icon Theme]\nName=Hicolor\nDirectories=16x16/apps,32x32/apps\n"
              "[16x16/apps]\nSize=16\nType=Threshold\n[32x32/apps]\nSize=32\nType=Threshold\n");
    // An icon named by its file, and the system's copy of the user's id.
    writeIcon(system() / "pics/brush.png", 24, QColor(200, 40, 40));
    entry(system(), "painter.desktop",
          "Name=Painter\nName[de]=Bildermaler\nIcon=" + (system() / "pics/brush.png").string() +
              "\nExec=painter\n");
    // The slash in loftbar-e2e/viewer.desktop counts as a dash in its id, so both files share one
    // id and the user's entry hides this one.
    entry(system(), "loftbar-e2e-viewer.desktop", "Name=Old Bildbetrachter\nExec=old\n");
    // Left out: not for this desktop, hidden, and a program that is not there.
    entry(system(), "gnome-only.desktop", "Name=Bilder GNOME\nExec=x\nOnlyShowIn=GNOME;\n");
    // Like its neighbours with a name, this one also matches "bild", so an entry wrongly let in
    // would add a third row.
    entry(data(), "nodisplay.desktop", "Name=Bildschirm\nExec=x\nNoDisplay=true\n");
    entry(system(), "tryexec.desktop", "Name=Bilderrahmen\nExec=x\nTryExec=loftbar-e2e-none\n");
    entry(system(), "broken.desktop", "garbage without a group\n");

    ChildProcess& bar = openRunDialog();
    // Connected before anything is typed, as only messages sent from now on are heard.
    StartupListener startups(desktop().display());
    x().typeText("bild");
    std::optional<QRect> shown;
    ASSERT_TRUE(waitUntil([&] { return (shown = popup(bar.pid())).has_value(); }));
    // Two rows: the viewer and the painter, by name.
    ASSERT_TRUE(waitUntil([&] { return (shown = popup(bar.pid())) && shown->height() > 30; }));
    // Two rows in more than 30 pixels, less 2 for the edges, are at least 15 each, so three would
    // need 47.
    EXPECT_LT(shown->height(), 45);
    // The icons come from the names thread a moment after the names: the
    // viewer's blue one at the start of the first row, the painter's red one
    // below it.
    const auto iconIn = [&](int row, auto colourMatches) {
        // With a height of 36 a row is (36 - 2) / 2 = 17 high, and the second starts 18 below the
        // top. One matching pixel is enough, as smoothing mixes the colours at an icon's edge.
        const int rowHeight = (shown->height() - 2) / 2;
        const QImage area =
            x().grab(QRect(shown->left() + 1, shown->top() + 1 + row * rowHeight, 24, rowHeight));
        for (int y = 0; y < area.height(); ++y) {
            for (int x = 0; x < area.width(); ++x) {
                if (colourMatches(area.pixelColor(x, y)))
                    return true;
            }
        }
        return false;
    };
    // The white marks fail both tests, being high in every channel. Finding blue above red also
    // proves the order by name, Bildbetrachter before Bildermaler.
    ASSERT_TRUE(waitUntil([&] {
        return iconIn(0, [](QColor c) { return c.blue() > 180 && c.red() < 60; }) &&
               iconIn(1, [](QColor c) { return c.red() > 180 && c.green() < 80 && c.blue() < 80; });
    }));
    const QRect dialog = x().windowInfo(m_dialog)->geometry;
    screenshot("run-popup-applications", dialog.united(*shown).adjusted(-30, -40, 30, 20));

    // Continues the text to "bildbetr", which only the viewer matches, so the list shrinks to one
    // row.
    x().typeText("betr");
    ASSERT_TRUE(waitUntil([&] { return (shown = popup(bar.pid())) && shown->height() < 30; }));
    x().pressKey("Down");
    x().pressKey("Return");
    ASSERT_TRUE(waitForFile(marker()));
    const std::string written = readFile(marker());
    // The id differs from run to run, so the output is split here: fixed text before it, then the
    // id without the 3 characters of "id=" and the final newline.
    const auto idLine = written.find("id=");
    ASSERT_NE(idLine, std::string::npos) << written;
    // Eight backslashes in the entry's literal are four in the file, two after the file's own
    // unescaping and one after that of Exec's quotes. %c became the German name, %U gave no
    // argument as there is no file to open, and Path set the folder.
    EXPECT_EQ(written.substr(0, idLine),
              work().string() + "\n--title\nBildbetrachter\nzwei W\\orte\n");
    // The program is told its startup id, and the desktop heard of the start.
    const std::string id = written.substr(idLine + 3, written.size() - idLine - 4);
    EXPECT_TRUE(id.starts_with("loftbar-") && id.find("_TIME") != std::string::npos) << id;
    // The spaces around each value make sure it is matched whole.
    EXPECT_TRUE(waitUntil([&] {
        for (const auto& message : startups.messages()) {
            if (message.starts_with("new: ID=" + id + " NAME=Bildbetrachter ") &&
                message.find(" BIN=showargs ") != std::string::npos &&
                message.find(" ICON=loftbar-e2e-viewer ") != std::string::npos)
                return true;
        }
        return false;
    })) << (startups.messages().empty() ? std::string() : startups.messages().back());
    EXPECT_TRUE(waitUntil([&] { return x().windows(runDialogQuery).empty(); }));
    // The history keeps the line that runs the same.
    EXPECT_TRUE(waitUntil([&] {
        // Field codes are stored already replaced, and the quotes stay because the argument holds
        // a blank.
        return readFile(historyFile()) ==
               program.string() + " --title Bildbetrachter \"zwei W\\orte\"\n";
    })) << readFile(historyFile());
}

TEST_F(Applications, ApplicationsZeroLeavesThemOut)
{
    showArgs();
    // This name also begins with "showa", so if applications were still offered there would be a
    // second row and the height would pass 30.
    entry(data(), "viewer.desktop", "Name=Showargs Viewer\nExec=showargs\n");
    ChildProcess& bar = openRunDialog("[Run]\nApplications=0\n");
    // The program itself is still offered from PATH, in the only row.
    x().typeText("showa");
    std::optional<QRect> shown;
    ASSERT_TRUE(waitUntil([&] { return (shown = popup(bar.pid())).has_value(); }));
    EXPECT_LT(shown->height(), 30);
}

} // namespace
