#pragma once

#include <sndfile.h>
#include <string>

namespace loftbar {

// libsndfile, loaded the first time a rip is opened. Linked, it and the
// codecs it links (FLAC, Ogg, Vorbis, Opus, MPEG) would cost every start
// their loading and relocated pages, for discs most users never play.
struct SndfileLibrary
{
    decltype(&sf_open_fd) openFd;
    decltype(&sf_readf_short) readfShort;
    decltype(&sf_seek) seek;
    decltype(&sf_close) close;
    decltype(&sf_error) error;
    decltype(&sf_strerror) strerror;
};

// The library, or null with `failure` saying why it could not be loaded.
const SndfileLibrary* sndfileLibrary(std::string& failure);

} // namespace loftbar
