#pragma once

namespace loftbar {

// Every thread allocates from the one main heap. Left alone, glibc gives each
// thread that allocates (Qt's X reader, D-Bus, the MPRIS start, the CD
// player) an arena of its own, whose touched pages stay the bar's for the
// run; these threads allocate little, and seldom at the same time. Call
// before any thread starts.
void shareOneMallocArena();

} // namespace loftbar
