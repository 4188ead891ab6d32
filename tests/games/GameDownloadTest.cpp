// The game download workflow with real download tasks against a loopback
// server, in a temporary root folder.

#include "games/GameDownload.h"

#include "net/HttpTransfer.h"
#include "platform/FileSystem.h"
#include "platform/Text.h"
#include "storage/GameRecords.h"
#include "storage/LocalPagesFlag.h"
#include "storage/StorageLayout.h"
#include "tests/support/GameDownloadTestSupport.h"
#include "tests/support/HttpTestServer.h"
#include "tests/support/TempFolder.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <sys/inotify.h>
#include <unistd.h>

namespace qm
{
namespace
{

using games::GGameDownload;
using test::GHttpTestServer;
using test::GProgressRecorder;
using test::GRecordingCommandSink;
using test::GTestServerAddresses;
using test::TestMovie;
using test::TPostedCommand;
using test::TResponse;
using test::WaitUntil;
using namespace std::chrono_literals;

// Each test gets its own root folder, loopback server, recorders and a workflow built on first
// use. Files can therefore be placed before the workflow exists.
class GameDownloadTest : public ::testing::Test
{
protected:
    // Storage paths resolve under the temporary folder only while this override is set.
    void SetUp() override { storage::SetRootFolderForTest(m_root.Path16()); }
    void TearDown() override
    {
        // The workflow is destroyed first, which waits for its tasks; they may still write under
        // the root folder, so this has to happen before the override is cleared.
        m_workflow.reset();
        storage::SetRootFolderForTest(std::nullopt);
    }

    // Built on first use from the recorders and server addresses, and rebuilt after a test resets
    // it.
    GGameDownload& Workflow()
    {
        if (!m_workflow)
            m_workflow.emplace(&m_commands, &m_progress, m_addresses);
        return *m_workflow;
    }

    /// Serves the three files of a game; the movie as given.
    void ServeGame(int32_t id, const std::string& movie,
                   std::optional<TResponse> movieResponse = std::nullopt)
    {
        // The text and picture bodies carry the id, so each game's files can be told apart on
        // disk.
        m_server.Serve(GTestServerAddresses::TextPath(id),
                       TResponse::Ok("<p>text " + std::to_string(id) + "</p>"));
        m_server.Serve(GTestServerAddresses::PicturePath(id), TResponse::Ok("GIF89a" + std::to_string(id)));
        m_server.Serve(GTestServerAddresses::MoviePath(id),
                       movieResponse ? *movieResponse : TResponse::Ok(movie));
    }

    std::string GameFile(int32_t id, const std::string& name) const
    {
        return m_root.Read("data/" + std::to_string(id) + "/" + name);
    }
    bool GameFileExists(int32_t id, const std::string& name) const
    {
        return std::filesystem::exists(m_root.Path() + "data/" + std::to_string(id) + "/" + name);
    }
    /// Names of the files in a game folder ending in ".tmp".
    std::vector<std::string> TempFiles(int32_t id) const
    {
        std::vector<std::string> names;
        const std::filesystem::path folder = m_root.Path() + "data/" + std::to_string(id);
        if (!std::filesystem::exists(folder))
            return names;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
        {
            const std::string name = entry.path().filename().string();
            // The match is case-sensitive, matching `FinalMoviePath`, which also strips only a
            // lowercase ".tmp".
            if (name.size() >= 4 && name.compare(name.size() - 4, 4, ".tmp") == 0)
                names.push_back(name);
        }
        return names;
    }

    // True once at least `count` play commands were posted; false when `WaitUntil` gives up first.
    bool WaitForCommands(size_t count)
    {
        return WaitUntil([&] { return m_commands.Posted().size() >= count; });
    }

    /// Waits until the movie transfer has reported at least one piece.
    bool WaitForProgress()
    {
        // Counts events whose text starts with "percent:"; the one-piece claim in the comment
        // above rests on how the recorder reports transfer progress.
        return WaitUntil([&] { return m_progress.Count(u"percent:") > 0; });
    }

    test::GTempFolder m_root;
    GHttpTestServer m_server;
    // Needs `m_server` declared above it, since members are built in declaration order.
    GTestServerAddresses m_addresses{m_server};
    GRecordingCommandSink m_commands;
    GProgressRecorder m_progress;
    // Declared last so it is destroyed first, before the server and root folder its tasks use.
    std::optional<GGameDownload> m_workflow;
};

/// A movie that takes a while: 40 pieces of 4096 bytes, 50 ms apart.
TResponse SlowMovie(const std::string& body)
{
    // Each 4096-byte piece is sent 50 ms after the last. For the 40 * 4096 bytes used below, that
    // takes about 2 seconds, long enough to act mid-transfer.
    return TResponse::Trickle(body, 4096, 50);
}

TEST_F(GameDownloadTest, SuccessWritesTheRecordFetchesTheFilesAndAsksToPlayOnce)
{
    // 3 * 4096 + 17 makes the last piece a partial one.
    const std::string movie = TestMovie(3 * 4096 + 17);
    ServeGame(1234, movie);
    // Clears the flag first, so the later `LocalPagesStale()` shows that this download set it.
    storage::TakeLocalPagesStale();

    ASSERT_TRUE(Workflow().Start({u"Abc"}, 1234));
    EXPECT_EQ(Workflow().GameName(), u"Abc");
    EXPECT_EQ(Workflow().GameId(), 1234);
    ASSERT_TRUE(WaitForCommands(1));
    Workflow().WaitForTasks();
    // Gives a second play command time to arrive, so the single-command check below means exactly
    // once.
    std::this_thread::sleep_for(100ms);

    EXPECT_EQ(m_commands.Posted(), (std::vector<TPostedCommand>{{8, {u"Abc"}, 1234}}));
    EXPECT_TRUE(storage::LocalPagesStale());

    // The record: its keys in the order they were written.
    const std::string record = GameFile(1234, "config.ini");
    // Each key is searched for after the end of the previous one, so the keys must appear in this
    // order.
    const std::vector<std::string> keys = {"name=Abc", "txt=1234.html", "gif=1234", "swf=1234.swf",
                                           "download_time="};
    size_t at = 0;
    for (const std::string& key : keys)
    {
        const size_t found = record.find(key, at);
        ASSERT_NE(found, std::string::npos) << key << " in\n" << record;
        at = found + key.size();
    }

    EXPECT_EQ(GameFile(1234, "1234.swf"), movie);
    EXPECT_EQ(GameFile(1234, "1234.html"), "<p>text 1234</p>");
    EXPECT_EQ(GameFile(1234, "1234"), "GIF89a1234");
    EXPECT_TRUE(TempFiles(1234).empty());
    EXPECT_TRUE(storage::IsStored(u"Abc", 1234));

    // The bar: the game first, percentages up to 100, then back to 0.
    const auto events = m_progress.Events();
    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(events.front(), u"begin:Abc");
    EXPECT_EQ(events.back(), u"percent:0");
    EXPECT_EQ(events[events.size() - 2], u"percent:100");
    EXPECT_EQ(m_progress.Count(u"failure:"), 0u);

    // The movie came from the mirror host.
    bool fromMirror = false;
    // `rfind` at position 0 tests whether the host starts with the mirror name.
    for (const auto& request : m_server.Requests())
        fromMirror |=
            request.path == "/game/1234.swf" && request.host.rfind(GTestServerAddresses::kMirrorHost, 0) == 0;
    EXPECT_TRUE(fromMirror);
}

TEST_F(GameDownloadTest, MovieFailureShowsTheErrorSendsNothingAndLeavesNoTemporaryFile)
{
    ServeGame(55, "", TResponse::NotFound());
    ASSERT_TRUE(Workflow().Start({u"Lost"}, 55));
    // The error at once, and again with the end of the task.
    ASSERT_TRUE(WaitUntil([&] { return m_progress.Count(u"failure:") >= 2; }));
    Workflow().WaitForTasks();

    // The exact sequence is: start, the error, the bar reset, and the error again when the task
    // ends.
    const std::u16string failure = std::u16string(u"failure:") + transfer_text::kFailed;
    const auto events = m_progress.Events();
    EXPECT_EQ(events, (std::vector<std::u16string>{u"begin:Lost", failure, u"percent:0", failure}));
    EXPECT_TRUE(m_commands.Posted().empty());
    EXPECT_TRUE(TempFiles(55).empty());
    EXPECT_FALSE(GameFileExists(55, "55.swf"));
    EXPECT_FALSE(Workflow().IsDownloadRunning());
    // The record stays, naming a movie that is not there.
    EXPECT_EQ(storage::StoredName(55), u"Lost");
    EXPECT_FALSE(storage::IsStored(u"Lost", 55));
    // Text and picture came all the same.
    EXPECT_EQ(GameFile(55, "55.html"), "<p>text 55</p>");
}

TEST_F(GameDownloadTest, SecondGameSupersedesTheFirstWhoseMovieFallsSilent)
{
    // Game 1 trickles for about 2 seconds, while game 2 arrives at once.
    ServeGame(1, "", SlowMovie(GHttpTestServer::Pattern(40 * 4096)));
    const std::string second = TestMovie(5000);
    ServeGame(2, second);

    ASSERT_TRUE(Workflow().Start({u"First"}, 1));
    ASSERT_TRUE(WaitForProgress());
    EXPECT_TRUE(Workflow().IsDownloadRunning());

    // Started while the first movie is still transferring, so it cancels that transfer.
    ASSERT_TRUE(Workflow().Start({u"Second"}, 2));
    EXPECT_EQ(Workflow().GameName(), u"Second");
    ASSERT_TRUE(WaitForCommands(1));
    Workflow().WaitForTasks();
    std::this_thread::sleep_for(100ms);

    EXPECT_EQ(m_commands.Posted(), (std::vector<TPostedCommand>{{8, {u"Second"}, 2}}));
    // The cancellation of the first movie is never shown.
    EXPECT_EQ(m_progress.Count(u"failure:"), 0u);
    // Both games began, but only the second produced a play command.
    EXPECT_EQ(m_progress.Count(u"begin:"), 2u);
    EXPECT_EQ(m_progress.Events().back(), u"percent:0");
    // The first movie is gone; its text and picture completed.
    EXPECT_TRUE(TempFiles(1).empty());
    EXPECT_FALSE(GameFileExists(1, "1.swf"));
    EXPECT_EQ(GameFile(1, "1.html"), "<p>text 1</p>");
    EXPECT_EQ(GameFile(1, "1"), "GIF89a1");
    EXPECT_EQ(GameFile(2, "2.swf"), second);
    EXPECT_FALSE(Workflow().IsDownloadRunning());
}

TEST_F(GameDownloadTest, TwoSuccessfulDownloadsEachPlayTheirOwnGameAndPruneEndedTasks)
{
    ServeGame(10, TestMovie(100));
    ServeGame(20, TestMovie(200));
    ASSERT_TRUE(Workflow().Start({u"Ten"}, 10));
    ASSERT_TRUE(WaitForCommands(1));
    Workflow().WaitForTasks();
    // Three tasks per game: text, picture and movie.
    EXPECT_EQ(Workflow().TaskCount(), 3u);

    ASSERT_TRUE(Workflow().Start({u"Twenty"}, 20));
    // The ended text and picture of the first game were let go of; its movie
    // was still the current one when the list was pruned.
    EXPECT_EQ(Workflow().TaskCount(), 4u);
    ASSERT_TRUE(WaitForCommands(2));
    EXPECT_EQ(m_commands.Posted(), (std::vector<TPostedCommand>{{8, {u"Ten"}, 10}, {8, {u"Twenty"}, 20}}));
    Workflow().WaitForTasks();
    ASSERT_TRUE(Workflow().Start({u"Ten"}, 10));
    // The ended tasks of the second game are pruned except its movie, which adds to the new game's
    // three for 4 again.
    EXPECT_EQ(Workflow().TaskCount(), 4u);
    ASSERT_TRUE(WaitForCommands(3));
    EXPECT_EQ(m_commands.Posted().back(), (TPostedCommand{8, {u"Ten"}, 10}));
}

TEST_F(GameDownloadTest, StopDownloadSilencesTheMovieAndRemovesItsPartialFile)
{
    ServeGame(7, "", SlowMovie(GHttpTestServer::Pattern(40 * 4096)));
    ASSERT_TRUE(Workflow().Start({u"Seven"}, 7));
    ASSERT_TRUE(WaitForProgress());
    ASSERT_TRUE(Workflow().IsDownloadRunning());

    Workflow().StopDownload();
    EXPECT_FALSE(Workflow().IsDownloadRunning());
    // A snapshot taken right after stopping; no event may be added once the tasks have ended.
    const size_t shown = m_progress.Size();
    Workflow().WaitForTasks();
    std::this_thread::sleep_for(100ms);

    EXPECT_EQ(m_progress.Size(), shown);
    EXPECT_EQ(m_progress.Count(u"failure:"), 0u);
    EXPECT_TRUE(m_commands.Posted().empty());
    EXPECT_TRUE(TempFiles(7).empty());
    EXPECT_FALSE(GameFileExists(7, "7.swf"));
    // Stopping again, with nothing running, does nothing.
    Workflow().StopDownload();
}

TEST_F(GameDownloadTest, DestroyingTheWorkflowMidTransferSilencesItAndCleansUp)
{
    ServeGame(8, "", SlowMovie(GHttpTestServer::Pattern(40 * 4096)));
    ASSERT_TRUE(Workflow().Start({u"Eight"}, 8));
    ASSERT_TRUE(WaitForProgress());
    m_workflow.reset(); // waits for the tasks
    // Nothing may be reported after destruction, even though the server keeps sending.
    const size_t shown = m_progress.Size();
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(m_progress.Size(), shown);
    EXPECT_TRUE(m_commands.Posted().empty());
    EXPECT_TRUE(TempFiles(8).empty());
}

TEST_F(GameDownloadTest, ChoosingTheSameGameAgainWhileItDownloadsRestartsItCleanly)
{
    const std::string movie = TestMovie(20 * 4096);
    // 20 pieces 20 ms apart: about 400 ms, long enough to start the same game again mid-transfer.
    ServeGame(9, "", TResponse::Trickle(movie, 4096, 20));
    ASSERT_TRUE(Workflow().Start({u"Nine"}, 9));
    ASSERT_TRUE(WaitForProgress());
    ASSERT_TRUE(Workflow().Start({u"Nine"}, 9));
    ASSERT_TRUE(WaitForCommands(1));
    Workflow().WaitForTasks();
    std::this_thread::sleep_for(100ms);

    EXPECT_EQ(m_commands.Posted(), (std::vector<TPostedCommand>{{8, {u"Nine"}, 9}}));
    EXPECT_EQ(GameFile(9, "9.swf"), movie);
    EXPECT_TRUE(TempFiles(9).empty());
    EXPECT_EQ(m_progress.Count(u"failure:"), 0u);
}

TEST_F(GameDownloadTest, ARedownloadKeepsTheOldMovieUntilTheNewOneIsComplete)
{
    // An earlier download's record and movie, present before the workflow starts.
    m_root.Write("data/3/config.ini", "[main]\r\nname=Three\r\nswf=3.swf\r\n");
    m_root.Write("data/3/3.swf", "old movie");
    const std::string movie = TestMovie(20 * 4096);
    ServeGame(3, "", TResponse::Trickle(movie, 4096, 20));
    ASSERT_TRUE(Workflow().Start({u"Three"}, 3));
    ASSERT_TRUE(WaitForProgress());
    // While the new movie still arrives, the old one stays readable under its final name.
    EXPECT_EQ(GameFile(3, "3.swf"), "old movie");
    ASSERT_TRUE(WaitForCommands(1));
    EXPECT_EQ(GameFile(3, "3.swf"), movie);
    EXPECT_TRUE(TempFiles(3).empty());
}

TEST_F(GameDownloadTest, AMirrorAnsweringWithSomethingElseIsAFailedDownloadAndTheNextClickFetchesAgain)
{
    std::string version0 = TestMovie(500);
    // Byte 3 is the version byte that `GSwfReader` reads, so this keeps the signature but makes
    // the version 0.
    version0[3] = 0;
    const struct
    {
        const char* what;
        TResponse answer;
    } cases[] = {
        {"an HTML page with 200", TResponse::Ok("<!DOCTYPE html><html><body>Not here</body></html>")},
        {"a file that is not a movie", TResponse::Ok(GHttpTestServer::Pattern(9000))},
        {"a movie of version 0", TResponse::Ok(version0)},
    };
    int32_t id = 600;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A fresh id per case keeps each case's folder and record apart from the previous ones.
        ++id;
        const std::u16string name = u"Game" + Utf8ToUtf16(std::to_string(id));
        const std::string movie = "data/" + std::to_string(id) + "/" + std::to_string(id) + ".swf";
        ServeGame(id, "", c.answer);
        // Cleared so `failure:` counts only this case's events.
        m_progress.Clear();
        ASSERT_TRUE(Workflow().Start({name}, id));
        ASSERT_TRUE(WaitUntil([&] { return m_progress.Count(u"failure:") >= 1; }));
        Workflow().WaitForTasks();
        EXPECT_EQ(m_progress.Events().back(), std::u16string(u"failure:") + transfer_text::kFailed);
        EXPECT_TRUE(m_commands.Posted().empty());
        EXPECT_FALSE(GameFileExists(id, std::to_string(id) + ".swf"));
        EXPECT_TRUE(TempFiles(id).empty());
        EXPECT_FALSE(storage::IsStored(name, id));
        EXPECT_TRUE(storage::MoviePath(id).empty());

        // The mirror is mended: the same game downloads and plays.
        const std::string good = TestMovie(700);
        // Serving again under the same paths replaces the bad answer.
        ServeGame(id, good);
        ASSERT_TRUE(Workflow().Start({name}, id));
        ASSERT_TRUE(WaitForCommands(1));
        Workflow().WaitForTasks();
        EXPECT_EQ(m_commands.Posted(), (std::vector<TPostedCommand>{{8, {name}, id}}));
        EXPECT_EQ(m_root.Read(movie), good);
        EXPECT_TRUE(storage::IsStored(name, id));
        m_commands.Clear();
    }
}

TEST_F(GameDownloadTest, ARedownloadReplacesTheOldMovieInOneStepWithoutDeletingItFirst)
{
    m_root.Write("data/3/config.ini", "[main]\r\nname=Three\r\nswf=3.swf\r\n");
    m_root.Write("data/3/3.swf", "old movie");
    const std::string movie = TestMovie(5000);
    ServeGame(3, movie);
    // Everything that happens to names in the game folder.
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    // IN_NONBLOCK lets the read loop below end once the queued events are drained instead of
    // blocking.
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, (m_root.Path() + "data/3").c_str(), IN_DELETE | IN_MOVED_TO), 0);

    ASSERT_TRUE(Workflow().Start({u"Three"}, 3));
    ASSERT_TRUE(WaitForCommands(1));
    Workflow().WaitForTasks();
    EXPECT_EQ(GameFile(3, "3.swf"), movie);

    std::vector<std::string> events;
    alignas(inotify_event) char buffer[8192];
    // Each read returns whole events. The loop stops when `read` returns -1 (no more events) or 0.
    for (ssize_t got; (got = ::read(watch, buffer, sizeof buffer)) > 0;)
    {
        for (ssize_t at = 0; at < got;)
        {
            // `alignas` on the buffer makes this cast land on a correctly aligned record.
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            events.push_back(std::string((event->mask & IN_DELETE) != 0 ? "delete " : "moved to ") +
                             (event->len > 0 ? event->name : ""));
            // A record is the fixed header plus `len` bytes of name, which may include padding.
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    ::close(watch);
    // The old movie is never missing: the new one is renamed over it.
    EXPECT_EQ(std::count(events.begin(), events.end(), "delete 3.swf"), 0)
        << ::testing::PrintToString(events);
    EXPECT_EQ(std::count(events.begin(), events.end(), "moved to 3.swf"), 1)
        << ::testing::PrintToString(events);
}

TEST_F(GameDownloadTest, TheMovieBeingWrittenIsLockedAgainstTheStartUpSweep)
{
    const std::string movie = TestMovie(20 * 4096);
    ServeGame(12, "", TResponse::Trickle(movie, 4096, 20));
    ASSERT_TRUE(Workflow().Start({u"Twelve"}, 12));
    ASSERT_TRUE(WaitForProgress());
    // Another instance starting now must leave the partial movie alone.
    EXPECT_FALSE(fs::RemoveUnlockedFile(m_root.Path16() + u"data/12/12.swf.tmp"));
    // The partial file under its temporary name survives the removal attempt and is renamed once
    // complete.
    EXPECT_TRUE(GameFileExists(12, "12.swf.tmp"));
    ASSERT_TRUE(WaitForCommands(1));
    EXPECT_EQ(GameFile(12, "12.swf"), movie);
}

TEST_F(GameDownloadTest, NoGameNoDownload)
{
    struct TCase
    {
        const char* what;
        std::vector<std::u16string> arguments;
        int32_t id;
    };
    // Each case lacks a name, a nonzero id, or both.
    const TCase cases[] = {{"empty list", {}, 5}, {"id 0", {u"Name"}, 0}, {"both", {}, 0}};
    for (const TCase& c : cases)
    {
        EXPECT_FALSE(Workflow().Start(c.arguments, c.id)) << c.what;
    }
    EXPECT_EQ(Workflow().TaskCount(), 0u);
    EXPECT_TRUE(m_progress.Events().empty());
    EXPECT_FALSE(std::filesystem::exists(m_root.Path() + "data/5"));
    EXPECT_FALSE(std::filesystem::exists(m_root.Path() + "data/0"));
    // A refused start makes no task, no folder and no request.
    EXPECT_TRUE(m_server.Requests().empty());
}

TEST_F(GameDownloadTest, AMovieThatCannotBePutInPlaceIsAFailureNotAPlayCommand)
{
    // A folder stands where the movie should go.
    m_root.Write("data/77/77.swf/keep", "x");
    ServeGame(77, TestMovie());
    ASSERT_TRUE(Workflow().Start({u"Blocked"}, 77));
    ASSERT_TRUE(WaitUntil([&] { return m_progress.Count(u"failure:") >= 1; }));
    Workflow().WaitForTasks();
    EXPECT_TRUE(m_commands.Posted().empty());
    // The movie arrived but could not be renamed over the folder, so the write failure is shown
    // instead of a play command.
    EXPECT_EQ(m_progress.Events().back(), std::u16string(u"failure:") + transfer_text::kWriteFailed);
    EXPECT_TRUE(TempFiles(77).empty());
}

TEST_F(GameDownloadTest, ALibraryThatCannotBeMadeIsShownAsAFailure)
{
    // A file where the data folder should be: no game folder can be made.
    m_root.Write("data", "not a folder");
    ServeGame(4, "movie");
    ASSERT_TRUE(Workflow().Start({u"Four"}, 4));
    // Checked right after `Start` without waiting, so both events are produced before `Start`
    // returns, and no task is made.
    EXPECT_EQ(m_progress.Events(),
              (std::vector<std::u16string>{u"begin:Four",
                                           std::u16string(u"failure:") + transfer_text::kWriteFailed}));
    EXPECT_EQ(Workflow().TaskCount(), 0u);
    EXPECT_FALSE(Workflow().IsDownloadRunning());
}

TEST(GameDownloadPercentTest, Percentages)
{
    struct TCase
    {
        uint32_t total;
        uint32_t done;
        int percent;
    };
    // A total of 0 gives 0 for any done. Done above total is capped at 100. Results round down: 1
    // of 3 gives 33, and 0xFFFFFFFE of 0xFFFFFFFF gives 99 without overflowing.
    const TCase cases[] = {
        {0, 0, 0},
        {0, 500, 0},
        {10, 11, 100},
        {100u * 1024 * 1024, 50u * 1024 * 1024, 50},
        {3, 1, 33},
        {0xFFFFFFFFu, 0xFFFFFFFEu, 99},
        {0xFFFFFFFFu, 0xFFFFFFFFu, 100},
        {200, 0, 0},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(games::ProgressPercent(c.total, c.done), c.percent) << c.total << " " << c.done;
}

TEST(GameDownloadPathTest, FinalMoviePath)
{
    // Only a lowercase ".tmp" suffix is removed, so ".tmp" alone becomes empty and other paths
    // come back unchanged.
    const std::pair<std::u16string, std::u16string> cases[] = {
        {u"/d/12/12.swf.tmp", u"/d/12/12.swf"},
        {u"/d/12/12.swf.TMP", u"/d/12/12.swf.TMP"},
        {u"/d/12/12.swf", u"/d/12/12.swf"},
        {u".tmp", u""},
        {u"tmp", u"tmp"},
    };
    for (const auto& [path, final] : cases)
        EXPECT_EQ(games::FinalMoviePath(path), final) << Utf16ToUtf8(path);
}

} // namespace
} // namespace qm
