#include "net/NetworkInit.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

using qm::net::GNetworkInit;

// The library counts its start-ups: holders may nest and end in any order,
// and it starts again after the last one ended.
TEST(NetworkInitTest, NestedAndRepeatedHoldersSucceed)
{
    for (int round = 0; round < 3; ++round)
    {
        std::vector<std::unique_ptr<GNetworkInit>> holders;
        for (int i = 0; i < 3; ++i)
        {
            holders.push_back(std::make_unique<GNetworkInit>());
            EXPECT_TRUE(holders.back()->Succeeded()) << "round " << round << " holder " << i;
        }
        holders.erase(holders.begin() + 1);
        holders.clear();
    }
}
