/*
 * Exercises GThreadDownload, which copies an HTTP address into a file and reports to an owner
 * through callbacks. It runs on its own thread after Start, or on the caller's thread in
 * DownloadFile and DownloadInto. A GHttpTestServer serves scripted responses, and a
 * GDownloadRecorder keeps each callback with its time. Tests wait for recorded events and for
 * IsRunning to drop before checking the callbacks, the target file and the server's requests.
 * Covered are progress in 4096-byte steps, the error that precedes a delayed finish, silent cancel
 * and stop with partial files removed, and the hand-over of a finished executable while it is
 * still locked.
 */
#include "net/ThreadDownload.h"

#include "net/HttpTransfer.h"
#include "platform/FileSystem.h"
#include "platform/Text.h"
#include "tests/support/DownloadRecorder.h"
#include "tests/support/HttpTestServer.h"
#include "tests/support/TempFolder.h"

#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace qm
{
namespace
{

using test::GDownloadRecorder;
using test::GHttpTestServer;
using test::TResponse;
using TKind = GDownloadRecorder::TKind;
using TClock = std::chrono::steady_clock;
using namespace std::chrono_literals;

class ThreadDownloadTest : public ::testing::Test
{
protected:
    std::u16string Address(const std::string& path) const { return Utf8ToUtf16(m_server.Url(path)); }
    std::u16string Target(const std::string& name = "target.swf") const
    {
        return m_folder.Path16() + Utf8ToUtf16(name);
    }

    /// Waits until the task's thread has ended.
    static bool WaitEnded(const GThreadDownload& task, std::chrono::milliseconds limit = 10s)
    {
        // Polls IsRunning every 5 ms and returns false once `limit` has passed.
        const auto end = TClock::now() + limit;
        while (task.IsRunning())
        {
            if (TClock::now() > end)
                return false;
            std::this_thread::sleep_for(5ms);
        }
        return true;
    }

    test::GTempFolder m_folder;
    GHttpTestServer m_server;
};

TEST_F(ThreadDownloadTest, SuccessReportsEveryPieceThenFinishes)
{
    // 2 × 4096 + 100 = 8292 bytes gives progress at 4096, 8192 and 8292. A second report of 8292
    // follows, then Finished, five events in all.
    const std::string body = GHttpTestServer::Pattern(2 * 4096 + 100);
    m_server.Serve("/game.swf", TResponse::Ok(body));
    GDownloadRecorder owner;
    GThreadDownload task(&owner);
    ASSERT_TRUE(task.Start(Address("/game.swf"), Target()));
    ASSERT_TRUE(owner.WaitFor(TKind::Finished, 1));
    EXPECT_TRUE(WaitEnded(task));

    const auto events = owner.Events();
    ASSERT_EQ(events.size(), 5u);
    const std::vector<uint32_t> done = {4096, 8192, 8292, 8292};
    for (size_t i = 0; i < done.size(); ++i)
    {
        EXPECT_EQ(events[i].kind, TKind::Progress);
        EXPECT_EQ(events[i].total, 8292u);
        EXPECT_EQ(events[i].done, done[i]);
    }
    EXPECT_EQ(events[4].kind, TKind::Finished);
    EXPECT_TRUE(events[4].success);
    EXPECT_EQ(events[4].text, Target());
    EXPECT_TRUE(events[4].fileExisted);
    EXPECT_TRUE(m_folder.Read("target.swf") == body);
}

TEST_F(ThreadDownloadTest, FailureReportsTheErrorAndFinishesAboutTwoSecondsLaterWithoutTheFile)
{
    // Only 6000 bytes arrive, reported at 4096 and 6000, before the error. The older copy is
    // deleted and the finish comes 1.8 to 4 seconds after the error.
    TResponse broken = TResponse::Short(10000, GHttpTestServer::Pattern(6000));
    m_server.Serve("/broken.swf", broken);
    m_folder.Write("target.swf", "an older copy");
    GDownloadRecorder owner;
    GThreadDownload task(&owner);
    ASSERT_TRUE(task.Start(Address("/broken.swf"), Target()));
    ASSERT_TRUE(owner.WaitFor(TKind::Finished, 1));

    const auto events = owner.Events();
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].done, 4096u);
    EXPECT_EQ(events[1].done, 6000u);
    EXPECT_EQ(events[2].kind, TKind::Error);
    EXPECT_EQ(events[2].text, transfer_text::kFailed);
    EXPECT_EQ(events[3].kind, TKind::Finished);
    EXPECT_FALSE(events[3].success);
    EXPECT_EQ(events[3].text, Target());
    EXPECT_FALSE(events[3].fileExisted); // deleted before OnFinished
    const auto pause = events[3].at - events[2].at;
    EXPECT_GE(pause, 1800ms);
    EXPECT_LT(pause, 4000ms);
    EXPECT_FALSE(fs::Exists(Target()));
}

TEST_F(ThreadDownloadTest, CancelDuringAStalledTransferSilencesTheTaskAndRemovesThePartialFile)
{
    // Waiting for three progress reports guarantees the target exists before cancelling. After the
    // cancel, no further events may be recorded.
    m_server.Serve("/stall.swf", TResponse::Stall(GHttpTestServer::Pattern(50000), 3 * 4096));
    GDownloadRecorder owner;
    GThreadDownload task(&owner);
    ASSERT_TRUE(task.Start(Address("/stall.swf"), Target()));
    ASSERT_TRUE(owner.WaitFor(TKind::Progress, 3));
    EXPECT_TRUE(fs::Exists(Target()));
    const size_t heard = owner.Events().size();

    const auto cancelling = TClock::now();
    task.Cancel();
    // Cancel only asks; Stop then waits for the thread to end.
    EXPECT_LT(TClock::now() - cancelling, 100ms); // Cancel does not wait
    const auto stopping = TClock::now();
    task.Stop();
    EXPECT_LT(TClock::now() - stopping, 2500ms);
    EXPECT_FALSE(task.IsRunning());

    EXPECT_EQ(owner.Events().size(), heard); // neither OnError nor OnFinished
    EXPECT_EQ(owner.Count(TKind::Error), 0u);
    EXPECT_EQ(owner.Count(TKind::Finished), 0u);
    EXPECT_FALSE(fs::Exists(Target()));
}

TEST_F(ThreadDownloadTest, StopAloneEndsARunningTransferSilently)
{
    // Stop runs without any prior Cancel, and the destructor must not wait a second time; no event
    // is recorded and no file is left.
    m_server.Serve("/silent.swf", TResponse::Silent());
    GDownloadRecorder owner;
    {
        GThreadDownload task(&owner);
        ASSERT_TRUE(task.Start(Address("/silent.swf"), Target()));
        std::this_thread::sleep_for(100ms);
        const auto stopping = TClock::now();
        task.Stop();
        EXPECT_LT(TClock::now() - stopping, 2500ms);
        // Destroying it afterwards does not wait again.
    }
    EXPECT_TRUE(owner.Events().empty());
    EXPECT_FALSE(fs::Exists(Target()));
}

TEST_F(ThreadDownloadTest, StopOnAnEndedTaskReturnsAtOnce)
{
    m_server.Serve("/small", TResponse::Ok("tiny"));
    GDownloadRecorder owner;
    GThreadDownload task(&owner);
    // Stop with nothing started, and repeated Stop after the end, return at once.
    task.Stop(); // idle
    ASSERT_TRUE(task.Start(Address("/small"), Target()));
    ASSERT_TRUE(owner.WaitFor(TKind::Finished, 1));
    ASSERT_TRUE(WaitEnded(task));
    const auto stopping = TClock::now();
    task.Stop();
    task.Stop();
    EXPECT_LT(TClock::now() - stopping, 100ms);
    EXPECT_EQ(m_folder.Read("target.swf"), "tiny"); // a finished download stays
}

TEST_F(ThreadDownloadTest, ATargetThatCannotBeCreatedEndsTheTaskWithoutAnyCall)
{
    m_server.Serve("/small", TResponse::Ok("tiny"));
    GDownloadRecorder owner;
    GThreadDownload task(&owner);
    // Start still returns true. The thread ends within 2 s with no callback and without sending
    // any request, because the target is opened before connecting.
    ASSERT_TRUE(task.Start(Address("/small"), m_folder.Path16() + u"missing/folder/target.swf"));
    ASSERT_TRUE(WaitEnded(task, 2s));
    task.Stop();
    EXPECT_TRUE(owner.Events().empty());
    EXPECT_TRUE(m_server.Requests().empty());
}

TEST_F(ThreadDownloadTest, AnExistingTargetIsReplaced)
{
    const std::string body = GHttpTestServer::Pattern(7000);
    m_server.Serve("/new", TResponse::Ok(body));
    // A longer old file checks that the new content is not laid over the old tail.
    m_folder.Write("target.swf", std::string(20000, 'o')); // longer than the new content
    GDownloadRecorder owner;
    GThreadDownload task(&owner);
    ASSERT_TRUE(task.Start(Address("/new"), Target()));
    ASSERT_TRUE(owner.WaitFor(TKind::Finished, 1));
    EXPECT_TRUE(m_folder.Read("target.swf") == body);
}

namespace
{
/// Takes a finished download as a program would be taken: starts it at once,
/// from its OnFinished, and tells whether the file was still locked then.
class GStartsTheFile final : public GThreadDownloadCallBackEx
{
public:
    void OnProgress(uint32_t, uint32_t) override {}
    void OnError(std::u16string) override {}
    bool IsCancelled() override { return false; }
    // Runs on the download's thread. A failed non-blocking exclusive flock shows the task still
    // holds its lock. The file is then made executable and started with posix_spawn, which returns
    // an error number rather than setting errno, and the callback waits for the child to exit.
    void OnFinished(bool success, std::u16string path) override
    {
        if (!success)
            return;
        const std::string file = Utf16ToUtf8(path);
        const int probe = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        lockedMeanwhile = probe >= 0 && ::flock(probe, LOCK_EX | LOCK_NB) != 0;
        if (probe >= 0)
            ::close(probe);
        ::chmod(file.c_str(), 0700);
        char* const argv[] = {const_cast<char*>(file.c_str()), nullptr};
        pid_t child = -1;
        spawnResult = ::posix_spawn(&child, file.c_str(), nullptr, nullptr, argv, environ);
        if (spawnResult == 0)
            ::waitpid(child, &status, 0);
    }

    bool lockedMeanwhile = false;
    int spawnResult = -1;
    int status = -1;
};
} // namespace

// A downloaded program (the update package) is started by its owner while
// the download hands it over: the task must not keep it open for writing then,
// or the system refuses to run it ("text file busy").
TEST_F(ThreadDownloadTest, AFinishedFileCanBeStartedByItsOwnerWhileStillLocked)
{
    // The script exits with 7. Seeing that exit status shows the task no longer had the file open
    // for writing while it still held the lock.
    m_server.Serve("/setup.sh", TResponse::Ok("#!/bin/sh\nexit 7\n"));
    GStartsTheFile owner;
    ASSERT_TRUE(GThreadDownload::DownloadFile(&owner, Address("/setup.sh"), Target("setup.sh")));
    EXPECT_TRUE(owner.lockedMeanwhile);
    ASSERT_EQ(owner.spawnResult, 0) << std::strerror(owner.spawnResult);
    ASSERT_TRUE(WIFEXITED(owner.status));
    EXPECT_EQ(WEXITSTATUS(owner.status), 7);
}

TEST_F(ThreadDownloadTest, WithoutOwnerTheTaskDownloadsSilentlyAndCleansUpAfterFailure)
{
    const std::string body = GHttpTestServer::Pattern(12345);
    m_server.Serve("/ok", TResponse::Ok(body));
    // A null owner receives no callbacks. The failing download deletes its stale file before the
    // pause, and Stop ends that pause early.
    GThreadDownload good(nullptr);
    ASSERT_TRUE(good.Start(Address("/ok"), Target("good.swf")));
    ASSERT_TRUE(WaitEnded(good));
    EXPECT_TRUE(m_folder.Read("good.swf") == body);

    m_folder.Write("bad.swf", "stale");
    GThreadDownload bad(nullptr);
    ASSERT_TRUE(bad.Start(Address("/missing"), Target("bad.swf")));
    std::this_thread::sleep_for(300ms);
    EXPECT_FALSE(fs::Exists(Target("bad.swf"))); // deleted before the pause
    bad.Stop();                                  // cuts the pause short
    EXPECT_FALSE(fs::Exists(Target("bad.swf")));
}

TEST_F(ThreadDownloadTest, StartWhileRunningCancelsTheFirstTransferSilently)
{
    m_server.Serve("/stall", TResponse::Stall(GHttpTestServer::Pattern(50000), 4096));
    m_server.Serve("/second", TResponse::Ok("second body"));
    GDownloadRecorder owner;
    GThreadDownload task(&owner);
    // After the first progress report, the second Start stops the first transfer, and the task
    // stays cancelled. The second transfer therefore also ends silently, leaving just the one
    // progress event and neither file.
    ASSERT_TRUE(task.Start(Address("/stall"), Target("first.swf")));
    ASSERT_TRUE(owner.WaitFor(TKind::Progress, 1));
    // The task was cancelled by the first transfer's stop: the second one
    // stops at its first check and reports nothing either.
    ASSERT_TRUE(task.Start(Address("/second"), Target("second.swf")));
    ASSERT_TRUE(WaitEnded(task, 5s));
    task.Stop();
    EXPECT_EQ(owner.Events().size(), 1u);
    EXPECT_FALSE(fs::Exists(Target("first.swf")));
    EXPECT_FALSE(fs::Exists(Target("second.swf")));
}

TEST_F(ThreadDownloadTest, DownloadFileRunsOnTheCallingThread)
{
    const std::string body = GHttpTestServer::Pattern(5000);
    m_server.Serve("/setup.bin", TResponse::Ok(body));
    // Synchronous and returns the outcome. Progress for 5000 bytes is 4096, 5000 and 5000 again.
    EXPECT_TRUE(GThreadDownload::DownloadFile(nullptr, Address("/setup.bin"), Target("setup.bin")));
    EXPECT_TRUE(m_folder.Read("setup.bin") == body);

    GDownloadRecorder caller;
    EXPECT_TRUE(GThreadDownload::DownloadFile(&caller, Address("/setup.bin"), Target("again.bin")));
    EXPECT_EQ(caller.ProgressDone(), (std::vector<uint32_t>{4096, 5000, 5000}));
    ASSERT_EQ(caller.Count(TKind::Finished), 1u);
    EXPECT_TRUE(caller.Events().back().success);

    // A caller that is cancelled hears the failure at once, without the pause.
    GDownloadRecorder cancelled;
    // A caller reporting cancelled gets the single kCancelled error and false within a second,
    // with no file left behind.
    cancelled.cancelled = true;
    const auto started = TClock::now();
    EXPECT_FALSE(GThreadDownload::DownloadFile(&cancelled, Address("/setup.bin"), Target("third.bin")));
    EXPECT_LT(TClock::now() - started, 1s);
    EXPECT_EQ(cancelled.Errors(), std::vector<std::u16string>{transfer_text::kCancelled});
    EXPECT_FALSE(fs::Exists(Target("third.bin")));

    EXPECT_FALSE(GThreadDownload::DownloadFile(nullptr, Address("/x"), m_folder.Path16() + u"no/such/x.bin"));
}

} // namespace
} // namespace qm

namespace qm
{
namespace
{

/// Inode of an open file or of a name.
ino_t InodeOf(int handle)
{
    // Both overloads give 0 when the stat fails. The path form uses lstat, so a symbolic link is
    // not followed.
    struct stat info
    {
    };
    return ::fstat(handle, &info) == 0 ? info.st_ino : 0;
}
ino_t InodeOf(const std::string& path)
{
    struct stat info
    {
    };
    return ::lstat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

TEST_F(ThreadDownloadTest, DownloadIntoFillsTheHeldFileWithoutOpeningItsNameAgain)
{
    const std::string body = GHttpTestServer::Pattern(5000);
    m_server.Serve("/descriptor.ini", TResponse::Ok(body));
    m_server.Serve("/missing.ini", TResponse::NotFound());
    int handle = -1;
    // MakeTempFile creates the file with prefix ~GF and returns both its path and an open handle.
    // Stale bytes are written first so that leftover content would show.
    const auto path = fs::MakeTempFile(m_folder.Path16(), u"~GF", &handle);
    ASSERT_TRUE(path.has_value());
    ASSERT_GE(handle, 0);
    const std::string name = Utf16ToUtf8(*path);
    ASSERT_EQ(::write(handle, "stale content that is longer", 28), 28);
    const ino_t made = InodeOf(handle);

    // The same inode under both the handle and the name shows the file was written in place, not
    // replaced by a new file or a rename.
    EXPECT_TRUE(GThreadDownload::DownloadInto(handle, Address("/descriptor.ini")));
    // The same file under the same name: written in place, never re-created.
    EXPECT_EQ(InodeOf(handle), made);
    EXPECT_EQ(InodeOf(name), made);
    EXPECT_TRUE(fs::ReadFile(*path) == body);

    // A failure leaves the held file empty, still in place.
    EXPECT_FALSE(GThreadDownload::DownloadInto(handle, Address("/missing.ini")));
    EXPECT_EQ(InodeOf(name), made);
    EXPECT_EQ(fs::ReadFile(*path), std::string());
    EXPECT_FALSE(GThreadDownload::DownloadInto(-1, Address("/descriptor.ini")));
    ::close(handle);
}

} // namespace
} // namespace qm
