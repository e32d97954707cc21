/*
 * Limits glibc's malloc to one arena, where M_ARENA_MAX exists.
 */
#include "platform/malloc_arenas.h"

#include <malloc.h>

namespace loftbar {

void shareOneMallocArena()
{
#ifdef M_ARENA_MAX
    mallopt(M_ARENA_MAX, 1);
#endif
}

} // namespace loftbar
