/*
 * Loads libsndfile with dlopen on the first call and hands out a table of its functions. The load
 * is tried once in the whole run: a failure is kept, so later calls return null with the same text
 * in `failure`. Threads that call during the load wait for it to finish.
 */
#include "platform/sndfile_library.h"

#include <dlfcn.h>
#include <mutex>

namespace loftbar {

namespace {

template <typename Function> bool resolve(void* handle, const char* name, Function& function)
{
    function = reinterpret_cast<Function>(::dlsym(handle, name));
    return function != nullptr;
}

} // namespace

const SndfileLibrary* sndfileLibrary(std::string& failure)
{
    static std::once_flag once;
    static SndfileLibrary library{};
    static bool loaded = false;
    static std::string why;
    std::call_once(once, [] {
        // Kept for the run: a SNDFILE may outlive any one caller.
        void* handle = ::dlopen("libsndfile.so.1", RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char* reason = ::dlerror();
            why = reason ? reason : "libsndfile.so.1 not loaded";
            return;
        }
        // The chain stops at the first missing name and leaves `loaded` false, so a half-filled
        // table is not handed out.
        loaded = resolve(handle, "sf_open_fd", library.openFd) &&
                 resolve(handle, "sf_readf_short", library.readfShort) &&
                 resolve(handle, "sf_seek", library.seek) &&
                 resolve(handle, "sf_close", library.close) &&
                 resolve(handle, "sf_error", library.error) &&
                 resolve(handle, "sf_strerror", library.strerror);
        if (!loaded)
            why = "libsndfile.so.1 lacks a function the bar uses";
    });
    if (!loaded) {
        failure = why;
        return nullptr;
    }
    return &library;
}

} // namespace loftbar
