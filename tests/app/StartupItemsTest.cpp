/*
 * Constructs each startup item against the real process state and checks Succeeded together with
 * its global effects: the application object, the current GAppModule, the shared-context attribute
 * and the per-thread message loop. Several tests assert that no application or module exists when
 * they begin, so an item that leaked either would make the tests after it fail. Items undo their
 * effect when destroyed, which the last test checks by resetting them in reverse order.
 */
#include "app/StartupItems.h"

#include "app/AppModule.h"
#include "app/MessageLoop.h"
#include "tests/support/TempFolder.h"

#include <QApplication>
#include <gtest/gtest.h>
#include <memory>
#include <thread>

namespace
{

using namespace qm::startup;
using qm::GAppModule;
using qm::GMessageLoop;
using qm::test::GEnvironmentGuard;

TEST(StartupItemsTest, ControlsItemAlwaysSucceeds)
{
    ItemCtrl item;
    EXPECT_TRUE(item.Succeeded());
}

TEST(StartupItemsTest, NetworkLibraryStartsAndStopsRepeatedly)
{
    // Three construct-and-destroy cycles: each start must succeed after the previous item's
    // teardown.
    for (int i = 0; i < 3; ++i)
    {
        ItemWinsock item;
        EXPECT_TRUE(item.Succeeded());
    }
}

TEST(StartupItemsTest, MessageLoopRegistrationNeedsTheModule)
{
    ASSERT_EQ(GAppModule::Current(), nullptr);
    GMessageLoop loop;
    ItemMessageLoop item(&loop);
    EXPECT_FALSE(item.Succeeded());
}

TEST(StartupItemsTest, WindowFrameworkFailsQuietlyWithoutADisplay)
{
    GEnvironmentGuard platform("QT_QPA_PLATFORM", nullptr);
    GEnvironmentGuard display("DISPLAY", nullptr);
    GEnvironmentGuard wayland("WAYLAND_DISPLAY", nullptr);
    EXPECT_FALSE(DisplayAvailable());
    ItemWtl item;
    EXPECT_FALSE(item.Succeeded());
    // The failed item leaves neither an application object nor a module behind.
    EXPECT_EQ(QCoreApplication::instance(), nullptr);
    EXPECT_EQ(GAppModule::Current(), nullptr);
}

TEST(StartupItemsTest, RealItemsInStartUpOrderAndTeardown)
{
    // The offscreen platform lets a QApplication be made without a display.
    GEnvironmentGuard platform("QT_QPA_PLATFORM", "offscreen");
    ASSERT_EQ(QCoreApplication::instance(), nullptr);
    {
        auto ole = std::make_unique<ItemOle>();
        EXPECT_TRUE(ole->Succeeded());
        EXPECT_TRUE(QCoreApplication::testAttribute(Qt::AA_ShareOpenGLContexts));

        auto wtl = std::make_unique<ItemWtl>();
        ASSERT_TRUE(wtl->Succeeded());
        ASSERT_NE(qobject_cast<QApplication*>(QCoreApplication::instance()), nullptr);
        GAppModule* module = GAppModule::Current();
        ASSERT_NE(module, nullptr);
        EXPECT_TRUE(module->IsMainThread());

        // A second application object cannot be made while one exists.
        ItemOle lateOle;
        EXPECT_FALSE(lateOle.Succeeded());
        ItemWtl second;
        EXPECT_FALSE(second.Succeeded());

        GMessageLoop loop;
        {
            ItemMessageLoop registration(&loop);
            EXPECT_TRUE(registration.Succeeded());
            EXPECT_EQ(module->GetMessageLoop(), &loop);
            // One loop per thread.
            ItemMessageLoop again(&loop);
            EXPECT_FALSE(again.Succeeded());
            EXPECT_EQ(module->GetMessageLoop(), &loop); // the failed one undid nothing
            // Another thread has no loop of its own.
            GMessageLoop* seen = &loop;
            // join orders the thread's write to seen before the check; seen starts at &loop, so a
            // thread that never wrote would fail it.
            std::thread([&] { seen = module->GetMessageLoop(); }).join();
            EXPECT_EQ(seen, nullptr);
        }
        // Destroying the registration at the end of the scope unregisters the loop.
        EXPECT_EQ(module->GetMessageLoop(), nullptr);

        // Teardown runs in the reverse of start-up: removing the window item ends the application
        // and the module, then the first item clears the attribute.
        wtl.reset();
        EXPECT_EQ(QCoreApplication::instance(), nullptr);
        EXPECT_EQ(GAppModule::Current(), nullptr);
        ole.reset();
        EXPECT_FALSE(QCoreApplication::testAttribute(Qt::AA_ShareOpenGLContexts));
    }
}

} // namespace
