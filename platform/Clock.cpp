/*
 * Serves the wall clock in seconds, which tests can pin through an atomic sentinel value, and a
 * wrapping millisecond tick count read from the monotonic clock.
 */
#include "platform/Clock.h"

#include <atomic>
#include <chrono>
#include <limits>

namespace qm
{
namespace
{
// INT64_MIN means "no fixed time".
std::atomic<int64_t> g_fixedNow{std::numeric_limits<int64_t>::min()};
} // namespace

int64_t GClock::NowSeconds()
{
    int64_t fixed = g_fixedNow.load();
    if (fixed != std::numeric_limits<int64_t>::min())
        return fixed;
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

uint32_t GClock::TickMilliseconds()
{
    using namespace std::chrono;
    // The cast keeps the low 32 bits, so the count wraps about every 49.7 days.
    return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void GClock::SetNowForTest(std::optional<int64_t> seconds)
{
    // std::nullopt stores the sentinel, so a test cannot pin the clock to INT64_MIN itself.
    g_fixedNow.store(seconds ? *seconds : std::numeric_limits<int64_t>::min());
}

} // namespace qm
