/*
 * Checks that the random helpers reproduce the Windows C runtime rand() sequence and never leave
 * 0..kRandomMax, whatever the seed.
 */
#include "platform/Random.h"

#include <cstdint>
#include <gtest/gtest.h>

namespace qm
{
namespace
{

TEST(RandomTest, FollowsTheWindowsRuntimeSequence)
{
    // The well-known first values of rand() after srand(1) on Windows.
    const int expected[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464};
    // The state is passed by reference and each NextCrtRandom call advances it, so the loop walks
    // the sequence from seed 1.
    uint32_t state = 1;
    for (int value : expected)
        EXPECT_EQ(NextCrtRandom(state), value);
    EXPECT_EQ(FirstRandomAfterSeed(1), 41);
    EXPECT_EQ(FirstRandomAfterSeed(0), 38);
}

TEST(RandomTest, StaysInTheRuntimeRange)
{
    // Seeds at the 16-bit, 31-bit and 32-bit edges exercise wraparound of the unsigned state.
    for (uint32_t seed : {0u, 1u, 2u, 65535u, 65536u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu})
    {
        uint32_t state = seed;
        for (int i = 0; i < 1000; ++i)
        {
            int value = NextCrtRandom(state);
            ASSERT_GE(value, 0);
            ASSERT_LE(value, kRandomMax);
        }
    }
}

} // namespace
} // namespace qm
