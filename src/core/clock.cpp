#include "core/clock.h"

namespace loftbar {

namespace {
// Far enough past the second that a timer a little late or early still shows it.
constexpr std::chrono::milliseconds tickMargin{15};
} // namespace

std::chrono::milliseconds delayToNextTick(std::chrono::system_clock::time_point now)
{
    using namespace std::chrono;
    const auto sinceEpoch = duration_cast<milliseconds>(now.time_since_epoch());
    auto intoSecond = sinceEpoch % seconds(1);
    if (intoSecond < milliseconds(0))
        intoSecond += seconds(1);
    return seconds(1) - intoSecond + tickMargin;
}

} // namespace loftbar
