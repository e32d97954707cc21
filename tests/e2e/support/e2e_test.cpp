/*
 * Gives each test fresh artifact, program and config folders, starts programs in the shared
 * desktop session and grabs its screen. SetUp has to run first, since launches and screenshots
 * build their paths from the folders it sets. launchLoftbar fills the program folder and then,
 * like launch, goes through start, which sets the environment, names the logs and keeps the
 * process in m_processes until TearDown drops it.
 */
#include "support/e2e_test.h"

#include <cstdlib>
#include <stdexcept>

namespace loftbar::e2e {
namespace {

// Parameterised names hold '/', which must not become folders.
std::string currentTestName()
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    for (char& c : name) {
        if (c == '/') {
            c = '_';
        }
    }
    return name;
}

// LOFTBAR_E2E_ARTIFACTS in the environment moves the artifacts elsewhere, e.g. for CI.
std::filesystem::path artifactRoot()
{
    const char* overridden = std::getenv("LOFTBAR_E2E_ARTIFACTS");
    // A variable that is set but empty counts as unset, so the compiled-in folder is used then.
    return overridden != nullptr && *overridden != '\0' ? overridden : LOFTBAR_E2E_ARTIFACTS;
}

// Whatever an earlier run left in the folder goes first, so old logs and screenshots can't pass
// for this run's. A folder that doesn't exist yet is no error.
std::filesystem::path freshDir(const std::filesystem::path& dir)
{
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

} // namespace

void E2eTest::SetUp()
{
    const std::string name = currentTestName();
    // The same case runs under several window managers.
    const WindowManager manager = desktop().windowManager();
    const ManagerConfig config = desktop().managerConfig();
    // Openbox with the minimal configuration writes straight to root/test; every other pairing
    // gets a folder in between, so that runs of one case under several managers don't erase each
    // other's artifacts.
    m_artifactDir = freshDir(manager == WindowManager::Openbox && config == ManagerConfig::Minimal
                                 ? artifactRoot() / name
                                 : artifactRoot() / desktopName(manager, config) / name);
    m_programDir = freshDir(desktop().root() / "tests" / name / "program");
    m_configDir = freshDir(desktop().root() / "tests" / name / "config");
}

void E2eTest::TearDown()
{
    // References handed out by the launch methods end here. The strays come second, as they are
    // what the launched programs leave behind.
    m_processes.clear();
    desktop().killStrays();
}

ChildProcess& E2eTest::launchLoftbar(const LaunchOptions& options)
{
    const std::filesystem::path program = m_programDir / "loftbar";
    // A second launch in the same test uses the copy already there: copy_file without options
    // throws when its target exists.
    if (!std::filesystem::exists(program)) {
        std::filesystem::copy_file(LOFTBAR_BINARY, program);
        // The help file goes with the program, as when it is installed.
        const auto help = std::filesystem::path(LOFTBAR_BINARY).parent_path() / "loftbar.html";
        if (std::filesystem::exists(help))
            std::filesystem::copy_file(help, m_programDir / "loftbar.html");
    }
    const std::filesystem::path settings = m_programDir / "loftbar.ini";
    if (options.settings) {
        writeFile(settings, *options.settings);
    } else {
        // A relaunch without settings must not find the loftbar.ini of an earlier launch. Removing
        // a file that isn't there does nothing.
        std::filesystem::remove(settings);
    }
    std::vector<std::string> argv{program.string()};
    argv.insert(argv.end(), options.arguments.begin(), options.arguments.end());
    return start(argv, options.environment);
}

ChildProcess& E2eTest::launch(const std::vector<std::string>& argv, const EnvChanges& env)
{
    return start(argv, env);
}

// The returned reference survives later launches because push_back on a deque doesn't move the
// elements it holds; a vector would break this.
ChildProcess& E2eTest::start(const std::vector<std::string>& argv, const EnvChanges& env)
{
    if (argv.empty()) {
        throw std::invalid_argument("no program to launch");
    }
    ProcessEnvironment environment = desktop().environment();
    // Set before the changes in `env` are applied, so a test can still replace or remove it.
    environment.set("XDG_CONFIG_HOME", m_configDir.string());
    for (const auto& [name, value] : env) {
        if (value) {
            environment.set(name, *value);
        } else {
            environment.unset(name);
        }
    }
    // Logs are numbered in launch order: loftbar-1.out, loftbar-1.err, ...
    const std::string stem = std::filesystem::path(argv.front()).filename().string() + "-" +
                             std::to_string(m_processes.size() + 1);
    m_processes.push_back(ChildProcess::spawn(argv, environment,
                                              {.stdoutPath = m_artifactDir / (stem + ".out"),
                                               .stderrPath = m_artifactDir / (stem + ".err")}));
    return m_processes.back();
}

QImage E2eTest::screenshot(const std::string& name, const QRect& area)
{
    const QImage image = x().grab(area);
    const std::filesystem::path file = m_artifactDir / (name + ".png");
    if (!image.save(QString::fromStdString(file.string()), "PNG")) {
        throw std::runtime_error("cannot save " + file.string());
    }
    return image;
}

// Two waits in a row: the first keeps the grab that shows more than one colour, the second
// compares new grabs with it. Any difference ends the second one, even an area that has gone
// blank.
bool E2eTest::waitForNextReadOut(const QRect& area)
{
    QImage first;
    const bool painted = waitUntil([&] {
        // Each pixel is compared with the top left one. An empty image runs neither loop and
        // counts as not painted.
        first = x().grab(area);
        for (int row = 0; row < first.height(); ++row)
            for (int column = 0; column < first.width(); ++column)
                if (first.pixel(column, row) != first.pixel(0, 0))
                    return true;
        return false;
    });
    return painted && waitUntil([&] { return x().grab(area) != first; });
}

} // namespace loftbar::e2e

// These overloads stay in the global namespace, where the Qt types live: GoogleTest finds PrintTo
// by argument-dependent lookup.
void PrintTo(const QPoint& point, std::ostream* out)
{
    *out << "(" << point.x() << ", " << point.y() << ")";
}

void PrintTo(const QSize& size, std::ostream* out)
{
    *out << size.width() << " x " << size.height();
}

void PrintTo(const QRect& rect, std::ostream* out)
{
    *out << "(" << rect.x() << ", " << rect.y() << ") " << rect.width() << " x " << rect.height();
}

// Alpha comes first: opaque red prints as #ffff0000.
void PrintTo(const QColor& colour, std::ostream* out)
{
    *out << colour.name(QColor::HexArgb).toStdString();
}
