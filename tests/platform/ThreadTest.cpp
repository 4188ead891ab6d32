/*
 * Tests the GThread wrapper, which runs a plain routine with a void* argument on its own thread.
 * Routines share a TGate with the test, so the test can hold one at a known point and later see
 * how often it ran and whether it finished. Together the tests fix the life cycle. IsRunning is
 * true from Start until the routine returns, and an ended thread stays held until Wait or Close. A
 * thrown exception gives exit code 1, and destroying or closing the wrapper lets the routine carry
 * on.
 */
#include "platform/Thread.h"

#include <atomic>
#include <chrono>
#include <future>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>
#include <thread>

namespace qm
{
namespace
{

using namespace std::chrono_literals;
using TClock = std::chrono::steady_clock;

/// What a routine shares with its test: a gate that holds it, and what it did.
struct TGate
{
    // Setting a value on this promise releases every routine waiting on the gate.
    std::promise<void> open;
    // Initialised after open, which is declared first, so get_future is called on a constructed
    // promise. Sharing lets the routine wait while the test keeps the promise.
    std::shared_future<void> opened = open.get_future().share();
    // Atomic because the routine writes these on its own thread while the test reads them.
    std::atomic<int> runs{0};
    std::atomic<bool> finished{false};
};

void HoldUntilOpened(void* argument)
{
    auto* gate = static_cast<TGate*>(argument);
    ++gate->runs;
    gate->opened.wait();
    gate->finished = true;
}

void Count(void* argument)
{
    ++static_cast<TGate*>(argument)->runs;
}

void Throw(void*)
{
    throw std::runtime_error("routine failed");
}

void ThrowAnything(void*)
{
    throw 42;
}

// Polls IsRunning every millisecond for up to five seconds and returns false on timeout, so a
// stuck thread fails the test instead of hanging it.
bool WaitUntilStopped(const GThread& thread)
{
    const auto end = TClock::now() + 5s;
    while (thread.IsRunning())
    {
        if (TClock::now() > end)
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

TEST(ThreadTest, ANullRoutineIsRefused)
{
    GThread thread(nullptr, nullptr);
    EXPECT_FALSE(thread.Start());
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_FALSE(thread.HasThread());
    EXPECT_FALSE(thread.ExitCode().has_value());
    thread.Wait(); // nothing to wait for
}

TEST(ThreadTest, RunningFromStartUntilTheRoutineReturns)
{
    TGate gate;
    GThread thread(&HoldUntilOpened, &gate);
    EXPECT_FALSE(thread.IsRunning());
    ASSERT_TRUE(thread.Start());
    EXPECT_TRUE(thread.IsRunning()); // whatever the scheduling
    EXPECT_TRUE(thread.HasThread());
    EXPECT_FALSE(thread.ExitCode().has_value());
    gate.open.set_value();
    thread.Wait();
    EXPECT_TRUE(gate.finished);
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_FALSE(thread.HasThread());
    EXPECT_EQ(thread.ExitCode(), 0);
}

TEST(ThreadTest, ARoutineThatThrowsEndsItsThreadWithExitCodeOne)
{
    // Both a std::exception and a non-standard thrown value must end the run with exit code 1.
    for (GThread::TRoutine routine : {&Throw, &ThrowAnything})
    {
        GThread thread(routine, nullptr);
        ASSERT_TRUE(thread.Start());
        ASSERT_TRUE(WaitUntilStopped(thread));
        EXPECT_EQ(thread.ExitCode(), 1);
        EXPECT_TRUE(thread.HasThread()); // ended, still held until Wait or Close
        thread.Wait();
        EXPECT_FALSE(thread.HasThread());
        EXPECT_EQ(thread.ExitCode(), 1);
    }
}

TEST(ThreadTest, WaitAfterTheEndReturnsAtOnceAndLeavesTheWrapperIdle)
{
    TGate gate;
    GThread thread(&Count, &gate);
    ASSERT_TRUE(thread.Start());
    ASSERT_TRUE(WaitUntilStopped(thread));
    const auto started = TClock::now();
    thread.Wait();
    thread.Wait();
    // Both Wait calls together must return within 100 ms, because the thread has already ended.
    EXPECT_LT(TClock::now() - started, 100ms);
    EXPECT_FALSE(thread.HasThread());
    EXPECT_EQ(gate.runs, 1);
}

TEST(ThreadTest, AWrapperRunsItsRoutineAgainAfterAnEnd)
{
    TGate gate;
    GThread thread(&Count, &gate);
    for (int i = 0; i < 3; ++i)
    {
        ASSERT_TRUE(thread.Start());
        // The second and third Start find the previous thread still held.
        ASSERT_TRUE(WaitUntilStopped(thread));
    }
    thread.Wait();
    EXPECT_EQ(gate.runs, 3);
}

TEST(ThreadTest, DestroyingTheWrapperNeitherWaitsNorEndsTheRoutine)
{
    auto gate = std::make_shared<TGate>(); // outlives the wrapper
    const auto destroying = TClock::now();
    {
        GThread thread(&HoldUntilOpened, gate.get());
        ASSERT_TRUE(thread.Start());
    } // destroyed with the routine still held at the gate
    // Destruction must return promptly and must not end the held routine, which still finishes
    // once the gate opens.
    EXPECT_LT(TClock::now() - destroying, 1s);
    EXPECT_FALSE(gate->finished);
    gate->open.set_value();
    const auto end = TClock::now() + 5s;
    while (!gate->finished && TClock::now() < end)
        std::this_thread::sleep_for(1ms);
    EXPECT_TRUE(gate->finished);
}

TEST(ThreadTest, CloseLetsGoOfARunningThread)
{
    auto gate = std::make_shared<TGate>();
    GThread thread(&HoldUntilOpened, gate.get());
    ASSERT_TRUE(thread.Start());
    const auto closing = TClock::now();
    // Close must return at once without ending the routine, and the exit code still reads 0 after
    // the routine finishes.
    thread.Close();
    EXPECT_LT(TClock::now() - closing, 100ms);
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_FALSE(thread.HasThread());
    thread.Wait(); // nothing held any more
    gate->open.set_value();
    const auto end = TClock::now() + 5s;
    while (!gate->finished && TClock::now() < end)
        std::this_thread::sleep_for(1ms);
    EXPECT_TRUE(gate->finished);
    EXPECT_EQ(thread.ExitCode(), 0);
}

} // namespace
} // namespace qm
