#pragma once

#include "support/temp_folder.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace loftbar::testing_support {

// A program the fixture started, ended (by its id) when it goes.
class ChildProgram
{
public:
    ChildProgram(const std::vector<std::string>& argv,
                 const std::vector<std::pair<std::string, std::string>>& environment,
                 const std::filesystem::path& log);
    ~ChildProgram();
    ChildProgram(const ChildProgram&) = delete;
    ChildProgram& operator=(const ChildProgram&) = delete;

    pid_t pid() const { return m_pid; }
    bool running();
    // SIGTERM, then SIGKILL if it lingers; waits for it.
    void end();

private:
    pid_t m_pid = -1;
};

// A real sound server with a null sink named "out", in a private runtime
// folder, home and configuration: PulseAudio, or PipeWire with WirePlumber
// on a private session bus. A private ALSA configuration gives the client
// the server's PCM ("pulse" or "pipewire"). The sink's monitor can be
// recorded: what a listener would have heard.
class SoundServer
{
public:
    enum class Kind
    {
        PulseAudio,
        PipeWire,
    };
    explicit SoundServer(Kind kind);
    ~SoundServer();
    SoundServer(const SoundServer&) = delete;
    SoundServer& operator=(const SoundServer&) = delete;

    // Empty once it answers; else why not.
    const std::string& error() const { return m_error; }
    std::string pcm() const { return m_kind == Kind::PulseAudio ? "pulse" : "pipewire"; }
    // What a client needs: XDG_RUNTIME_DIR, PULSE_SERVER, ALSA_CONFIG_PATH...
    const std::vector<std::pair<std::string, std::string>>& clientEnvironment() const
    {
        return m_client;
    }
    // SIGSTOP and SIGCONT on the server: a hung one.
    void freeze();
    void thaw();
    // Ends the server and starts it again in the same place.
    bool restart();

    // The sink's monitor, as 16-bit stereo frames, from when it began.
    class Recording
    {
    public:
        ~Recording();
        // Everything recorded so far.
        std::string bytes() const;
        std::int64_t frames() const { return static_cast<std::int64_t>(bytes().size() / 4); }

    private:
        friend class SoundServer;
        std::unique_ptr<ChildProgram> m_recorder;
        std::filesystem::path m_file;
        std::size_t m_header = 0;
    };
    // Starts recording and returns once the recorder hears the sink.
    std::unique_ptr<Recording> record();

private:
    bool start();
    void stop();

    Kind m_kind;
    TempFolder m_folder{"loftbar-sound-"};
    std::vector<std::pair<std::string, std::string>> m_server;
    std::vector<std::pair<std::string, std::string>> m_client;
    std::unique_ptr<ChildProgram> m_bus;
    std::unique_ptr<ChildProgram> m_daemon;
    std::unique_ptr<ChildProgram> m_sessionManager;
    int m_recordings = 0;
    std::string m_error;
};

} // namespace loftbar::testing_support
