#pragma once

#include "core/deemphasis.h"
#include "platform/disc_source.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace loftbar {

// One read and one write: a fifteenth of a second, also how far the clock
// lets us run ahead of the disc.
inline constexpr CdFrame SectorsPerPeriod = 5;

// One step of reading the disc in play order.
struct Chunk
{
    enum Kind
    {
        Data,    // `count` sectors from `at`, in host byte order
        Skipped, // unreadable: play goes on at `at`
        End,     // the end of the last audio track
        GaveUp,  // too many failures in a row
        Stopped,
    };
    Kind kind = Data;
    CdFrame at = 0;
    CdFrame count = 0;
    std::vector<std::uint8_t> bytes = {};

    static Chunk mark(Kind kind, CdFrame at = 0)
    {
        Chunk chunk;
        chunk.kind = kind;
        chunk.at = at;
        return chunk;
    }
};

// Reads the audio tracks period by period, skipping data tracks and, after
// a few tries, sectors that will not read.
class SectorReader
{
public:
    SectorReader(DiscSource& disc, CdFrame from, std::function<bool()> stopping);
    Chunk next();

private:
    // Pre-emphasised tracks leave the reader de-emphasised.
    void deemphasise(Chunk& chunk, std::size_t track);

    DiscSource& m_disc;
    const Toc& m_toc;
    CdFrame m_at;
    int m_failures = 0;
    std::function<bool()> m_stopping;
    Deemphasis m_deemphasis;
    // Where the filtered sound ends: what follows on from there keeps its state.
    CdFrame m_deemphasisedTo = -1;
    std::vector<std::int16_t> m_samples;
};

// Reads ahead on a thread of its own, in bursts: once the buffer is full
// the drive rests until it has run down to a low mark.
class ReadAhead
{
public:
    static constexpr CdFrame Full = 5 * CdFramesPerSecond;
    static constexpr CdFrame Low = 2 * CdFramesPerSecond;

    ReadAhead(SectorReader& reader, std::function<bool()> stopping);
    ~ReadAhead();
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    // The next chunk; Stopped once the play is asked to stop.
    Chunk next();

private:
    void fill(SectorReader& reader);

    std::function<bool()> m_stopping;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Chunk> m_chunks;
    CdFrame m_buffered = 0;
    bool m_quit = false;
    std::thread m_thread;
};

} // namespace loftbar
