// The offline pages written on a worker thread: one run at a time, requests
// during a run join it, a library change during a run gets one more run.

#include "games/LocalPagesGenerator.h"

#include "platform/Clock.h"
#include "storage/StorageLayout.h"
#include "tests/support/GatedRuns.h"
#include "tests/support/TempFolder.h"

#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace
{

using qm::games::GLocalPagesGenerator;
using qm::test::GGatedRuns;

TEST(LocalPagesGeneratorTest, ASecondRequestWhileGeneratingWaitsForThatRun)
{
    GGatedRuns gate;
    {
        GLocalPagesGenerator generator([&gate] { return gate.Run(); });
        EXPECT_FALSE(generator.IsRunning());
        ASSERT_TRUE(generator.Request(true, gate.Answer("first")));
        ASSERT_TRUE(gate.WaitForRuns(1));
        EXPECT_TRUE(generator.IsRunning());
        // The library did not change since the run began: the request joins
        // it instead of starting another.
        ASSERT_TRUE(generator.Request(false, gate.Answer("second")));
        gate.Release();
        ASSERT_TRUE(gate.WaitForAnswers(2));
    } // waits for the thread
    EXPECT_EQ(gate.Runs(), 1);
    EXPECT_EQ(gate.Answers(), (std::vector<GGatedRuns::TAnswer>{{"first", 1, true}, {"second", 1, true}}));
}

TEST(LocalPagesGeneratorTest, ALibraryChangeDuringARunGetsOneMoreRun)
{
    GGatedRuns gate;
    {
        GLocalPagesGenerator generator([&gate] { return gate.Run(); });
        ASSERT_TRUE(generator.Request(true, gate.Answer("first")));
        ASSERT_TRUE(gate.WaitForRuns(1));
        // Two changes while the first run goes on: one run after it answers
        // both, and a plain request after them waits for that run too.
        ASSERT_TRUE(generator.Request(true, gate.Answer("changed")));
        ASSERT_TRUE(generator.Request(true, gate.Answer("changed again")));
        ASSERT_TRUE(generator.Request(false, gate.Answer("plain")));
        gate.Release();
        ASSERT_TRUE(gate.WaitForRuns(2));
        gate.Release();
        ASSERT_TRUE(gate.WaitForAnswers(4));
    }
    EXPECT_EQ(gate.Runs(), 2);
    EXPECT_EQ(gate.Answers(),
              (std::vector<GGatedRuns::TAnswer>{
                  {"first", 1, true}, {"changed", 2, true}, {"changed again", 2, true}, {"plain", 2, true}}));
}

TEST(LocalPagesGeneratorTest, RequestsAfterARunStartAFreshOne)
{
    GGatedRuns gate;
    GLocalPagesGenerator generator([&gate] { return gate.Run(); });
    for (int i = 1; i <= 3; ++i)
    {
        gate.Release(); // each run ends at once
        ASSERT_TRUE(generator.Request(false, gate.Answer("one")));
        ASSERT_TRUE(gate.WaitForAnswers(static_cast<size_t>(i)));
        EXPECT_EQ(gate.Answers().back().afterRun, i);
    }
}

TEST(LocalPagesGeneratorTest, DestructionWaitsForTheRunInProgress)
{
    GGatedRuns gate;
    std::thread release;
    {
        GLocalPagesGenerator generator([&gate] { return gate.Run(); });
        ASSERT_TRUE(generator.Request(true, gate.Answer("only")));
        ASSERT_TRUE(gate.WaitForRuns(1));
        release = std::thread(
            [&gate]
            {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                gate.Release();
            });
    }
    // The generator is gone only after its run and its answer.
    EXPECT_EQ(gate.Answers().size(), 1u);
    release.join();
}

TEST(LocalPagesGeneratorTest, WritesTheRealPagesOffTheCallingThread)
{
    qm::test::GTempFolder root;
    qm::storage::SetRootFolderForTest(root.Path16());
    root.Write("html/local_head_new.html", "NEW(_MACRO_VELTRIQUE_NUMBER_)");
    root.Write("html/local_head_old.html", "OLD(_MACRO_VELTRIQUE_NUMBER_)");
    root.Write("html/local_line_begin.html", "[");
    root.Write("html/local_line_end.html", "]");
    root.Write("html/local_item.html", "_MACRO_VELTRIQUE_SWF_|_MACRO_VELTRIQUE_NAME_");
    root.Write("html/local_foot.html", "END");
    root.Write("data/4/config.ini", "[main]\r\nname=four\r\nswf=4.swf\r\n");
    root.Write("data/4/4.swf", "FWS");
    std::mutex lock;
    std::condition_variable done;
    std::optional<bool> written;
    std::thread::id thread;
    {
        GLocalPagesGenerator generator;
        generator.Request(true,
                          [&](bool ok)
                          {
                              std::lock_guard<std::mutex> guard(lock);
                              written = ok;
                              thread = std::this_thread::get_id();
                              done.notify_all();
                          });
        std::unique_lock<std::mutex> guard(lock);
        ASSERT_TRUE(done.wait_for(guard, std::chrono::seconds(10), [&] { return written.has_value(); }));
    }
    EXPECT_TRUE(*written);
    EXPECT_NE(thread, std::this_thread::get_id());
    EXPECT_EQ(root.Read("html/local_new.html"),
              "NEW(1)[http://links.quillmoor.invalid/game/torvanelle_game_four_4|four]END");
    EXPECT_EQ(root.Read("html/local_old.html"), "OLD(0)END");
    qm::storage::SetRootFolderForTest(std::nullopt);
}

} // namespace
