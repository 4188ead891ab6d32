/*
 * Tests GVersionUpdateCheck against a local HTTP server that serves a remote config naming a newer
 * version, a setup package, and that package's signature made with a test key. The fixture pins
 * the clock and the storage root, so the checker reads a stored first-setup time from a temporary
 * config. Seams() wires the checker to that server and counts installer launches instead of
 * running anything. The tests check three things: the question runs on the GUI thread for the
 * given owner, and a yes closes that owner; a no leaves everything alone; and destroying the
 * checker while its question is still queued returns promptly and drops the question.
 */
#include "ui/dialogs/VersionUpdateCheck.h"

#include "platform/Clock.h"
#include "platform/Text.h"
#include "storage/StorageLayout.h"
#include "tests/support/EventWait.h"
#include "tests/support/HttpTestServer.h"
#include "tests/support/LoopbackMaintenance.h"
#include "tests/support/SigningKey.h"
#include "tests/support/TempFolder.h"

#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QThread>
#include <QWidget>
#include <atomic>
#include <filesystem>
#include <gtest/gtest.h>

namespace
{

using namespace qm;
using qm::test::GHttpTestServer;
using qm::test::GTempFolder;
using qm::test::TResponse;

// Fixed time for every test. SetUp derives the stored first-setup time from it, and TearDown
// removes the override.
constexpr int64_t kNow = 1765500000;

/// A window that records its close requests.
class GOwnerWindow : public QWidget
{
public:
    // Counts closeEvent calls, which is how the tests see whether the checker closed its owner.
    int closes = 0;

protected:
    void closeEvent(QCloseEvent* event) override
    {
        ++closes;
        event->accept();
    }
};

class VersionUpdateCheckTest : public ::testing::Test
{
protected:
    GTempFolder m_root;
    GHttpTestServer m_server;
    qm::test::GSigningKey m_publisher;
    // Bumped by the launcher callback and read by the test body, so it is atomic.
    std::atomic<int> m_launches{0};

    void SetUp() override
    {
        storage::SetRootFolderForTest(m_root.Path16());
        GClock::SetNowForTest(kNow);
        // Eight days past the first run, nothing else happened yet.
        m_root.Write("config/config.ini",
                     "[VersionUpdate]\r\nFirstSetupTime=" + std::to_string(kNow - 9 * 86400) + "\r\n");
        // The remote config's LoadAddress names the package served beside it. The .sig body is
        // signed over exactly the package bytes, so verification with m_publisher's key matches.
        m_server.Serve(
            "/flash/rivgame/config.ini",
            TResponse::Ok("[LoadInfo]\r\nVersionNo=1.0.1.1370\r\nLoadAddress=QuillmoorSetup.sh\r\n"));
        m_server.Serve("/flash/rivgame/QuillmoorSetup.sh", TResponse::Ok("#!/bin/sh\n"));
        m_server.Serve("/flash/rivgame/QuillmoorSetup.sh.sig",
                       TResponse::Ok(m_publisher.Sign("#!/bin/sh\n")));
    }
    void TearDown() override
    {
        // Clears both overrides so that later code sees the real clock and storage root again.
        GClock::SetNowForTest(std::nullopt);
        storage::SetRootFolderForTest(std::nullopt);
    }

    // The launcher stub only counts calls and reports success by returning true, so a yes answer
    // never runs the downloaded script.
    maint::TMaintenanceSource Seams()
    {
        return test::LoopbackMaintenance(m_server, m_publisher,
                                         [this](const std::u16string&)
                                         {
                                             ++m_launches;
                                             return true;
                                         });
    }
};

TEST_F(VersionUpdateCheckTest, TheQuestionIsAskedOnTheWindowThreadAndYesClosesTheWindow)
{
    GOwnerWindow window;
    std::atomic<int> asked{0};
    bool onWindowThread = false;
    QWidget* askedOwner = nullptr;
    GVersionUpdateCheck check(
        [&](QWidget* owner)
        {
            ++asked;
            onWindowThread = QThread::currentThread() == qApp->thread();
            askedOwner = owner;
            return true;
        },
        Seams());
    check.Start(&window);
    // The question has to run on the window thread, which is this test thread, so RunUntil must
    // let queued events run while it waits.
    ASSERT_TRUE(test::RunUntil([&] { return window.closes > 0; }));
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(onWindowThread);
    EXPECT_EQ(askedOwner, &window);
    EXPECT_EQ(m_launches, 1);
}

TEST_F(VersionUpdateCheckTest, NoLeavesTheWindowOpen)
{
    GOwnerWindow window;
    std::atomic<int> asked{0};
    {
        GVersionUpdateCheck check(
            [&](QWidget*)
            {
                ++asked;
                return false;
            },
            Seams());
        check.Start(&window);
        ASSERT_TRUE(test::RunUntil([&] { return asked > 0; }));
    }
    // Runs anything the destroyed checker left queued, so that a late close or launch would be
    // caught.
    QApplication::processEvents();
    EXPECT_EQ(window.closes, 0);
    EXPECT_EQ(m_launches, 0);
}

TEST_F(VersionUpdateCheckTest, ClosingWhileTheQuestionWaitsDoesNotHang)
{
    GOwnerWindow window;
    std::atomic<int> asked{0};
    QElapsedTimer timer;
    {
        GVersionUpdateCheck check(
            [&](QWidget*)
            {
                ++asked;
                return true;
            },
            Seams());
        check.Start(&window);
        // The checker downloads the package and then waits for the window
        // thread, which never runs its events here.
        const std::string package = m_root.Path() + "config/update/QuillmoorSetup.sh";
        // Polls for up to 250 × 20 ms = 5 s for the download. The extra 300 ms gives the checker
        // time to queue its question and start waiting on this thread.
        for (int i = 0; i < 250 && !std::filesystem::exists(package); ++i)
            QThread::msleep(20);
        ASSERT_TRUE(std::filesystem::exists(package));
        QThread::msleep(300);
        timer.start();
    } // destroyed with the question pending
    EXPECT_LT(timer.elapsed(), 5000);
    // asked must stay 0, so the question queued before destruction is not run.
    QApplication::processEvents(); // the late question must not be shown any more
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(window.closes, 0);
    EXPECT_EQ(m_launches, 0);
}

} // namespace

int main(int argc, char** argv)
{
    // The QApplication has to exist before any test builds widgets or reads qApp->thread().
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
