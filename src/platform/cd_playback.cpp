#include "platform/cd_playback.h"

#include "core/cd_gain.h"
#include "platform/alsa_output.h"
#include "platform/cd_sector_reader.h"
#include "platform/unique_fd.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace loftbar {

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Audio needs 1x; a little more keeps ahead of it while the drive stays quiet.
constexpr int QuietSpeed = 4;
constexpr std::int64_t Rate = 44100;
constexpr std::int64_t PerSector = CdFramesPerSector;
// An output that keeps no buffer is fed by the clock in bursts, so that the
// thread wakes seldom: once three periods ahead of the clock, it sleeps
// until it is one period ahead.
constexpr std::int64_t MostAheadOfTheClock = 3 * SectorsPerPeriod * PerSector;
constexpr std::int64_t LeastAheadOfTheClock = SectorsPerPeriod * PerSector;
// Once all is written, an output is given this long past what it held to
// play it out: some never say that they have (a delay stuck above zero).
constexpr auto PlayOutGrace = 300ms;
// How long the thread is given to finish as the player goes.
constexpr auto QuitBound = 1s;

Clock::duration samples(std::int64_t count, double speed = 1.0)
{
    return std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(static_cast<double>(count) / (Rate * speed)));
}

} // namespace

struct CdPlaybackThread::Shared
{
    enum class Kind
    {
        Play,
        Stop,
        Release,
        Quit,
    };
    struct Command
    {
        Kind kind;
        std::uint64_t id = 0;
        CdPlaybackRun run = {};
        // Play: the sample to start at; none: on from the last one heard.
        std::optional<std::int64_t> from = {};
    };

    std::string output;
    double speed = 1.0;
    std::chrono::milliseconds stopBound{};
    std::chrono::milliseconds playBound{};
    UniqueFd wake{::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)};

    std::mutex mutex;
    std::condition_variable answered;
    std::deque<Command> commands;
    // Moved on by every change the caller makes; the thread's news of a
    // play counts only while it is that play's.
    std::uint64_t generation = 0;
    std::uint64_t answeredId = 0;
    CdResult answer;
    // A place set since the last play: the next one starts there.
    bool placeSet = true;
    bool finished = false;
    std::atomic<std::int64_t> sample{0};
    std::atomic<bool> playing{false};
    std::atomic<double> gain{1.0};

    // With the lock held.
    std::uint64_t post(Command command)
    {
        command.id = ++generation;
        commands.push_back(std::move(command));
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto written = ::write(wake.get(), &one, sizeof one);
        return generation;
    }
    bool waitAnswer(std::unique_lock<std::mutex>& lock, std::uint64_t id,
                    std::chrono::milliseconds bound)
    {
        return answered.wait_for(lock, bound, [&] { return answeredId >= id; });
    }

    // The thread's side.
    bool pending()
    {
        std::lock_guard lock(mutex);
        return !commands.empty();
    }
    void drainWake()
    {
        std::uint64_t count = 0;
        [[maybe_unused]] const auto read = ::read(wake.get(), &count, sizeof count);
    }
    Command take()
    {
        for (;;) {
            {
                std::lock_guard lock(mutex);
                if (!commands.empty()) {
                    Command command = std::move(commands.front());
                    commands.pop_front();
                    return command;
                }
            }
            pollfd fd{wake.get(), POLLIN, 0};
            ::poll(&fd, 1, -1);
            drainWake();
        }
    }
    void reply(std::uint64_t id, CdResult result)
    {
        std::lock_guard lock(mutex);
        answeredId = id;
        answer = std::move(result);
        answered.notify_all();
    }
    void publish(std::uint64_t id, std::int64_t at, bool on)
    {
        std::lock_guard lock(mutex);
        if (generation != id)
            return;
        sample = at;
        playing = on;
    }
    bool current(std::uint64_t id)
    {
        std::lock_guard lock(mutex);
        return generation == id;
    }
    // A stop that ended the play learns where it ended, and is answered
    // before the output is touched again.
    void settle(std::int64_t at)
    {
        std::lock_guard lock(mutex);
        if (commands.empty())
            return;
        const Command& next = commands.front();
        if (next.kind != Kind::Stop && next.kind != Kind::Release)
            return;
        if (generation == next.id) {
            sample = at;
            playing = false;
        }
        if (next.kind == Kind::Stop) {
            answeredId = next.id;
            answer = {};
            commands.pop_front();
            answered.notify_all();
        }
    }
    // Waits until `when`; false as soon as a command comes.
    bool sleepUntil(Clock::time_point when)
    {
        for (;;) {
            if (pending())
                return false;
            const auto left = when - Clock::now();
            if (left <= Clock::duration::zero())
                return true;
            pollfd fd{wake.get(), POLLIN, 0};
            const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
            if (::poll(&fd, 1, static_cast<int>(ms)) > 0 && !pending())
                drainWake();
        }
    }
};

namespace {

using Shared = CdPlaybackThread::Shared;

enum class Outcome
{
    Played,
    // The output failed before a frame of this play was written: a server
    // that went away since the last play.
    OutputGone,
};

// One play, until its end, a command, or the output failing. `heardAt`
// keeps the sample the listener reached.
Outcome playRun(Shared& s, AlsaOutput& out, const Shared::Command& c, std::int64_t start,
                std::int64_t& heardAt)
{
    const Toc& toc = c.run.disc->toc();
    const auto interrupted = [&s] { return s.pending(); };
    if (c.run.drive)
        c.run.drive->requestSpeed(QuietSpeed);
    std::int64_t written = start; // the sample after the last one written
    std::int64_t skip = start % PerSector;
    SectorReader reader(*c.run.disc, static_cast<CdFrame>(start / PerSector), interrupted);
    // A drive reads ahead in bursts and may rest between them; an image is
    // read as it plays.
    std::optional<ReadAhead> ahead;
    if (c.run.drive)
        ahead.emplace(reader, interrupted);

    // Where the output keeps no buffer of its own (a file, the null
    // device), the clock sets the pace and what was written counts as heard.
    std::optional<bool> paced;
    snd_pcm_sframes_t lastQueued = 0;
    const Clock::time_point began = Clock::now();
    std::int64_t fed = 0;
    const auto heard = [&] {
        if (paced != true)
            return written;
        if (const auto q = out.queued())
            lastQueued = *q;
        return std::max(start, written - lastQueued);
    };

    enum class End
    {
        Command,
        Disc,
        GaveUp,
        Output,
    } end = End::Command;
    while (!s.pending()) {
        Chunk chunk = ahead ? ahead->next() : reader.next();
        if (chunk.kind == Chunk::End || chunk.kind == Chunk::GaveUp) {
            end = chunk.kind == Chunk::End ? End::Disc : End::GaveUp;
            break;
        }
        if (chunk.kind == Chunk::Stopped)
            break;
        if (chunk.kind == Chunk::Skipped) {
            written = static_cast<std::int64_t>(chunk.at) * PerSector;
            skip = 0;
            if (paced != true)
                s.publish(c.id, written, true);
            continue;
        }
        const std::int64_t first = static_cast<std::int64_t>(chunk.at) * PerSector + skip;
        const std::int64_t frames = chunk.count * PerSector - skip;
        scaleSamples(chunk.bytes, s.gain);
        const std::uint8_t* data = chunk.bytes.data() + skip * 4;
        skip = 0;
        if (paced != true &&
            began + samples(fed + frames - MostAheadOfTheClock, s.speed) > Clock::now() &&
            !s.sleepUntil(began + samples(fed + frames - LeastAheadOfTheClock, s.speed)))
            break;
        std::int64_t done = 0;
        AlsaOutput::Written result = AlsaOutput::Written::All;
        for (;;) {
            snd_pcm_uframes_t part = 0;
            result = out.write(data + done * 4, static_cast<snd_pcm_uframes_t>(frames - done),
                               s.wake.get(), part);
            done += static_cast<std::int64_t>(part);
            // A wake left over from a command already taken.
            if (result != AlsaOutput::Written::Interrupted || s.pending())
                break;
            s.drainWake();
        }
        fed += done;
        written = first + done;
        if (result == AlsaOutput::Written::Failed) {
            if (fed == 0)
                return Outcome::OutputGone;
            end = End::Output;
            break;
        }
        if (result == AlsaOutput::Written::Interrupted)
            break;
        if (!paced) {
            const auto q = out.queued();
            paced = q && *q > 0;
        }
        s.publish(c.id, heard(), true);
    }
    ahead.reset();

    if (end == End::Disc || end == End::GaveUp) {
        // Let what was written play out, then stand at its end: a disc's
        // end rewinds at the next play, a disc that stopped reading stands
        // where it stopped.
        bool cut = false;
        if (paced == true) {
            out.start();
            auto q = out.queued().value_or(lastQueued);
            const auto deadline = Clock::now() + samples(q) + PlayOutGrace;
            while (q > 0 && Clock::now() < deadline) {
                if (!s.sleepUntil(std::min(deadline, Clock::now() + samples(q)))) {
                    cut = true;
                    break;
                }
                q = out.queued().value_or(0);
            }
        } else {
            cut = !s.sleepUntil(began + samples(fed, s.speed));
        }
        if (!cut) {
            heardAt =
                end == End::Disc ? static_cast<std::int64_t>(toc.audioEnd) * PerSector : written;
            if (paced == true)
                out.drop();
            else
                out.drain();
            s.publish(c.id, heardAt, false);
            return Outcome::Played;
        }
    }

    heardAt = heard();
    if (end == End::Output) {
        s.publish(c.id, heardAt, false);
        return Outcome::Played;
    }
    if (paced == true) {
        // The listener stops at once: the answer first, then the output
        // drops what it holds, however long its server takes.
        s.settle(heardAt);
        out.drop();
    } else {
        // What was written counts as heard: let it all out first.
        out.drain();
        s.settle(heardAt);
    }
    return Outcome::Played;
}

void serve(std::shared_ptr<Shared> s)
{
    std::unique_ptr<AlsaOutput> out;
    std::int64_t heardAt = 0;
    for (;;) {
        Shared::Command c = s->take();
        if (c.kind == Shared::Kind::Quit)
            break;
        if (c.kind == Shared::Kind::Release) {
            out.reset();
            s->reply(c.id, {});
            continue;
        }
        if (c.kind == Shared::Kind::Stop) {
            s->reply(c.id, {});
            continue;
        }
        const std::int64_t start = c.from.value_or(heardAt);
        heardAt = start;
        // An output kept from the last play may have gone with its server:
        // it is opened afresh, once.
        for (int attempt = 0; attempt < 2; ++attempt) {
            bool fresh = false;
            if (out && !out->prepare())
                out.reset();
            CdResult opened;
            if (!out) {
                opened = AlsaOutput::open(s->output, out);
                fresh = true;
            }
            if (!opened.ok()) {
                s->publish(c.id, start, false);
                s->reply(c.id, opened);
                break;
            }
            if (attempt == 0) {
                // Given up by the caller, or overtaken: not played.
                if (!s->current(c.id)) {
                    s->reply(c.id, {});
                    break;
                }
                s->reply(c.id, {});
            }
            const Outcome outcome = playRun(*s, *out, c, start, heardAt);
            if (out->broken())
                out.reset();
            if (outcome == Outcome::Played)
                break;
            if (fresh) {
                s->publish(c.id, start, false);
                break;
            }
        }
    }
    out.reset();
    std::lock_guard lock(s->mutex);
    s->finished = true;
    s->answered.notify_all();
}

} // namespace

CdPlaybackThread::CdPlaybackThread(std::string output, double speed,
                                   std::chrono::milliseconds stopBound,
                                   std::chrono::milliseconds playBound)
    : m_shared(std::make_shared<Shared>())
{
    m_shared->output = std::move(output);
    m_shared->speed = speed;
    m_shared->stopBound = stopBound;
    m_shared->playBound = playBound;
    m_thread = std::thread(serve, m_shared);
}

CdPlaybackThread::~CdPlaybackThread()
{
    std::unique_lock lock(m_shared->mutex);
    m_shared->post({Shared::Kind::Quit});
    // A thread held by a hung sound server is left to end by itself; it
    // owns all it still uses.
    if (m_shared->answered.wait_for(lock, QuitBound, [this] { return m_shared->finished; })) {
        lock.unlock();
        m_thread.join();
    } else {
        lock.unlock();
        m_thread.detach();
    }
}

CdResult CdPlaybackThread::play(CdPlaybackRun run, std::optional<CdFrame> from)
{
    Shared& s = *m_shared;
    std::unique_lock lock(s.mutex);
    Shared::Command command{Shared::Kind::Play, 0, std::move(run)};
    if (from)
        command.from = static_cast<std::int64_t>(*from) * PerSector;
    else if (s.placeSet)
        command.from = s.sample.load();
    s.placeSet = false;
    if (command.from)
        s.sample = *command.from;
    s.playing = true;
    const std::uint64_t id = s.post(std::move(command));
    if (!s.waitAnswer(lock, id, s.playBound)) {
        // The thread is not to start it when it gets to it.
        ++s.generation;
        s.placeSet = true;
        s.playing = false;
        return {"sound output " + s.output + " does not answer"};
    }
    if (!s.answer.ok()) {
        s.playing = false;
        return s.answer;
    }
    return {};
}

void CdPlaybackThread::stop()
{
    Shared& s = *m_shared;
    std::unique_lock lock(s.mutex);
    if (!s.playing)
        return;
    s.playing = false;
    const std::uint64_t id = s.post({Shared::Kind::Stop});
    s.waitAnswer(lock, id, s.stopBound);
}

void CdPlaybackThread::release()
{
    Shared& s = *m_shared;
    std::unique_lock lock(s.mutex);
    s.playing = false;
    const std::uint64_t id = s.post({Shared::Kind::Release});
    s.waitAnswer(lock, id, s.stopBound);
}

bool CdPlaybackThread::playing() const
{
    return m_shared->playing;
}

CdFrame CdPlaybackThread::position() const
{
    return static_cast<CdFrame>(m_shared->sample / PerSector);
}

void CdPlaybackThread::setGain(double gain)
{
    m_shared->gain = gain;
}

void CdPlaybackThread::setPosition(CdFrame at)
{
    Shared& s = *m_shared;
    std::lock_guard lock(s.mutex);
    ++s.generation;
    s.placeSet = true;
    s.sample = static_cast<std::int64_t>(at) * PerSector;
}

} // namespace loftbar
