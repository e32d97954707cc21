#include "platform/cd_sector_reader.h"

#include <chrono>
#include <cstring>
#include <utility>

namespace loftbar {

namespace {

// An unreadable sector is skipped as players skip a scratch; this many
// failures in a row end the play.
constexpr int FailuresBeforeStop = 8;
constexpr CdFrame SkipOnFailure = CdFramesPerSecond / 5;
// A sector that fails is read again this often before it is skipped: a
// drive may read a scratch on a second try.
constexpr int RetriesOfASector = 2;

} // namespace

SectorReader::SectorReader(DiscSource& disc, CdFrame from, std::function<bool()> stopping)
    : m_disc(disc), m_toc(disc.toc()), m_at(from), m_stopping(std::move(stopping))
{
}

Chunk SectorReader::next()
{
    m_at = m_toc.audioFrom(m_at);
    if (m_at >= m_toc.audioEnd)
        return Chunk::mark(Chunk::End, m_at);
    std::size_t track = 0;
    while (track + 1 < m_toc.starts.size() && m_toc.starts[track + 1] <= m_at)
        ++track;
    // Reads at or past the end of a track give odd results: never ask.
    const CdFrame count = std::min(SectorsPerPeriod, m_toc.trackEnd(track) - m_at);
    // A read past the end of an image's data can succeed and leave part
    // of the buffer as it was: that part is silence, never old audio.
    Chunk chunk{Chunk::Data, m_at, count,
                std::vector<std::uint8_t>(static_cast<std::size_t>(count) * CdSectorBytes)};
    bool read = false;
    for (int attempt = 0; !read && attempt <= RetriesOfASector; ++attempt) {
        if (m_stopping())
            return Chunk::mark(Chunk::Stopped, m_at);
        read = m_disc.read(m_at, count, chunk.bytes.data());
    }
    if (!read) {
        if (++m_failures >= FailuresBeforeStop)
            return Chunk::mark(Chunk::GaveUp, m_at);
        m_at = std::min(m_at + SkipOnFailure, m_toc.trackEnd(track));
        return Chunk::mark(Chunk::Skipped, m_at);
    }
    m_failures = 0;
    m_at += count;
    deemphasise(chunk, track);
    return chunk;
}

void SectorReader::deemphasise(Chunk& chunk, std::size_t track)
{
    const std::vector<bool>& flagged = m_disc.preEmphasis();
    if (track >= flagged.size() || !flagged[track])
        return;
    if (chunk.at != m_deemphasisedTo)
        m_deemphasis.reset();
    m_samples.resize(chunk.bytes.size() / 2);
    std::memcpy(m_samples.data(), chunk.bytes.data(), chunk.bytes.size());
    m_deemphasis.apply(m_samples.data(), m_samples.size() / 2);
    std::memcpy(chunk.bytes.data(), m_samples.data(), chunk.bytes.size());
    m_deemphasisedTo = chunk.at + chunk.count;
}

ReadAhead::ReadAhead(SectorReader& reader, std::function<bool()> stopping)
    : m_stopping(std::move(stopping)), m_thread([this, &reader] { fill(reader); })
{
}

ReadAhead::~ReadAhead()
{
    {
        std::lock_guard lock(m_mutex);
        m_quit = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

Chunk ReadAhead::next()
{
    std::unique_lock lock(m_mutex);
    while (m_chunks.empty()) {
        if (m_stopping())
            return Chunk::mark(Chunk::Stopped);
        // The stop request is another lock's: look again now and then.
        m_changed.wait_for(lock, std::chrono::milliseconds(20));
    }
    Chunk chunk = std::move(m_chunks.front());
    m_chunks.pop_front();
    m_buffered -= chunk.count;
    m_changed.notify_all();
    return chunk;
}

void ReadAhead::fill(SectorReader& reader)
{
    bool last = false;
    while (!last) {
        {
            std::unique_lock lock(m_mutex);
            if (m_buffered >= Full)
                m_changed.wait(lock, [this] { return m_quit || m_buffered < Low; });
            if (m_quit)
                return;
        }
        Chunk chunk = reader.next();
        last =
            chunk.kind == Chunk::End || chunk.kind == Chunk::GaveUp || chunk.kind == Chunk::Stopped;
        std::lock_guard lock(m_mutex);
        m_buffered += chunk.count;
        m_chunks.push_back(std::move(chunk));
        m_changed.notify_all();
    }
}

} // namespace loftbar
