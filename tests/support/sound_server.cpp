/*
 * Runs a private PulseAudio, or PipeWire with WirePlumber, in a folder of its own and records what
 * its null sink plays. The SoundServer constructor prepares one environment for the daemons and
 * one for their clients, writes the configuration, brings up a session bus for PipeWire and then
 * calls start(), which waits until the server can be used. ChildProgram spawns, polls and ends
 * each of these processes. A server that does not come up leaves its reason in m_error. A
 * recording is a file that a separate recorder program keeps writing while the test reads it.
 */
#include "support/sound_server.h"

#include "support/files.h"
#include "support/wait.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// POSIX leaves the declaration of this variable to the program.
extern char** environ;

namespace loftbar::testing_support {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Environment = std::vector<std::pair<std::string, std::string>>;

namespace {

// The test's environment with `changes` over it; an empty value unsets.
std::vector<std::string> environmentWith(const Environment& changes)
{
    std::vector<std::string> out;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        // Changed names are dropped here and added below, so that a new value does not end up
        // beside the old one. With {"HOME", "/x"} and {"DISPLAY", ""}, both old entries go and
        // only HOME=/x comes back.
        bool changed = false;
        for (const auto& [n, v] : changes)
            changed = changed || n == name;
        if (!changed)
            out.push_back(entry);
    }
    for (const auto& [n, v] : changes) {
        if (!v.empty())
            out.push_back(n + "=" + v);
    }
    return out;
}

// Runs a program to its end; its exit status, or -1.
int runToEnd(const std::vector<std::string>& argv, const Environment& environment)
{
    ChildProgram child(argv, environment, "/dev/null");
    int status = 0;
    if (child.pid() < 0 || ::waitpid(child.pid(), &status, 0) != child.pid())
        return -1;
    // A program ended by a signal has no exit status and gives -1 as well.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Connects instead of looking for the file, because a socket file can exist while nobody listens
// on it.
bool socketAnswers(const fs::path& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The address starts zeroed and its last byte is left alone, so the path stays terminated.
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return ok;
}

// The ALSA plugin of the pipewire PCM: the system's, or the copy that
// scripts/install-deps keeps beside PulseAudio (the Debian packages conflict).
std::string pipewireAlsaPlugin()
{
    for (const char* candidate :
         {"/usr/lib/x86_64-linux-gnu/alsa-lib/libasound_module_pcm_pipewire.so",
          "/usr/lib/aarch64-linux-gnu/alsa-lib/libasound_module_pcm_pipewire.so",
          "/usr/local/lib/loftbar-tests/libasound_module_pcm_pipewire.so"}) {
        if (fs::exists(candidate))
            return candidate;
    }
    return {};
}

} // namespace

ChildProgram::ChildProgram(const std::vector<std::string>& argv, const Environment& environment,
                           const fs::path& log)
{
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // All the strings are in place before pointers to them are taken, since a growing vector would
    // move them. They must live until posix_spawnp has returned.
    std::vector<std::string> env = environmentWith(environment);
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // Appending keeps the output of an earlier run when a restarted server uses the same log.
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    // File actions run in the order they were added: descriptor 1 must already be the log when 2
    // is made a copy of it.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    // The result is an error number, not -1 with errno. After a failure m_pid is set to -1, which
    // running() and end() read as having no child.
    if (posix_spawnp(&m_pid, args[0], &actions, nullptr, args.data(), envp.data()) != 0)
        m_pid = -1;
    posix_spawn_file_actions_destroy(&actions);
}

ChildProgram::~ChildProgram()
{
    end();
}

bool ChildProgram::running()
{
    if (m_pid < 0)
        return false;
    int status = 0;
    // With WNOHANG the result is 0 while the child lives and its id once it has ended, which also
    // reaps it. The id is then forgotten, because the system may give it to another process that
    // end() must not signal.
    if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
        m_pid = -1;
        return false;
    }
    return true;
}

void ChildProgram::end()
{
    // SIGCONT goes out with SIGTERM because a child stopped by freeze() would not act on SIGTERM
    // until continued. One that is still there after a second is killed and reaped; otherwise
    // running() has already reaped it during the wait.
    if (m_pid < 0)
        return;
    ::kill(m_pid, SIGCONT);
    ::kill(m_pid, SIGTERM);
    const bool gone = waitUntil([this] { return !running(); }, 1s);
    if (!gone && m_pid > 0) {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }
    m_pid = -1;
}

SoundServer::SoundServer(Kind kind) : m_kind(kind)
{
    const fs::path root = m_folder.path();
    const fs::path run = root / "run";
    const fs::path home = root / "home";
    fs::create_directories(run);
    // The XDG rules ask for a runtime directory that only its owner can access.
    fs::permissions(run, fs::perms::owner_all);
    fs::create_directories(home / ".config/pipewire/pipewire.conf.d");
    // The empty values unset their variables in the children, which keeps the daemons away from
    // the desktop session and sound server the tests may be run under.
    m_server = {{"HOME", home.string()},
                {"XDG_RUNTIME_DIR", run.string()},
                {"XDG_CONFIG_HOME", (home / ".config").string()},
                {"XDG_STATE_HOME", (home / ".local/state").string()},
                {"XDG_DATA_HOME", (home / ".local/share").string()},
                {"DISPLAY", ""},
                {"WAYLAND_DISPLAY", ""},
                {"PULSE_SERVER", ""},
                {"PIPEWIRE_RUNTIME_DIR", ""},
                {"DBUS_SESSION_BUS_ADDRESS", ""}};

    // ALSA_CONFIG_PATH takes the place of the default configuration file, so the system's own has
    // to be included first.
    std::string alsa = "</usr/share/alsa/alsa.conf>\n";
    if (kind == Kind::PulseAudio) {
        m_client = {{"PULSE_SERVER", "unix:" + (run / "pulse-native").string()}};
    } else {
        const std::string plugin = pipewireAlsaPlugin();
        if (plugin.empty()) {
            // Returning here leaves m_daemon null, which is why freeze() and thaw() test it.
            m_error = "no ALSA plugin for PipeWire: run scripts/install-deps";
            return;
        }
        // The exclamation mark makes this definition replace one of the same name from the
        // included file, rather than merge with it.
        alsa += "pcm_type.pipewire { lib \"" + plugin +
                "\" }\n"
                "pcm.!pipewire { type pipewire playback_node \"-1\" capture_node \"-1\" }\n";
        m_client = {{"PIPEWIRE_RUNTIME_DIR", run.string()}};
        // The graph runs at the CD's rate, so nothing is resampled: what the
        // sink plays is bit for bit what was sent.
        writeFile(home / ".config/pipewire/pipewire.conf.d/loftbar-test.conf",
                  "context.properties = {\n"
                  "    default.clock.rate = 44100\n"
                  "    default.clock.allowed-rates = [ 44100 ]\n"
                  // One quantum for all: a recorder of its own asking a
                  // smaller one makes the graph miss cycles on a busy machine.
                  "    default.clock.quantum = 1024\n"
                  "    default.clock.min-quantum = 1024\n"
                  "}\n"
                  "context.objects = [\n"
                  "    { factory = adapter\n"
                  "      args = {\n"
                  "          factory.name = support.null-audio-sink\n"
                  "          node.name = out\n"
                  "          media.class = Audio/Sink\n"
                  "          audio.position = [ FL FR ]\n"
                  "          audio.rate = 44100\n"
                  "          object.linger = true\n"
                  "      }\n"
                  "    }\n"
                  "]\n");
    }
    writeFile(root / "asound.conf", alsa);
    m_client.emplace_back("ALSA_CONFIG_PATH", (root / "asound.conf").string());
    if (kind == Kind::PipeWire) {
        // WirePlumber does not run without a session bus.
        const fs::path bus = run / "bus";
        // --nofork keeps the bus in the spawned process, so that the id held by ChildProgram is
        // the one to signal.
        m_bus = std::make_unique<ChildProgram>(
            std::vector<std::string>{"dbus-daemon", "--session", "--nofork", "--nopidfile",
                                     "--address=unix:path=" + bus.string()},
            m_server, root / "dbus.log");
        if (!waitUntil([&] { return socketAnswers(bus); })) {
            m_error = "the session bus did not start";
            return;
        }
        // The bus itself was started with this variable unset. It is filled in place now that the
        // bus answers, and the daemons started from here on inherit it.
        for (auto& [name, value] : m_server) {
            if (name == "DBUS_SESSION_BUS_ADDRESS")
                value = "unix:path=" + bus.string();
        }
    }
    start();
}

SoundServer::~SoundServer()
{
    stop();
}

bool SoundServer::start()
{
    const fs::path root = m_folder.path();
    const fs::path run = root / "run";
    if (m_kind == Kind::PulseAudio) {
        // As root PulseAudio runs all the same, with a warning. The sink is
        // loaded before the socket, so that a client never finds it missing.
        m_daemon = std::make_unique<ChildProgram>(
            std::vector<std::string>{
                "pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
                "-F", "/dev/null",
                "--load=module-null-sink sink_name=out rate=44100 channels=2 norewinds=1",
                "--load=module-native-protocol-unix auth-anonymous=1 socket=" +
                    (run / "pulse-native").string()},
            m_server, root / "pulseaudio.log");
        // The wait also ends when the daemon dies, so a failed start is reported without sitting
        // out the timeout. The second running() call tells that case from success.
        if (!waitUntil(
                [&] { return socketAnswers(run / "pulse-native") || !m_daemon->running(); }) ||
            !m_daemon->running()) {
            m_error = "PulseAudio did not start: " + readFile(root / "pulseaudio.log");
            return false;
        }
        // Clears what an earlier failed start may have left.
        m_error.clear();
        return true;
    }
    m_daemon = std::make_unique<ChildProgram>(std::vector<std::string>{"pipewire"}, m_server,
                                              root / "pipewire.log");
    if (!waitUntil([&] { return socketAnswers(run / "pipewire-0") || !m_daemon->running(); }) ||
        !m_daemon->running()) {
        m_error = "PipeWire did not start: " + readFile(root / "pipewire.log");
        return false;
    }
    m_sessionManager = std::make_unique<ChildProgram>(std::vector<std::string>{"wireplumber"},
                                                      m_server, root / "wireplumber.log");
    // WirePlumber is at work once it has chosen the default sink.
    if (!waitUntil([&] {
            return runToEnd({"wpctl", "inspect", "@DEFAULT_AUDIO_SINK@"}, m_server) == 0 ||
                   !m_sessionManager->running();
        }) ||
        !m_sessionManager->running()) {
        m_error = "WirePlumber did not start: " + readFile(root / "wireplumber.log");
        return false;
    }
    m_error.clear();
    return true;
}

void SoundServer::stop()
{
    // The session manager is a client of the daemon and goes first. The bus is left running, since
    // start() does not create it and restart() needs it again.
    m_sessionManager.reset();
    m_daemon.reset();
}

void SoundServer::freeze()
{
    // A stopped process keeps its sockets open, so clients meet a server that no longer answers
    // rather than one that has gone.
    if (m_daemon)
        ::kill(m_daemon->pid(), SIGSTOP);
}

void SoundServer::thaw()
{
    if (m_daemon)
        ::kill(m_daemon->pid(), SIGCONT);
}

bool SoundServer::restart()
{
    // Folder and socket paths stay the same, so the client environment remains valid for the new
    // server.
    stop();
    return start();
}

SoundServer::Recording::~Recording() = default;

std::string SoundServer::Recording::bytes() const
{
    const std::string all = readFile(m_file);
    // Also covers a file that is missing or whose header is not complete yet.
    if (all.size() <= m_header)
        return {};
    std::string frames = all.substr(m_header);
    // The recorder may be in the middle of a frame, which is 4 bytes: two channels of 16 bits.
    // With a 44-byte header, a file of 1050 bytes holds 1006 bytes of sound, cut to 1004, or 251
    // frames.
    frames.resize(frames.size() / 4 * 4);
    return frames;
}

std::unique_ptr<SoundServer::Recording> SoundServer::record()
{
    // The recorder belongs to this object, so when nothing is heard in time, returning null also
    // ends the program.
    auto recording = std::unique_ptr<Recording>(new Recording);
    const fs::path root = m_folder.path();
    const std::string n = std::to_string(++m_recordings);
    // A name can occur in both lists, such as PIPEWIRE_RUNTIME_DIR: the empty value from m_server
    // adds no entry, so the one from m_client stands.
    Environment env = m_server;
    for (const auto& entry : m_client)
        env.push_back(entry);
    if (m_kind == Kind::PulseAudio) {
        recording->m_file = root / ("heard-" + n + ".raw");
        recording->m_recorder = std::make_unique<ChildProgram>(
            std::vector<std::string>{"parec", "--raw", "--format=s16le", "--rate=44100",
                                     "--channels=2", "--latency-msec=10", "--device=out.monitor",
                                     recording->m_file.string()},
            env, root / ("parec-" + n + ".log"));
    } else {
        // A WAV file: libsndfile writes its 44-byte header first.
        recording->m_file = root / ("heard-" + n + ".wav");
        recording->m_header = 44;
        // stream.capture.sink makes the recorder listen to what the sink plays instead of to an
        // input. The latency of 1024 equals the quantum set in the server's configuration.
        recording->m_recorder = std::make_unique<ChildProgram>(
            std::vector<std::string>{"pw-record", "--target", "out", "-P",
                                     "{ stream.capture.sink = true }", "--rate", "44100",
                                     "--channels", "2", "--format", "s16", "--latency", "1024",
                                     recording->m_file.string()},
            env, root / ("pw-record-" + n + ".log"));
    }
    // The null sink plays silence while nothing plays: once some is in the
    // file the recorder hears the sink.
    if (!waitUntil([&] { return recording->frames() > 0; }))
        return nullptr;
    return recording;
}

} // namespace loftbar::testing_support
