#include "platform/exit_hook.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace loftbar {

namespace {

// Never destroyed: exit() runs the hooks before static destructors.
std::vector<ExitHook*>& hooks()
{
    static auto* const list = new std::vector<ExitHook*>;
    return *list;
}

} // namespace

ExitHook::ExitHook(std::function<void()> hook) : m_hook(std::move(hook))
{
    static const bool registered = std::atexit(&ExitHook::runAll) == 0;
    static_cast<void>(registered);
    hooks().push_back(this);
}

ExitHook::~ExitHook()
{
    auto& list = hooks();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void ExitHook::runAll()
{
    auto& list = hooks();
    while (!list.empty()) {
        // Taken out first: a hook that ends another hook's owner is safe.
        ExitHook* hook = list.back();
        list.pop_back();
        if (auto run = std::move(hook->m_hook))
            run();
    }
}

} // namespace loftbar
