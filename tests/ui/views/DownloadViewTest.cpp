// The download view with its real workflow against a loopback server: the
// page, the bar's height, the once-per-run mirror list refresh, the bar's
// texts, and cancelling through the frame's group table.

#include "ui/views/DownloadView.h"

#include "games/GameDownload.h"
#include "games/ServerConfig.h"
#include "net/Address.h"
#include "net/HttpTransfer.h"
#include "platform/Text.h"
#include "storage/GameRecords.h"
#include "storage/Settings.h"
#include "storage/SettingsKeys.h"
#include "storage/StorageLayout.h"
#include "tests/support/EventWait.h"
#include "tests/support/GameDownloadTestSupport.h"
#include "tests/support/TempFolder.h"
#include "tests/support/ViewTestSupport.h"
#include "tests/support/WidgetTestSupport.h"
#include "ui/CommandCallback.h"
#include "ui/bars/DownloadBar.h"
#include "ui/frame/SplitBar.h"
#include "ui/groups/GroupTable.h"
#include "ui/groups/Groups.h"
#include "ui/views/ViewTable.h"

#include <filesystem>
#include <functional>

namespace qm
{
namespace
{

using test::GHttpTestServer;
using test::GTestServerAddresses;
using test::TPostedCommand;
using test::TResponse;

using test::RunUntil;

// Each test gets a temp root folder, a loopback server that already serves the server list, a
// recording command callback and page-host factory, and a shown 600x400 pane. The server and the
// addresses are declared before the view and the table, which are given pointers to them.
class DownloadViewTest : public test::GWidgetTest
{
protected:
    void SetUp() override
    {
        // Settings and game files go under the temp folder. TearDown sets the root back with
        // nullopt.
        storage::SetRootFolderForTest(m_root.Path16());
        // The mirror list refresh runs once per run, so it is reset here and each test sees its
        // own first refresh.
        games::ResetServerRefreshForTest();
        // The list body ends in CRLF; StoredServerConfig later expects it stored as "x,y|z",
        // without the line ending.
        m_server.Serve(GTestServerAddresses::kServerListPath, TResponse::Ok("x,y|z\r\n"));
        m_pane.resize(600, 400);
        m_pane.show();
    }
    void TearDown() override
    {
        // The table and the view are released here, before storage stops pointing at the temp
        // folder.
        m_table.reset();
        m_view.reset();
        storage::SetRootFolderForTest(std::nullopt);
    }

    // Text and picture always succeed, so only the movie response decides how the download ends.
    void ServeGame(int32_t id, TResponse movie)
    {
        m_server.Serve(GTestServerAddresses::TextPath(id), TResponse::Ok("text"));
        m_server.Serve(GTestServerAddresses::PicturePath(id), TResponse::Ok("GIF89a"));
        m_server.Serve(GTestServerAddresses::MoviePath(id), std::move(movie));
    }

    /// A view on its own, created in the pane.
    GDownloadView& MakeView()
    {
        // Create must return a window. SetWindow attaches it, as the table's CreateViews would.
        m_view = std::make_unique<GDownloadView>(&m_commands, m_hosts, &m_addresses);
        QWidget* window = m_view->Create(&m_pane);
        EXPECT_NE(window, nullptr);
        m_view->SetWindow(window);
        return *m_view;
    }

    /// The frame's groups with this download view among plain stand-ins.
    GGroupTable& MakeTable()
    {
        // The view table gets only a download view, and TableView finds it by view::kDownload.
        std::vector<std::unique_ptr<GViewBase>> views;
        views.push_back(std::make_unique<GDownloadView>(&m_commands, m_hosts, &m_addresses));
        m_table = std::make_unique<GGroupTable>(MakeStandardGroups(),
                                                std::make_unique<GViewTable>(std::move(views)));
        // The left, main and side parents are passed in pane order.
        EXPECT_TRUE(m_table->CreateViews(&m_left, &m_pane, &m_side));
        return *m_table;
    }

    GDownloadView& TableView() const
    {
        return dynamic_cast<GDownloadView&>(*m_table->Views().Find(view::kDownload));
    }

    std::u16string StoredServerConfig() const
    {
        return settings::ReadSetting(settings::SettingsFile(), settings::kMainSection,
                                     settings::kServerConfig, u"<none>");
    }

    // Counts requests by exact path. The tests use it to prove that the list refresh or a movie
    // fetch was not repeated.
    size_t RequestsFor(const std::string& path) const
    {
        size_t n = 0;
        for (const auto& r : m_server.Requests())
            n += r.path == path ? 1 : 0;
        return n;
    }

    // Looks in data/<id> for any .tmp file. std::filesystem::directory_iterator throws if that
    // folder does not exist.
    bool TempFileLeft(int32_t id) const
    {
        const std::filesystem::path folder = m_root.Path() + "data/" + std::to_string(id);
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            if (entry.path().extension() == ".tmp")
                return true;
        return false;
    }

    test::GTempFolder m_root;
    GHttpTestServer m_server;
    GTestServerAddresses m_addresses{m_server};
    test::GRecordingCommandCallback m_commands;
    test::GRecordingPageHostFactory m_hosts;
    QWidget m_left;
    QWidget m_pane;
    QWidget m_side;
    std::unique_ptr<GDownloadView> m_view;
    std::unique_ptr<GGroupTable> m_table;
};

TEST_F(DownloadViewTest, FirstRequestShowsThePageAndRefreshesTheListOnceThenTheBarGetsItsHeight)
{
    GDownloadView& view = MakeView();
    EXPECT_EQ(view.GetId(), view::kDownload);
    EXPECT_EQ(view.GetPane(), pane::kMain);
    EXPECT_TRUE(view.AlwaysReload());
    // The window stays hidden until Show is called.
    EXPECT_TRUE(view.Window()->isHidden());

    // The current-game tab before any game: page, no bar, no download.
    view.Show(true, {}, 0);
    // With no arguments and id 0, only the download page is loaded. The splitter at 0 and a bar
    // height of 0 mean no bar is shown, and no task starts.
    EXPECT_EQ(m_hosts.TakeAddresses(),
              (std::vector<std::u16string>{net::LocalPageAddress(net::page::kDownload, {})}));
    EXPECT_EQ(view.Splitter().Position(), 0);
    EXPECT_EQ(view.DownloadBar().Window()->height(), 0);
    // Waits for the background refresh to finish before the stored value is read.
    view.ServerConfig().Wait();
    EXPECT_EQ(StoredServerConfig(), u"x,y|z");
    EXPECT_EQ(view.Workflow().TaskCount(), 0u);

    // A 12288-byte movie (3 * 4096).
    const std::string movie = test::TestMovie(3 * 4096);
    ServeGame(1234, TResponse::Ok(movie));
    view.Show(true, {u"Abc"}, 1234);
    // The splitter moves to kBarHeight as soon as a game is asked for, before its download ends.
    EXPECT_EQ(view.Splitter().Position(), GDownloadView::kBarHeight);
    // A small download may already be done here, so either state is accepted.
    EXPECT_TRUE(view.IsDownloadRunning() || !m_commands.Posted().empty());
    ASSERT_TRUE(RunUntil([&] { return !m_commands.Posted().empty(); }));
    // A finished download posts command 8 with the link's arguments and the game id. 8 is the play
    // group's id in the standard table.
    EXPECT_EQ(m_commands.Posted(), (std::vector<TPostedCommand>{{8, {u"Abc"}, 1234}}));
    EXPECT_EQ(m_root.Read("data/1234/1234.swf"), movie);
    // Once the download is done, the status text goes back to its 0% form.
    ASSERT_TRUE(RunUntil([&] { return view.DownloadBar().StatusText() == u"已完成0%"; }));
    EXPECT_EQ(view.DownloadBar().MessageText(), GDownloadBar::DownloadingText(u"Abc"));
    EXPECT_EQ(view.DownloadBar().Window()->height(), GDownloadView::kBarHeight);

    // Neither the page nor the list again.
    view.ServerConfig().Wait();
    EXPECT_TRUE(m_hosts.TakeAddresses().empty());
    // After two Show calls the list was fetched only once, which shows the refresh runs once per
    // run.
    EXPECT_EQ(RequestsFor(GTestServerAddresses::kServerListPath), 1u);
}

TEST_F(DownloadViewTest, AFailedMovieIsShownInRedAndSendsNothing)
{
    GDownloadView& view = MakeView();
    ServeGame(66, TResponse::NotFound());
    view.Show(true, {u"Gone"}, 66);
    // A 404 for the movie turns the bar red with the failure text.
    ASSERT_TRUE(RunUntil([&] { return view.DownloadBar().InFailureMode(); }));
    EXPECT_EQ(view.DownloadBar().MessageText(), transfer_text::kFailed);
    // Waits for the failed transfer's tasks before checking the command log and leftover temp
    // files.
    view.Workflow().WaitForTasks();
    ASSERT_TRUE(RunUntil([&] { return view.DownloadBar().StatusText() == u"已完成0%"; }));
    EXPECT_TRUE(m_commands.Posted().empty());
    EXPECT_FALSE(TempFileLeft(66));
}

TEST_F(DownloadViewTest, TheFramesStopDownloadReachesTheViewThroughTheGroupTable)
{
    GGroupTable& table = MakeTable();
    // Sends 60 * 4096 bytes in 4096-byte pieces with pauses, slow enough to be stopped partway.
    ServeGame(5, TResponse::Trickle(GHttpTestServer::Pattern(60 * 4096), 4096, 50));
    EXPECT_FALSE(table.IsDownloadRunning());
    // Group 3 is the download group in the standard table.
    table.ShowGroup(3, {u"Slow"}, 5);
    GDownloadView& view = TableView();
    // A progress text means the transfer has begun and reported at least once.
    ASSERT_TRUE(RunUntil([&] { return view.DownloadBar().StatusText().rfind(u"已完成", 0) == 0; }));
    EXPECT_TRUE(table.IsDownloadRunning());

    // The stop goes through the table to the view, and IsDownloadRunning drops at once.
    table.StopDownload();
    EXPECT_FALSE(table.IsDownloadRunning());
    view.Workflow().WaitForTasks();
    // Delivers events queued before the stop. The status and position read next are the baseline
    // for what follows.
    QCoreApplication::processEvents();
    const std::u16string status = view.DownloadBar().StatusText();
    const int position = view.DownloadBar().ProgressPosition();
    // After the bar's timer stops, an unchanged position shows that no progress arrived after the
    // stop.
    ASSERT_TRUE(RunUntil([&] { return !view.DownloadBar().TimerActive(); }));
    // Nothing more arrived: no failure, no play command, no partial file.
    EXPECT_FALSE(view.DownloadBar().InFailureMode());
    EXPECT_EQ(view.DownloadBar().ProgressPosition(), position);
    EXPECT_TRUE(status.rfind(u"已完成", 0) == 0);
    EXPECT_TRUE(m_commands.Posted().empty());
    EXPECT_FALSE(TempFileLeft(5));
}

TEST_F(DownloadViewTest, ASecondGameWhileTheFirstDownloadsOnlyTheLatestReports)
{
    GDownloadView& view = MakeView();
    // Game 1 trickles slowly, while game 2 is a 100-byte movie that finishes quickly.
    ServeGame(1, TResponse::Trickle(GHttpTestServer::Pattern(60 * 4096), 4096, 50));
    ServeGame(2, TResponse::Ok(test::TestMovie(100)));
    view.Show(true, {u"One"}, 1);
    ASSERT_TRUE(RunUntil([&] { return view.DownloadBar().StatusText().rfind(u"已完成", 0) == 0; }));
    // Asks for the second game while the first is still arriving.
    view.Show(true, {u"Two"}, 2);
    ASSERT_TRUE(RunUntil([&] { return !m_commands.Posted().empty(); }));
    view.Workflow().WaitForTasks();
    ASSERT_TRUE(RunUntil([&] { return !view.DownloadBar().TimerActive(); }));
    // Only game 2 posts a play command; the first transfer never reports completion.
    EXPECT_EQ(m_commands.Posted(), (std::vector<TPostedCommand>{{8, {u"Two"}, 2}}));
    EXPECT_EQ(view.DownloadBar().MessageText(), GDownloadBar::DownloadingText(u"Two"));
    EXPECT_EQ(view.DownloadBar().StatusText(), u"已完成0%");
    EXPECT_FALSE(view.DownloadBar().InFailureMode());
    // The first game's partial download leaves no temp file.
    EXPECT_FALSE(TempFileLeft(1));
}

TEST_F(DownloadViewTest, AGameThatFailedIsFetchedAgainOnTheNextRequestWhateverWentBefore)
{
    GGroupTable& table = MakeTable();
    GDownloadView& view = TableView();
    std::string badVersion = test::TestMovie(300);
    // Byte 3 of the movie is its version, so this case serves a version-0 movie.
    badVersion[3] = 0;
    const struct
    {
        const char* what;
        TResponse failing;
    } cases[] = {
        {"404", TResponse::NotFound()},
        {"an HTML page", TResponse::Ok("<html><body>moved</body></html>")},
        {"a movie of version 0", TResponse::Ok(badVersion)},
    };
    // Incremented before use, so the cases use ids 41, 42 and 43.
    int32_t id = 40;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        ++id;
        // Spaces and quotes around the name, e.g. ` Name "41" `, check that the name is kept
        // exactly as given in the link.
        const std::u16string name = u" Name \"" + Utf8ToUtf16(std::to_string(id)) + u"\" ";
        const std::string moviePath = GTestServerAddresses::MoviePath(id);
        ServeGame(id, c.failing);
        table.ShowGroup(3, {name}, id);
        ASSERT_TRUE(RunUntil([&] { return view.DownloadBar().InFailureMode(); }));
        view.Workflow().WaitForTasks();
        ASSERT_TRUE(RunUntil([&] { return view.DownloadBar().StatusText() == u"已完成0%"; }));
        // The failed case fetched the movie once.
        EXPECT_EQ(RequestsFor(moviePath), 1u);

        // The mirror is mended; the same link again, with nothing in between.
        const std::string movie = test::TestMovie(4000);
        ServeGame(id, TResponse::Ok(movie));
        // Remembers the command count, so the wait below ends only on the command posted for the
        // retry.
        const size_t sent = m_commands.Posted().size();
        table.ShowGroup(3, {name}, id);
        ASSERT_TRUE(RunUntil([&] { return m_commands.Posted().size() > sent; }));
        // A second request for the same path shows that the earlier failure does not stop a new
        // fetch.
        EXPECT_EQ(RequestsFor(moviePath), 2u);
        EXPECT_EQ(m_commands.Posted().back(), (TPostedCommand{8, {name}, id}));
        EXPECT_EQ(m_root.Read("data/" + std::to_string(id) + "/" + std::to_string(id) + ".swf"), movie);
        // The bar leaves its red text for the new download and ends at 0%.
        EXPECT_TRUE(RunUntil(
            [&] {
                return !view.DownloadBar().InFailureMode() && view.DownloadBar().StatusText() == u"已完成0%";
            }));
        // The game is now in the library under the name of its link.
        EXPECT_TRUE(storage::IsStored(name, id));
        // Lets this case's tasks finish before the next case starts.
        view.Workflow().WaitForTasks();
    }
}

TEST_F(DownloadViewTest, TheSameGameAskedForWhileItArrivesKeepsItsTransfer)
{
    GGroupTable& table = MakeTable();
    const std::string movie = test::TestMovie(30 * 4096);
    ServeGame(9, TResponse::Trickle(movie, 4096, 20));
    table.ShowGroup(3, {u"Nine"}, 9);
    GDownloadView& view = TableView();
    ASSERT_TRUE(RunUntil([&] { return view.DownloadBar().StatusText().rfind(u"已完成", 0) == 0; }));
    ASSERT_TRUE(table.IsDownloadRunning());
    // The same group, arguments and id again while the movie is still arriving.
    table.ShowGroup(3, {u"Nine"}, 9);
    ASSERT_TRUE(RunUntil([&] { return !m_commands.Posted().empty(); }));
    view.Workflow().WaitForTasks();
    // One movie request in total: the running transfer is kept rather than restarted.
    EXPECT_EQ(RequestsFor(GTestServerAddresses::MoviePath(9)), 1u);
    EXPECT_EQ(m_commands.Posted(), (std::vector<TPostedCommand>{{8, {u"Nine"}, 9}}));
    EXPECT_EQ(m_root.Read("data/9/9.swf"), movie);
}

TEST_F(DownloadViewTest, ViewWithoutItsPageHostIsNotCreated)
{
    // The factory now fails to make a page host. Create returns nullptr both with a pane and with
    // a null parent.
    m_hosts.failCreate = true;
    GDownloadView view(&m_commands, m_hosts, &m_addresses);
    EXPECT_EQ(view.Create(&m_pane), nullptr);
    EXPECT_EQ(view.Create(nullptr), nullptr);
}

} // namespace
} // namespace qm
