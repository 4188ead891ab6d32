/*
 * Checks how GInitialize keeps and undoes items. A null item is refused. Kept items are destroyed
 * in the reverse of their add order when the GInitialize goes out of scope. An item that reports
 * failure is destroyed inside Add and is not counted. GRecordingItem writes "start" to a shared
 * log when it is built, and on destruction writes "undo" if it succeeded or "drop" if it did not.
 * That lets each test compare the whole sequence of events with one expected list.
 */
#include "app/Initialize.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{

using qm::GInitialize;

/// An item that records its start and its undo in a shared log.
class GRecordingItem : public GInitialize::Item
{
public:
    GRecordingItem(std::vector<std::string>& log, std::string name, bool succeed) : m_log(log), m_name(name)
    {
        m_log.push_back("start " + m_name);
        // Add returns false for an item built with false, which the failure test relies on.
        m_succeeded = succeed;
    }
    ~GRecordingItem() override
    {
        // Only an item that started successfully logs an undo; a failed one logs "drop".
        if (m_succeeded)
        {
            m_log.push_back("undo " + m_name);
        }
        else
        {
            m_log.push_back("drop " + m_name);
        }
    }

private:
    // Refers to the test's log, which is declared outside the GInitialize scope, so it outlives
    // every item.
    std::vector<std::string>& m_log;
    std::string m_name;
};

TEST(InitializeTest, NullItemIsRefused)
{
    GInitialize init;
    EXPECT_FALSE(init.Add(nullptr));
    EXPECT_EQ(init.Count(), 0u);
}

TEST(InitializeTest, ItemsAreUndoneInReverseOrder)
{
    std::vector<std::string> log;
    {
        GInitialize init;
        EXPECT_TRUE(init.Add(new GRecordingItem(log, "ole", true)));
        EXPECT_TRUE(init.Add(new GRecordingItem(log, "ctrl", true)));
        EXPECT_TRUE(init.Add(new GRecordingItem(log, "winsock", true)));
        EXPECT_TRUE(init.Add(new GRecordingItem(log, "loop", true)));
        EXPECT_EQ(init.Count(), 4u);
    }
    // Items start in add order and are undone in reverse order, only once the GInitialize is
    // destroyed.
    const std::vector<std::string> expected = {"start ole", "start ctrl",   "start winsock", "start loop",
                                               "undo loop", "undo winsock", "undo ctrl",     "undo ole"};
    EXPECT_EQ(log, expected);
}

TEST(InitializeTest, FailedItemIsDestroyedAtOnceAndNotKept)
{
    std::vector<std::string> log;
    {
        GInitialize init;
        EXPECT_TRUE(init.Add(new GRecordingItem(log, "a", true)));
        EXPECT_FALSE(init.Add(new GRecordingItem(log, "b", false)));
        // Destroyed during Add, before anything else happens.
        EXPECT_EQ(log.back(), "drop b");
        EXPECT_EQ(init.Count(), 1u);
        EXPECT_TRUE(init.Add(new GRecordingItem(log, "c", true)));
        // Marks the end of the scope; both undos must come after it, which shows kept items live
        // until the GInitialize is destroyed.
        log.push_back("teardown");
    }
    const std::vector<std::string> expected = {"start a",  "start b", "drop b", "start c",
                                               "teardown", "undo c",  "undo a"};
    EXPECT_EQ(log, expected);
}

} // namespace
