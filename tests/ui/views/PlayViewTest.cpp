// The play view (start of play in the game's record, one game host per game,
// replay, pause, full screen, focus) and the explanation view (description
// or none, the panel's positions), with game and page hosts that record
// what they are asked.

#include "ui/views/PlayView.h"

#include "net/Address.h"
#include "net/AddressEncoding.h"
#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "platform/IniFile.h"
#include "platform/Number.h"
#include "platform/Text.h"
#include "storage/GameRecords.h"
#include "storage/LocalPagesFlag.h"
#include "storage/StorageLayout.h"
#include "tests/support/EventWait.h"
#include "tests/support/TempFolder.h"
#include "tests/support/ViewTestSupport.h"
#include "tests/support/WidgetTestSupport.h"
#include "ui/bars/PlayBar.h"
#include "ui/controls/BitmapButton.h"
#include "ui/views/ExplainView.h"
#include "ui/views/GameHost.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QWidget>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <sys/file.h>
#include <unistd.h>

namespace
{

using namespace qm;
using qm::test::GRecordingCommandCallback;
using qm::test::TNavigation;

constexpr int64_t kNow = 1'800'000'000;
constexpr int64_t kDay = 86400;

/// Game hosts that record their calls in one shared log.
class GRecordingGameFactory : public qm::test::GRecordingPageHostFactory
{
public:
    class GGame : public GGameHost
    {
    public:
        GGame(GRecordingGameFactory& factory, int number) : m_factory(factory), m_number(number) {}
        ~GGame() override
        {
            m_factory.Log("destroy", m_number);
            delete m_window.data();
        }
        QWidget* Create(QWidget* parent) override
        {
            if (parent == nullptr || m_factory.failGameCreate)
                return nullptr;
            m_window = new QWidget(parent);
            m_window->setFocusPolicy(Qt::StrongFocus);
            return m_window;
        }
        bool PlayMovie(const std::u16string& movie, bool reloadFirst) override
        {
            m_factory.Log("play " + Utf16ToUtf8(movie) + (reloadFirst ? " reload" : ""), m_number);
            return m_factory.refused.count(movie) == 0;
        }
        void PausePlayback(bool pause) override { m_factory.Log(pause ? "pause" : "resume", m_number); }
        void SetFitToWindow(bool fit) override { m_factory.Log(fit ? "fit" : "show all", m_number); }
        void PreparePage() override { m_factory.Log("page", m_number); }
        void Prepare() override { m_factory.Log("prepare", m_number); }
        void Focus() override { m_factory.Log("focus", m_number); }
        QWidget* Window() const override { return m_window.data(); }

    private:
        GRecordingGameFactory& m_factory;
        int m_number;
        QPointer<QWidget> m_window;
    };

    std::unique_ptr<GGameHost> MakeGameHost(GCommandCallback*) override
    {
        return std::make_unique<GGame>(*this, games++);
    }

    void Log(const std::string& what, int number) { log.push_back(std::to_string(number) + " " + what); }

    std::vector<std::string> TakeLog() { return std::exchange(log, {}); }

    int games = 0;
    bool failGameCreate = false;
    std::set<std::u16string> refused; ///< movies the hosts refuse
    std::vector<std::string> log;
};

class PlayViewTest : public qm::test::GWidgetTest
{
protected:
    void SetUp() override
    {
        storage::SetRootFolderForTest(m_root.Path16());
        GClock::SetNowForTest(kNow);
        storage::TakeLocalPagesStale();
        m_pane.resize(640, 480);
    }
    void TearDown() override
    {
        GClock::SetNowForTest(std::nullopt);
        storage::TakeLocalPagesStale();
        storage::SetRootFolderForTest(std::nullopt);
    }

    /// A game in the library with its movie, optionally with a stored time.
    std::u16string AddGame(int32_t id, std::optional<int64_t> time)
    {
        const std::u16string folder = m_root.Path16() + u"data/" + ToDecimal(id) + u"/";
        std::filesystem::create_directories(Utf16ToUtf8(folder));
        std::ofstream(Utf16ToUtf8(folder) + "game.swf") << "FWS";
        const std::u16string record = folder + u"config.ini";
        ini::WriteString(record, u"main", u"name", u"game");
        ini::WriteString(record, u"main", u"swf", u"game.swf");
        if (time)
            ini::WriteString(record, u"main", u"time", ToDecimal(*time));
        return folder + u"game.swf";
    }

    std::u16string StoredTime(int32_t id)
    {
        return ini::ReadString(storage::GameFolder(id) + u"config.ini", u"main", u"time", u"");
    }

    /// Makes, creates and shows the play view (window size 640 x 480).
    std::unique_ptr<GPlayView> MakeView()
    {
        auto view = std::make_unique<GPlayView>(&m_commands, m_hosts);
        QWidget* window = view->Create(&m_pane);
        view->SetWindow(window);
        if (window != nullptr)
            window->resize(640, 480);
        return view;
    }

    qm::test::GTempFolder m_root;
    GRecordingCommandCallback m_commands;
    GRecordingGameFactory m_hosts;
    QWidget m_pane;
};

TEST_F(PlayViewTest, StartOfPlayWritesTheTimeAndMarksStalePagesAfterAWeek)
{
    const struct
    {
        const char* what;
        std::optional<int64_t> time;
        bool stale;
    } cases[] = {
        {"never played", std::nullopt, true},
        {"played 8 days ago", kNow - 8 * kDay, true},
        {"played 7 days ago (quotient 7)", kNow - 7 * kDay - kDay + 1, false},
        {"played exactly 7 days ago", kNow - 7 * kDay, false},
        {"played today", kNow - 60, false},
    };
    int32_t id = 100;
    for (const auto& c : cases)
    {
        ++id;
        const std::u16string movie = AddGame(id, c.time);
        auto view = MakeView();
        storage::TakeLocalPagesStale();
        const size_t stops = m_commands.CallCount("stop download");
        view->Show(true, {u"game"}, id);
        EXPECT_EQ(m_commands.CallCount("stop download"), stops + 1) << c.what;
        EXPECT_EQ(storage::LocalPagesStale(), c.stale) << c.what;
        EXPECT_EQ(StoredTime(id), ToDecimal(kNow)) << c.what;
        EXPECT_EQ(view->MoviePath(), movie) << c.what;
    }
}

TEST_F(PlayViewTest, MissingRecordIsWrittenAndTheGameNumberZeroDoesNothing)
{
    auto view = MakeView();
    EXPECT_EQ(m_hosts.TakeLog(), std::vector<std::string>{"0 show all"});
    view->Show(true, {}, 0);
    EXPECT_EQ(m_commands.CallCount("stop download"), 0u);
    EXPECT_TRUE(m_hosts.TakeLog().empty());

    view->Show(true, {u"gone"}, 555);
    EXPECT_EQ(m_commands.CallCount("stop download"), 1u);
    EXPECT_TRUE(storage::LocalPagesStale());
    EXPECT_EQ(StoredTime(555), ToDecimal(kNow));
    EXPECT_TRUE(view->MoviePath().empty());
}

TEST_F(PlayViewTest, EveryLaterGameGetsAFreshHostAndReplayPlaysTheLastOne)
{
    const std::u16string first = AddGame(7, kNow);
    const std::u16string second = AddGame(2, kNow);
    auto view = MakeView();
    ASSERT_NE(view->GameHost(), nullptr);
    GGameHost* original = view->GameHost();
    m_hosts.TakeLog();

    view->Show(true, {u"a"}, 7);
    EXPECT_EQ(view->GameHost(), original);
    EXPECT_EQ(m_hosts.TakeLog(), std::vector<std::string>{"0 play " + Utf16ToUtf8(first)});

    // Game 2 is loaded with the player reloaded first, in a new host.
    view->Show(true, {u"b"}, 2);
    EXPECT_NE(view->GameHost(), original);
    EXPECT_EQ(view->GameHost()->Window()->parentWidget(), view->Window());
    EXPECT_EQ(m_hosts.TakeLog(), (std::vector<std::string>{"1 show all", "0 destroy",
                                                           "1 play " + Utf16ToUtf8(second) + " reload"}));
    EXPECT_TRUE(view->ReloadFirst());

    view->PlayBar().SetReplayQuestion([](QWidget*) { return true; });
    view->PlayBar().OnCommand(GPlayBar::kReplayId);
    EXPECT_EQ(m_hosts.TakeLog(),
              (std::vector<std::string>{"1 play " + Utf16ToUtf8(second) + " reload", "1 focus"}));

    view->PlayBar().OnCommand(GPlayBar::kPauseId);
    view->PlayBar().OnCommand(GPlayBar::kPauseId);
    EXPECT_EQ(m_hosts.TakeLog(), (std::vector<std::string>{"1 pause", "1 resume"}));
}

TEST_F(PlayViewTest, AHiddenViewPausesItsGameAndReadiesASpareHostForTheNext)
{
    AddGame(7, kNow);
    const std::u16string second = AddGame(8, kNow);
    m_pane.show();
    auto view = MakeView();
    // Before any game, hiding the view changes nothing.
    view->Show(true, {}, 0);
    view->Show(false, {}, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(view->SpareHost(), nullptr);
    EXPECT_EQ(m_hosts.TakeLog(), std::vector<std::string>{"0 show all"});

    view->Show(true, {u"a"}, 7);
    m_hosts.TakeLog();
    // Leaving the view pauses the game and readies a hidden spare host.
    view->Show(false, {}, 0);
    ASSERT_NE(view->SpareHost(), nullptr);
    EXPECT_FALSE(view->SpareHost()->Window()->isVisible());
    EXPECT_EQ(m_hosts.TakeLog(), (std::vector<std::string>{"0 pause", "1 show all", "1 prepare"}));

    // Back without a new game: the game goes on, the spare goes.
    view->Show(true, {}, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(view->SpareHost(), nullptr);
    EXPECT_EQ(m_hosts.TakeLog(), (std::vector<std::string>{"0 resume", "1 destroy"}));

    // Left again, in full screen, and the next game chosen: it plays in the
    // spare, stretched and shown; the paused game is not resumed first.
    view->Show(false, {}, 0);
    GGameHost* spare = view->SpareHost();
    ASSERT_NE(spare, nullptr);
    view->SetFullScreen(true);
    m_hosts.TakeLog();
    view->Show(true, {u"b"}, 8);
    QCoreApplication::processEvents();
    EXPECT_EQ(view->GameHost(), spare);
    EXPECT_EQ(view->SpareHost(), nullptr);
    EXPECT_TRUE(spare->Window()->isVisible());
    EXPECT_EQ(m_hosts.TakeLog(),
              (std::vector<std::string>{"2 fit", "0 destroy", "2 play " + Utf16ToUtf8(second)}));

    // A window that is hidden as a whole (closed, minimised) pauses the game
    // but readies no spare.
    m_pane.hide();
    QCoreApplication::processEvents();
    EXPECT_EQ(view->SpareHost(), nullptr);
    EXPECT_EQ(m_hosts.TakeLog(), std::vector<std::string>{"2 pause"});
}

TEST_F(PlayViewTest, AGameThatPlaysAWhileHasTheNextHostsPageLoadedButNoSecondPlayer)
{
    AddGame(7, kNow);
    const std::u16string second = AddGame(8, kNow);
    m_pane.show();
    auto view = MakeView();
    view->Show(true, {u"a"}, 7);
    m_hosts.TakeLog();
    // A moment into the game, the next host loads its page, hidden; its
    // player is not started.
    ASSERT_TRUE(qm::test::RunUntil([&] { return view->SpareHost() != nullptr; }, 5000));
    EXPECT_FALSE(view->SpareHost()->Window()->isVisible());
    EXPECT_EQ(m_hosts.TakeLog(), (std::vector<std::string>{"1 show all", "1 page"}));

    // Leaving the view starts the same spare's player; coming back without
    // a new game lets that spare go, and a fresh one loads its page again.
    view->Show(false, {}, 0);
    EXPECT_EQ(m_hosts.TakeLog(), (std::vector<std::string>{"0 pause", "1 prepare"}));
    view->Show(true, {}, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(view->SpareHost(), nullptr);
    EXPECT_EQ(m_hosts.TakeLog(), (std::vector<std::string>{"0 resume", "1 destroy"}));
    ASSERT_TRUE(qm::test::RunUntil([&] { return view->SpareHost() != nullptr; }, 5000));
    EXPECT_EQ(m_hosts.TakeLog(), (std::vector<std::string>{"2 show all", "2 page"}));

    // The next game chosen while the view shows plays in that spare.
    GGameHost* spare = view->SpareHost();
    view->Show(true, {u"b"}, 8);
    EXPECT_EQ(view->GameHost(), spare);
    EXPECT_TRUE(spare->Window()->isVisible());
    EXPECT_EQ(m_hosts.TakeLog(),
              (std::vector<std::string>{"2 show all", "0 destroy", "2 play " + Utf16ToUtf8(second)}));

    // A window hidden as a whole loads no page for the game after.
    m_pane.hide();
    QCoreApplication::processEvents();
    m_hosts.TakeLog();
    QElapsedTimer waited;
    waited.start();
    qm::test::RunUntil([&] { return waited.elapsed() > 1500; }, 3000);
    EXPECT_EQ(view->SpareHost(), nullptr);
    EXPECT_TRUE(m_hosts.TakeLog().empty());
}

TEST_F(PlayViewTest, AMovieTheHostRefusesIsSaidSoInTheGamesPlace)
{
    const std::u16string good = AddGame(7, kNow);
    const std::u16string broken = AddGame(8, kNow);
    m_hosts.refused.insert(broken);
    auto view = MakeView();
    view->Show(true, {u"game"}, 8);
    auto* message = view->Window()->findChild<QLabel*>(QStringLiteral("movieRefused"));
    ASSERT_NE(message, nullptr);
    EXPECT_FALSE(message->isHidden());
    EXPECT_EQ(message->textFormat(), Qt::PlainText);
    EXPECT_EQ(message->text().toStdU16String(), u"无法播放这个游戏：它的影片文件不存在或已损坏。");
    EXPECT_TRUE(view->GameHost()->Window()->isHidden());
    // The message takes the game's place above the bar.
    EXPECT_EQ(message->geometry(), QRect(0, 0, 640, 480 - 30));

    // Replay tries again and says so again.
    view->PlayBar().SetReplayQuestion([](QWidget*) { return true; });
    view->PlayBar().OnCommand(GPlayBar::kReplayId);
    EXPECT_FALSE(message->isHidden());

    // The next game plays where the message was.
    view->Show(true, {u"game"}, 7);
    EXPECT_TRUE(message->isHidden());
    EXPECT_FALSE(view->GameHost()->Window()->isHidden());
    EXPECT_EQ(view->GameHost()->Window()->geometry(), QRect(0, 0, 640, 480 - 30));
    EXPECT_EQ(view->MoviePath(), good);

    // A game whose movie file is gone gets the message too (the host
    // refuses the empty path the record gives).
    m_hosts.refused.insert(u"");
    view->Show(true, {u"gone"}, 9);
    EXPECT_FALSE(message->isHidden());
}

TEST_F(PlayViewTest, AHostThatCannotBeMadeKeepsThePreviousOne)
{
    AddGame(7, kNow);
    const std::u16string second = AddGame(8, kNow);
    auto view = MakeView();
    view->Show(true, {u"a"}, 7);
    GGameHost* host = view->GameHost();
    m_hosts.failGameCreate = true;
    m_hosts.TakeLog();
    view->Show(true, {u"b"}, 8);
    EXPECT_EQ(view->GameHost(), host);
    EXPECT_EQ(m_hosts.TakeLog(), (std::vector<std::string>{"1 destroy", "0 play " + Utf16ToUtf8(second)}));
}

TEST_F(PlayViewTest, WithoutPlayerTheViewStaysWithItsBarAndPlaysNothing)
{
    m_hosts.failGameCreate = true;
    AddGame(7, std::nullopt);
    auto view = MakeView();
    ASSERT_NE(view->Window(), nullptr);
    EXPECT_EQ(view->GameHost(), nullptr);
    ASSERT_NE(view->PlayBar().Window(), nullptr);
    view->Show(true, {u"a"}, 7);
    EXPECT_EQ(StoredTime(7), ToDecimal(kNow)); // the start is still recorded
    view->PlayBar().SetReplayQuestion([](QWidget*) { return true; });
    view->PlayBar().OnCommand(GPlayBar::kReplayId);
    view->SetFullScreen(true);
    EXPECT_TRUE(view->FocusGame());
}

TEST_F(PlayViewTest, LayoutFullScreenAndFocus)
{
    AddGame(7, kNow);
    auto view = MakeView();
    EXPECT_FALSE(view->FocusGame()); // hidden
    view->Show(true, {u"a"}, 7);
    // Game on top, the 30-pixel bar below.
    EXPECT_EQ(view->GameHost()->Window()->geometry(), QRect(0, 0, 640, 450));
    EXPECT_EQ(view->PlayBar().Window()->geometry(), QRect(0, 450, 640, 30));
    m_hosts.TakeLog();
    EXPECT_TRUE(view->FocusGame());
    EXPECT_EQ(m_hosts.TakeLog(), std::vector<std::string>{"0 focus"});

    view->SetFullScreen(true);
    EXPECT_TRUE(view->IsFullScreen());
    EXPECT_EQ(view->PlayBar().Button(GPlayBar::kFullScreenId)->State(), 1);
    view->SetFullScreen(false);
    EXPECT_EQ(view->PlayBar().Button(GPlayBar::kFullScreenId)->State(), 0);
    EXPECT_EQ(m_hosts.TakeLog(), (std::vector<std::string>{"0 fit", "0 show all"}));

    // A game loaded while full screen comes stretched in its new host.
    AddGame(8, kNow);
    view->SetFullScreen(true);
    m_hosts.TakeLog();
    view->Show(true, {u"b"}, 8);
    EXPECT_EQ(m_hosts.TakeLog()[0], "1 fit");
}

class ExplainViewTest : public PlayViewTest
{
protected:
    std::unique_ptr<GExplainView> MakeExplain(int height)
    {
        auto view = std::make_unique<GExplainView>(&m_commands, m_hosts);
        QWidget* window = view->Create(&m_pane);
        view->SetWindow(window);
        if (window != nullptr)
            window->resize(250, height);
        return view;
    }

    std::vector<std::u16string> TakeAddresses() { return m_hosts.TakeAddresses(); }

    /// Runs the event loop until a page host was sent somewhere (or a
    /// generous limit passed) and takes the addresses.
    std::vector<std::u16string> AwaitAddresses()
    {
        QElapsedTimer waited;
        waited.start();
        while (m_hosts.navigations.empty() && waited.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
        return TakeAddresses();
    }

    /// Runs the event loop for a while, for what must not happen meanwhile.
    void RunEvents(int ms)
    {
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    }

    /// A game with a record naming its description "<id>.html", which is
    /// not there yet; returns the description's path.
    std::u16string AddGameWithoutText(int32_t id)
    {
        AddGame(id, kNow);
        const std::u16string folder = storage::GameFolder(id);
        ini::WriteString(folder + u"config.ini", u"main", u"txt", ToDecimal(id) + u".html");
        return folder + ToDecimal(id) + u".html";
    }

    /// Writes bytes the way a download does: a fresh file under the
    /// writer's exclusive lock. The descriptor stays open.
    static int StartWriting(const std::u16string& path, const std::string& bytes)
    {
        const int handle = fs::CreateLockedFile(path);
        EXPECT_GE(handle, 0);
        EXPECT_EQ(::write(handle, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        return handle;
    }
};

TEST_F(ExplainViewTest, DescriptionOrTheNoExplanationPage)
{
    AddGame(7, kNow);
    const std::u16string folder = storage::GameFolder(7);
    ini::WriteString(folder + u"config.ini", u"main", u"txt", u"7.html");
    auto view = MakeExplain(600);
    ASSERT_NE(view->Window(), nullptr);
    const std::u16string explain = net::LocalPageAddress(net::page::kExplain, {});
    const std::u16string none = net::LocalPageAddress(net::page::kNoExplain, {u"game"});

    // No description file yet, then an empty one: the page saying there is none.
    view->Show(true, {u"game"}, 7);
    EXPECT_EQ(TakeAddresses(), (std::vector<std::u16string>{none, explain}));
    std::ofstream(Utf16ToUtf8(folder) + "7.html").flush();
    view->Show(true, {u"game"}, 8);
    view->Show(true, {u"game"}, 7);
    TakeAddresses();
    std::ofstream(Utf16ToUtf8(folder) + "7.html") << "<p>how to play</p>";
    view->Show(true, {u"other"}, 7);
    EXPECT_EQ(TakeAddresses(), (std::vector<std::u16string>{u"file://" + folder + u"7.html", explain}));

    // A game without a record: no name.
    view->Show(true, {u"x"}, 404);
    EXPECT_EQ(TakeAddresses(),
              (std::vector<std::u16string>{net::LocalPageAddress(net::page::kNoExplain, {u""}), explain}));
}

TEST_F(ExplainViewTest, ADescriptionArrivingAfterThePlayStartReplacesTheNoExplanationPage)
{
    // The movie can arrive, and the game start, before its description:
    // the panel says there is none, then shows the text once it is whole.
    const std::u16string text = AddGameWithoutText(7);
    auto view = MakeExplain(600);
    const std::u16string explain = net::LocalPageAddress(net::page::kExplain, {});
    view->Show(true, {u"game"}, 7);
    EXPECT_EQ(TakeAddresses(), (std::vector<std::u16string>{
                                   net::LocalPageAddress(net::page::kNoExplain, {u"game"}), explain}));

    // Half written: not shown yet, it would stay cut off.
    const int handle = StartWriting(text, "<p>how to ");
    RunEvents(400);
    EXPECT_TRUE(TakeAddresses().empty());
    ASSERT_EQ(::write(handle, "play</p>", 8), 8);
    // A finished download keeps a shared lock until its owner has taken it.
    ASSERT_EQ(::flock(handle, LOCK_SH), 0);
    EXPECT_EQ(AwaitAddresses(), std::vector<std::u16string>{net::FileAddress(text)});
    ::close(handle);

    // Shown once: a later change of the file leaves the page alone.
    ::close(StartWriting(text, "<p>again</p>"));
    RunEvents(300);
    EXPECT_TRUE(TakeAddresses().empty());
}

TEST_F(ExplainViewTest, OnlyTheDescriptionOfTheGameShownIsAwaited)
{
    const std::u16string failed = AddGameWithoutText(7);
    const std::u16string left = AddGameWithoutText(8);
    const std::u16string later = AddGameWithoutText(9);
    const std::u16string explain = net::LocalPageAddress(net::page::kExplain, {});
    const std::u16string none = net::LocalPageAddress(net::page::kNoExplain, {u"game"});
    auto view = MakeExplain(600);

    // A failed transfer deletes what it wrote; an empty text is no text.
    view->Show(true, {u"game"}, 7);
    EXPECT_EQ(TakeAddresses(), (std::vector<std::u16string>{none, explain}));
    int handle = StartWriting(failed, "<p>cut");
    RunEvents(200);
    fs::RemoveFile(failed);
    ::close(handle);
    ::close(StartWriting(failed, ""));
    RunEvents(300);
    EXPECT_TRUE(TakeAddresses().empty());

    // Another game: the text of the one before no longer matters, and the
    // panel switched off (number 0) still takes the new game's text.
    view->Show(true, {u"game"}, 8);
    view->Show(true, {u"game"}, 0);
    view->Show(true, {u"game"}, 9);
    EXPECT_EQ(TakeAddresses(), (std::vector<std::u16string>{none, explain, explain, none, explain}));
    ::close(StartWriting(left, "<p>eight</p>"));
    RunEvents(300);
    EXPECT_TRUE(TakeAddresses().empty());
    view->Show(true, {u"game"}, 0);
    EXPECT_EQ(TakeAddresses(), std::vector<std::u16string>{explain});
    ::close(StartWriting(later, "<p>nine</p>"));
    EXPECT_EQ(AwaitAddresses(), std::vector<std::u16string>{net::FileAddress(later)});
}

TEST_F(ExplainViewTest, DescriptionBelowAnAwkwardRootOpensByItsEscapedAddress)
{
    // '#' would end the path, '?' start a query, '%' start an escape.
    const std::string root = m_root.MakeFolder("my games/#1 100%?/x") + "Quillmoor/";
    storage::SetRootFolderForTest(Utf8ToUtf16(root));
    const std::u16string folder = storage::GameFolder(7);
    ASSERT_EQ(Utf16ToUtf8(folder), root + "data/7/");
    std::filesystem::create_directories(Utf16ToUtf8(folder));
    ini::WriteString(folder + u"config.ini", u"main", u"name", u"game");
    ini::WriteString(folder + u"config.ini", u"main", u"txt", u"7.html");
    std::ofstream(Utf16ToUtf8(folder) + "7.html") << "<p>how to play</p>";
    auto view = MakeExplain(600);
    view->Show(true, {u"game"}, 7);
    const std::vector<std::u16string> addresses = TakeAddresses();
    ASSERT_EQ(addresses.size(), 2u);
    const std::string address = Utf16ToUtf8(addresses[0]);
    EXPECT_EQ(addresses[0], net::FileAddress(folder + u"7.html"));
    EXPECT_EQ(address.find_first_of(" #?", 7), std::string::npos) << address;
    EXPECT_NE(address.find("/my%20games/%231%20100%25%3F/x/Quillmoor/data/7/7.html"), std::string::npos)
        << address;
}

TEST_F(ExplainViewTest, TheDescriptionRunsWithoutScripts)
{
    // The description is the catalogue's HTML shown as a local page: its
    // scripts could read the user's files, so its host runs none. The
    // explanation page is the client's own and keeps them.
    AddGame(7, kNow);
    const std::u16string folder = storage::GameFolder(7);
    ini::WriteString(folder + u"config.ini", u"main", u"txt", u"7.html");
    std::ofstream(Utf16ToUtf8(folder) + "7.html") << "<p>how to play</p>";
    auto view = MakeExplain(600);
    m_hosts.navigations.clear();
    view->Show(true, {u"game"}, 7);
    ASSERT_EQ(m_hosts.navigations.size(), 2u);
    const auto& description = m_hosts.navigations[0];
    const auto& explain = m_hosts.navigations[1];
    EXPECT_EQ(description.address, u"file://" + folder + u"7.html");
    EXPECT_TRUE(m_hosts.hosts.at(description.host)->scriptsDisabled);
    EXPECT_FALSE(m_hosts.hosts.at(explain.host)->scriptsDisabled);
}

TEST_F(ExplainViewTest, PanelPositionsFollowTheFlag)
{
    auto view = MakeExplain(600);
    view->Show(true, {u"a"}, 7);
    EXPECT_EQ(view->PanelPosition(), 600); // closed at first

    const struct
    {
        bool show, toggle, shown;
        int position;
    } steps[] = {
        {true, false, true, 300},   {false, true, false, 600}, {false, true, true, 300},
        {false, false, false, 600}, {true, true, true, 300},
    };
    for (const auto& s : steps)
    {
        EXPECT_EQ(view->SetExplanation(s.show, s.toggle), s.shown);
        EXPECT_EQ(view->ExplanationShown(), s.shown);
        EXPECT_EQ(view->PanelPosition(), s.position);
    }

    // Game 0 closes the panel but keeps the flag and the text page.
    TakeAddresses();
    view->Show(true, {u"b"}, 0);
    EXPECT_EQ(view->PanelPosition(), 600);
    EXPECT_TRUE(view->ExplanationShown());
    EXPECT_EQ(TakeAddresses(), std::vector<std::u16string>{net::LocalPageAddress(net::page::kExplain, {})});

    // A new game opens it again as the flag says.
    view->Show(true, {u"c"}, 9);
    EXPECT_EQ(view->PanelPosition(), 300);

    // While hidden only the flag changes.
    view->Show(false, {}, 0);
    EXPECT_FALSE(view->SetExplanation(false, false));
    EXPECT_EQ(view->PanelPosition(), 300);
}

TEST_F(ExplainViewTest, ThePanelKeepsItsStateWhenThePaneIsResized)
{
    const struct
    {
        bool open;
        int height;
        int position;
    } cases[] = {
        {false, 800, 800}, {false, 0, 0},  {false, 494, 494},
        {true, 800, 500},  {true, 250, 0}, {true, 600, 300},
    };
    m_pane.show();
    auto view = MakeExplain(600);
    view->Show(true, {u"a"}, 7);
    for (const auto& c : cases)
    {
        view->SetExplanation(c.open, false);
        view->Window()->resize(250, c.height);
        EXPECT_EQ(view->PanelPosition(), c.position) << c.open << " " << c.height;
    }
}

TEST_F(ExplainViewTest, ASmallPaneGivesTheWholePaneToTheText)
{
    auto view = MakeExplain(250);
    view->Show(true, {u"a"}, 7);
    EXPECT_TRUE(view->SetExplanation(true, false));
    EXPECT_EQ(view->PanelPosition(), 0);
}

TEST_F(ExplainViewTest, AFailingPageHostFailsTheCreation)
{
    m_hosts.failCreate = true;
    auto view = MakeExplain(600);
    EXPECT_EQ(view->Window(), nullptr);
}

} // namespace
