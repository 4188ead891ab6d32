#pragma once

#include <cstdint>
#include <optional>

namespace qm
{

/// The wall clock and the millisecond tick count, with a seam that tests set.
class GClock
{
public:
    /// Seconds since 1970-01-01 00:00 UTC (the fixed value while one is set).
    static int64_t NowSeconds();

    /// Milliseconds since an arbitrary start, wrapping at 32 bits (the seed of
    /// random draws).
    static uint32_t TickMilliseconds();

    /// Fixes the wall clock at the given value; std::nullopt returns to the
    /// real clock.
    static void SetNowForTest(std::optional<int64_t> seconds);
};

} // namespace qm
