// Quilmark Loftbar: the start-up sequence, in order.
#include "core/bar_commands.h"
#include "core/bar_scale.h"
#include "core/cd_control.h"
#include "core/command_line.h"
#include "core/configured_session.h"
#include "core/launcher.h"
#include "core/run_history.h"
#include "core/settings.h"
#include "platform/cdio_alsa_player.h"
#include "platform/dbus_session_control.h"
#include "platform/exit_hook.h"
#include "platform/file_owner_check.h"
#include "platform/file_system_names.h"
#include "platform/fontconfig_faces.h"
#include "platform/history_file.h"
#include "platform/instance_lock.h"
#include "platform/keyboard_repeat.h"
#include "platform/linux_system_info.h"
#include "platform/local_clock.h"
#include "platform/malloc_arenas.h"
#include "platform/mpris_service.h"
#include "platform/path_search.h"
#include "platform/posix_process_starter.h"
#include "platform/program_file.h"
#include "platform/termination_signals.h"
#include "platform/x11_display.h"
#include "platform/x11_instance_selection.h"
#include "platform/x11_startup_notifier.h"
#include "platform/x11_window_identity.h"
#include "platform/x11_window_manager.h"
#include "ui/application.h"
#include "ui/bar_window.h"
#include "ui/calendar_window.h"
#include "ui/first_exposure.h"
#include "ui/font_preview_window.h"
#include "ui/fonts.h"
#include "ui/message_boxes.h"
#include "ui/run_dialog.h"
#include "ui/window_scale.h"

#include <QFontDatabase>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QPixmap>
#include <QSocketNotifier>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

using namespace loftbar;

namespace {

void warn(const std::string& text)
{
    std::fprintf(stderr, "loftbar: %s\n", text.c_str());
}

// Beside the program in the build tree; installed, under share/loftbar.
std::filesystem::path helpFile()
{
    const auto folder = programFile().parent_path();
    std::error_code error;
    if (std::filesystem::is_regular_file(folder / "loftbar.html", error))
        return folder / "loftbar.html";
    return (folder / LOFTBAR_HELP_FROM_PROGRAM / "loftbar.html").lexically_normal();
}

bool runsOnX11()
{
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    return platform && std::string_view(platform).starts_with("xcb");
}

// Read as PNG outright: left to guess the format, Qt loads every image
// plugin to ask it.
QImage readIcon()
{
    QImageReader reader(QStringLiteral(":/loftbar.png"), "png");
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}

} // namespace

int main(int argc, char** argv)
{
    // Before Qt starts its threads, which take the mask over.
    shareOneMallocArena();
    unblockInheritedSignals();

    // Started programs get the environment the bar was started with, never
    // the settings below, which are for the bar's own Qt alone.
    std::vector<std::string> startEnvironment = currentEnvironment();
    // The bar and the run dialog are laid out in pixels.
    setenv("QT_ENABLE_HIGHDPI_SCALING", "0", 1);
    // X11 also under Wayland (through XWayland), unless the user chose.
    setenv("QT_QPA_PLATFORM", "xcb", 0);
    // The bar's windows are small: an image in shared memory saves no copy,
    // and each repaint through one brings a completion event, so waking two
    // threads more every second.
    setenv("QT_XCB_NO_MITSHM", "1", 0);
    // One bar per X server: its selection is taken on a connection of its
    // own before Qt starts (Qt aborts without a display), and freed by the
    // server when the bar ends.
    std::optional<X11InstanceSelection> selection;
    if (runsOnX11()) {
        selection.emplace();
        if (selection->state() == X11InstanceSelection::State::NoDisplay) {
            warn(selection->error());
            return 1;
        }
    }

    // The command line is the program's own: Qt must not take options from it.
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    int qtArgc = 1;

    const auto settingsFile =
        SettingsFileName(currentSettingsLocation(), settingsFileUntrusted, warn);
    std::vector<SettingsMistake> mistakes;
    TBarSettings settings = LoadSettings(settingsFile, warn, &mistakes);
    // Never a box: the bar starts as ever, and says once what it could not take.
    for (const auto& mistake : mistakes)
        warn(describeMistake(settingsFile, mistake));

    LoftbarApplication app(qtArgc, argv);
    // Every window the bar shows follows Scale, not only the bar.
    WindowScale::setSetting(settings.scale);
    WindowScale::scaleApplicationFonts();

    // Elsewhere (another Qt platform) a lock in the user's runtime folder.
    std::optional<InstanceLock> lock;
    if (!selection)
        lock.emplace(currentDisplayName());
    if ((selection && selection->state() == X11InstanceSelection::State::OwnedByAnother) ||
        (lock && lock->anotherInstanceRunning())) {
        showOneInstanceMessage();
        return 2;
    }
    if (lock && !lock->held())
        warn("running without the single-instance check: " + lock->error());
    // A logout's SIGTERM or SIGHUP, or Ctrl+C, ends the bar as Exit does,
    // once the loop runs; main's end does the rest.
    const TerminationSignals endSignals([](int) { QCoreApplication::exit(0); });

    app.setTitle(QStringLiteral("Quilmark Loftbar"));
    app.setWindowIcon(QIcon(QPixmap::fromImage(readIcon())));
    app.setHelpFile(QString::fromStdString(helpFile().string()));

    X11WindowIdentity identity;
    X11WindowManager windowManager;
    PosixProcessStarter starter(std::move(startEnvironment));
    QtExecuteErrorBox errorBox;
    Launcher launcher(starter, errorBox);
    // Applications that ask for a startup notice get one; it sends nothing
    // before the first such start.
    X11StartupNotifier startupNotifier;
    launcher.setStartupNotifier(&startupNotifier);

    LinuxSystemInfo systemInfo;
    LocalClock clock;

    DBusSessionControl desktopSession;
    ConfiguredSession session(settings, starter, desktopSession);
    const auto toolCommand = [&settings](FixedTool tool) {
        return fixedToolCommand(tool, settings, programOnPath);
    };

    // Built before the bar, whose creation probes it.
    CdioAlsaPlayer cdPlayer(cdDevicePath(settings.cdDevice, settingsFile), settings.cdAudio);

    // Neither reads anything before the run dialog is first shown.
    std::optional<HistoryFile> historyFile;
    if (settings.runHistory)
        historyFile.emplace(historyFileName(qEnvironmentVariable("XDG_STATE_HOME").toStdString(),
                                            qEnvironmentVariable("HOME").toStdString()));
    // The applications' folders, locale and terminal are looked up on the
    // names thread, each time the applications are read.
    FileSystemNames fileNames(qEnvironmentVariable("PATH").toStdString(), [&settings] {
        ApplicationPlaces places;
        places.folders = applicationFolders(qEnvironmentVariable("XDG_DATA_HOME").toStdString(),
                                            qEnvironmentVariable("HOME").toStdString(),
                                            qEnvironmentVariable("XDG_DATA_DIRS").toStdString());
        places.locale = messagesLocale();
        places.currentDesktops = qEnvironmentVariable("XDG_CURRENT_DESKTOP").toStdString();
        places.terminalCommand = fixedToolCommand(FixedTool::Terminal, settings, programOnPath);
        places.icons = iconFolders(qEnvironmentVariable("XDG_DATA_HOME").toStdString(),
                                   qEnvironmentVariable("HOME").toStdString(),
                                   qEnvironmentVariable("XDG_DATA_DIRS").toStdString());
        return places;
    });

    Tsmalf smalf(settings, systemInfo, clock, BarActions{launcher, session, toolCommand, cdPlayer},
                 &identity);
    Tbigf bigf(launcher, session, &identity);
    // The display's fonts, read once for the run, when its controls are made.
    Tfform fform(
        settings, [] { return QFontDatabase::families(); }, &identity);
    Tcalfrm calfrm(clock, &identity);
    smalf.setRunDialog(&bigf);
    smalf.setCompanions(&fform, &calfrm);
    bigf.setCompanions(&fform, &calfrm);
    bigf.setLineAssist(historyFile ? &*historyFile : nullptr, &fileNames,
                       settings.runApplications ? &fileNames : nullptr);
    QObject::connect(&app, &LoftbarApplication::titleChanged, &smalf, &Tsmalf::showTitleAsIconName);
    smalf.showTitleAsIconName(app.title());

    // Xft.dpi as the desktop sets it: Qt's own scaling is off.
    const WindowScale scale(barScale(settings.scale, WindowScale::fontDpi()));
    smalf.setScale(scale);
    bigf.setScale(scale);

    if (runsOnX11()) {
        // 30 characters a second after 250 ms, the fastest a PC keyboard types.
        const std::string failure = setKeyboardAutoRepeat(250, 33);
        if (!failure.empty())
            warn(failure);
    }

    const bool quitAfterList = actOnCommandLine(joinArguments(arguments), settings, launcher);

    app.showHints();

    smalf.fitToWindowManager(windowManager);
    // Media keys and sound applets reach the CD once the bar shows; the font
    // preview's controls are made then too, not on the way to the bar's map.
    MprisService mpris(smalf.cdRemote());
    whenFirstExposed(smalf, [&mpris, &fform] {
        mpris.start();
        fform.prepareControls();
    });
    smalf.show();
    // Nothing before this point loads a font: the map is asked for before
    // fontconfig starts. The bar's first paint comes after these.
    const GenericFaces faces = genericFaces();
    registerFontSubstitutions({QString::fromStdString(faces.sansSerif),
                               QString::fromStdString(faces.monospace),
                               QString::fromStdString(faces.serif)});
    bigf.prepareControls();
    if (quitAfterList) {
        // Queued, as a quit asked before the loop runs is ignored; exit()
        // rather than quit(), which would first close the bar and ask about
        // ending the session.
        QTimer::singleShot(0, &app, [&app] { app.exit(0); });
    }
    // Qt's X11 platform ends the program with exit() when the X connection
    // breaks: the run line's write in flight and the CD are finished then too.
    const ExitHook finishHistory([&historyFile] { historyFile.reset(); });
    const ExitHook closeCd([&cdPlayer] { cdPlayer.close(); });
    // The bar's own connection hears of a broken one too, and may be first.
    std::optional<QSocketNotifier> xConnection;
    if (selection) {
        xConnection.emplace(selection->descriptor(), QSocketNotifier::Read);
        QObject::connect(&*xConnection, &QSocketNotifier::activated, &app, [&] {
            if (!selection->stillConnected()) {
                xConnection->setEnabled(false);
                QCoreApplication::exit(1);
            }
        });
    }
    // 1 when the display went, as Qt's own end then gives.
    return app.exec();
}
