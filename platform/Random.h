#pragma once

#include <cstdint>

namespace qm
{

/// The largest value a draw yields: the range of the Windows C runtime's
/// rand(), 0 to 32767, which the mirror draw is defined by.
inline constexpr int kRandomMax = 32767;

/// One step of the Windows C runtime's pseudo-random sequence: sets
/// state = state * 214013 + 2531011 (modulo 2^32) and returns bits 16 to 30
/// of the new state, a value from 0 to kRandomMax. Seeding means setting the
/// state to the seed.
int NextCrtRandom(uint32_t& state);

/// The first value drawn after seeding with the given seed.
int FirstRandomAfterSeed(uint32_t seed);

} // namespace qm
