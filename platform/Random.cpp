/*
 * Advances a linear congruential state; FirstRandomAfterSeed steps a copy of its seed.
 */
#include "platform/Random.h"

namespace qm
{

int NextCrtRandom(uint32_t& state)
{
    state = state * 214013u + 2531011u;
    return static_cast<int>((state >> 16) & 0x7FFFu);
}

int FirstRandomAfterSeed(uint32_t seed)
{
    return NextCrtRandom(seed);
}

} // namespace qm
