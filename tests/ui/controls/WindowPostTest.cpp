// Posting to a window from worker threads: calls arrive on the window thread
// in posting order, and a window that is gone, or was never made, receives
// nothing while what the calls carry is still freed.

#include "ui/controls/WindowPost.h"

#include "tests/support/WidgetTestSupport.h"

#include <QPointer>
#include <QWidget>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace qm
{
namespace
{

// Runs several passes of the event loop so that calls already posted are delivered before the
// checks.
void Drain()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

TEST(WindowPostTest, CallsFromWorkersRunOnTheWindowThreadInPostingOrder)
{
    test::EnsureApplication();
    QWidget widget;
    // PostToWindow takes the guarded pointer, so it can tell later whether the window still
    // exists.
    const QPointer<QWidget> window = &widget;
    std::vector<int> seen;
    std::vector<std::thread::id> threads;
    std::thread worker(
        [&]
        {
            // i is captured by value, so each call carries its own position in the posting order.
            for (int i = 0; i < 200; ++i)
                PostToWindow(window,
                             [&, i](QWidget& target)
                             {
                                 EXPECT_EQ(&target, &widget);
                                 // seen and threads are changed only by the posted calls, which
                                 // run on the test's thread, so they need no lock.
                                 seen.push_back(i);
                                 threads.push_back(std::this_thread::get_id());
                             });
        });
    // Joining first puts all 200 calls in the queue before any of them may run.
    worker.join();
    EXPECT_TRUE(seen.empty()) << "nothing runs before the window thread takes its events";
    Drain();
    ASSERT_EQ(seen.size(), 200u);
    for (int i = 0; i < 200; ++i)
    {
        EXPECT_EQ(seen[static_cast<std::size_t>(i)], i);
        // Every call ran on the thread that drains the events, not on the worker.
        EXPECT_EQ(threads[static_cast<std::size_t>(i)], std::this_thread::get_id());
    }
}

TEST(WindowPostTest, AWindowGoneOrNeverMadeReceivesNothingAndThePayloadIsFreed)
{
    test::EnsureApplication();
    struct TCase
    {
        const char* name;
        bool make;
    };
    for (const TCase& c : {TCase{"gone before the calls arrive", true}, TCase{"never made", false}})
    {
        SCOPED_TRACE(c.name);
        QPointer<QWidget> window;
        // The window has no parent and is deleted by hand below; in the never-made case the
        // pointer stays null.
        if (c.make)
            window = new QWidget();
        // Each posted call holds a copy of the shared pointer, so the use count tells how many
        // copies are still alive.
        const auto payload = std::make_shared<int>(7);
        int calls = 0;
        std::thread worker(
            [&]
            {
                for (int i = 0; i < 50; ++i)
                    PostToWindow(window, [&calls, payload](QWidget&) { ++calls; });
            });
        worker.join();
        // Deletes the window after the posts are queued but before they are drained; deleting a
        // null pointer does nothing.
        delete window.data();
        Drain();
        EXPECT_EQ(calls, 0);
        EXPECT_EQ(payload.use_count(), 1) << "every posted copy was freed";
    }
}

TEST(WindowPostTest, AWindowDestroyedWhileAWorkerPostsStopsReceivingAtOnce)
{
    test::EnsureApplication();
    QPointer<QWidget> window = new QWidget();
    // stop and posted are shared with the worker and therefore atomic. before, after and destroyed
    // are touched only on this thread, where the calls run.
    std::atomic<bool> stop = false;
    std::atomic<int> posted = 0;
    int before = 0;
    int after = 0;
    bool destroyed = false;
    std::thread worker(
        [&]
        {
            while (!stop.load())
            {
                // Once destroyed is set, any call that still arrives would raise after instead of
                // before.
                PostToWindow(window, [&](QWidget&) { ++(destroyed ? after : before); });
                ++posted;
                // Not faster than the window thread can take the calls.
                std::this_thread::sleep_for(std::chrono::microseconds(100));
            }
        });
    // Some calls arrive, then the window goes while the worker goes on.
    while (before < 100)
        QCoreApplication::processEvents();
    delete window.data();
    destroyed = true;
    const int postedWhenDestroyed = posted.load();
    // Waits until the worker has posted 100 more calls to the deleted window, so those calls are
    // really queued and dropped.
    while (posted.load() < postedWhenDestroyed + 100)
        QCoreApplication::processEvents();
    stop = true;
    worker.join();
    // Delivers whatever is still queued after the worker stops; none of it may reach the deleted
    // window.
    Drain();
    EXPECT_GE(before, 100);
    EXPECT_EQ(after, 0);
}

} // namespace
} // namespace qm
