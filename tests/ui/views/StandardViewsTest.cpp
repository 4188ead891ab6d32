// The frame's real groups and views, with page hosts that record where they
// were sent: which page each command loads into which pane.

#include "net/Address.h"
#include "platform/Text.h"
#include "storage/LocalPagesFlag.h"
#include "storage/Settings.h"
#include "storage/SettingsKeys.h"
#include "storage/StorageLayout.h"
#include "tests/support/FullDisk.h"
#include "tests/support/TempFolder.h"
#include "tests/support/ViewTestSupport.h"
#include "tests/support/WidgetTestSupport.h"
#include "ui/groups/GroupTable.h"
#include "ui/views/ConfigView.h"
#include "ui/views/ExplainView.h"
#include "ui/views/PlayView.h"
#include "ui/views/ViewBase.h"
#include "ui/views/ViewTable.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QWidget>
#include <filesystem>
#include <gtest/gtest.h>

namespace
{

using namespace qm;
using qm::test::GRecordingCommandCallback;
using qm::test::GRecordingPageHostFactory;
using qm::test::TNavigation;
using Addresses = std::vector<std::u16string>;

// Page hosts in the order the views make them.
enum THost
{
    kAboutHost,
    kCatalogTitleHost,
    kCatalogListHost,
    kConfigHost,
    kDownloadHost,
    kEverydayHost,
    kExplainHost,
    kExplainTextHost,
    kHotestTitleHost,
    kHotestListHost,
    kListHost,
    kLocalHost,
    kNewestHost,
    kSearchHost,
    kHostCount
};

// Concatenates the page onto net::WebRoot() with no separator added, so every page passed here is
// written relative, for example Web(u"list/3.html").
std::u16string Web(const char16_t* page)
{
    return net::WebRoot() + page;
}

// Builds the real group table over recording page hosts and a temporary root. Each test drives it
// through ShowGroup and compares the recorded navigations, given as host index and address.
class StandardViewsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The root is set before the table is made and before any setting or game record is read
        // or written, so every path the tests check resolves under the temporary folder.
        storage::SetRootFolderForTest(m_root.Path16());
        m_table = MakeGroupTable(&m_commands, m_hosts);
        // Making the table already makes every page host, before any window exists. Checking the
        // count against kHostCount keeps the THost values valid as indices into m_hosts.hosts.
        ASSERT_EQ(m_hosts.hosts.size(), static_cast<size_t>(kHostCount));
        // The three widgets are the left, main and side panes that views are placed in; the test
        // stops here if any view fails to create.
        ASSERT_TRUE(m_table->CreateViews(&m_left, &m_main, &m_side));
    }

    void TearDown() override
    {
        // The table is destroyed explicitly while the test root is still set. TearDown runs before
        // members are destroyed, so waiting for member destruction would happen after the root was
        // cleared.
        m_table.reset();
        storage::SetRootFolderForTest(std::nullopt);
    }

    /// The navigations since the last call.
    std::vector<TNavigation> Take()
    {
        // A moved-from vector is valid but unspecified, so it is cleared to start the next round
        // empty.
        std::vector<TNavigation> n = std::move(m_hosts.navigations);
        m_hosts.navigations.clear();
        return n;
    }

    /// The navigations once the offline pages written on their worker thread
    /// have been shown (at least one navigation, or a time-out).
    std::vector<TNavigation> TakeWhenShown()
    {
        // Polls in 20 ms slices for up to ten seconds and returns on the first recorded
        // navigation. Callers therefore expect what arrives together with that first one.
        QElapsedTimer timer;
        timer.start();
        while (m_hosts.navigations.empty() && timer.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return Take();
    }

    /// Shows the newest group once so the catalogue and charts views have
    /// had their first show.
    void StartWithNewest()
    {
        // Group 7 is the one whose first show loads the catalogue and charts pages (see the first
        // test); Take discards those navigations so each test starts with an empty record.
        m_table->ShowGroup(7, {}, 0);
        Take();
    }

    void WriteTemplates()
    {
        // Each template carries placeholders that generation replaces; the stale-pages test
        // expects the old page's head to read "old 0".
        m_root.Write("html/local_head_new.html", "<p>new _MACRO_VELTRIQUE_NUMBER_</p>");
        m_root.Write("html/local_head_old.html", "<p>old _MACRO_VELTRIQUE_NUMBER_</p>");
        m_root.Write("html/local_line_begin.html", "<tr>");
        m_root.Write("html/local_line_end.html", "</tr>");
        m_root.Write("html/local_item.html", "<a href=\"_MACRO_VELTRIQUE_SWF_\">_MACRO_VELTRIQUE_NAME_</a>");
        m_root.Write("html/local_foot.html", "<p>end</p>");
    }

    void AddGame(const std::string& id, const std::string& name)
    {
        // The record uses CRLF lines and names the movie after the id, for example
        // data/7/config.ini pointing at 7.swf.
        m_root.Write("data/" + id + "/config.ini", "[main]\r\nname=" + name + "\r\nswf=" + id + ".swf\r\n");
        m_root.Write("data/" + id + "/" + id + ".swf", "FWS");
    }

    /// The file address of a page in the html folder of the test's root.
    std::u16string Local(const std::u16string& page) const
    {
        // Plain concatenation with no escaping, which matches the addresses only while the
        // temporary root has no characters that need escaping.
        return u"file://" + m_root.Path16() + u"html/" + page;
    }

    // Members are initialised in declaration order, so this first member makes sure the
    // application exists before the three QWidget members are constructed.
    const bool m_app = (qm::test::EnsureApplication(), true); // before any widget
    qm::test::GTempFolder m_root;
    GRecordingCommandCallback m_commands;
    GRecordingPageHostFactory m_hosts;
    QWidget m_left;
    QWidget m_main;
    QWidget m_side;
    // Declared last, so even without TearDown it would be destroyed before the panes and host
    // factory it refers to.
    std::unique_ptr<GGroupTable> m_table;
};

TEST_F(StandardViewsTest, FirstCommandLoadsTheCatalogueTitleAndListOnce)
{
    // The first show of group 7 loads five pages, in order: catalogue title, catalogue list,
    // newest page, charts title and the charts of category 0.
    m_table->ShowGroup(7, {}, 0);
    EXPECT_EQ(Take(), (std::vector<TNavigation>{{kCatalogTitleHost, Local(u"catalog_title.html")},
                                                {kCatalogListHost, Web(u"left.html")},
                                                {kNewestHost, Web(u"tuijian.html")},
                                                {kHotestTitleHost, Local(u"hotest_title.html")},
                                                {kHotestListHost, Web(u"bang/0_bang.html")}}));
    // Commands 1 to 9, each given the argument "5" and number 1, never reload the catalogue title,
    // catalogue list or charts title; those load once.
    for (int command = 1; command <= 9; ++command)
    {
        m_table->ShowGroup(command, {u"5"}, 1);
        for (const TNavigation& n : Take())
        {
            EXPECT_NE(n.host, kCatalogTitleHost) << command;
            EXPECT_NE(n.host, kCatalogListHost) << command;
            EXPECT_NE(n.host, kHotestTitleHost) << command;
        }
    }
}

TEST_F(StandardViewsTest, TitledPairPutsTheTitleAboveTheList)
{
    StartWithNewest();
    QWidget* splitter = m_table->Views().Find(view::kCatalog)->Window();
    ASSERT_NE(splitter, nullptr);
    EXPECT_EQ(m_hosts.hosts[kCatalogTitleHost]->Window()->parentWidget(), splitter);
    EXPECT_EQ(m_hosts.hosts[kCatalogListHost]->Window()->parentWidget(), splitter);
    splitter->resize(200, 500);
    QWidget* title = m_hosts.hosts[kCatalogTitleHost]->Window();
    QWidget* list = m_hosts.hosts[kCatalogListHost]->Window();
    EXPECT_EQ(title->geometry().top(), 0);
    // The title pane has a fixed 26-pixel height and the list starts right below it, with nothing
    // in between.
    EXPECT_EQ(title->height(), 26);
    EXPECT_EQ(list->geometry().top(), 26); // a fixed splitter has no bar
    EXPECT_GT(list->height(), 400);
}

TEST_F(StandardViewsTest, EverydayShowsChartsAndTheChartsOfEveryCategory)
{
    StartWithNewest();
    // Group 4 loads its charts page and resets the charts pane to category 0.
    m_table->ShowGroup(4, {}, 0);
    EXPECT_EQ(Take(), (std::vector<TNavigation>{{kEverydayHost, Web(u"charts.html")},
                                                {kHotestListHost, Web(u"bang/0_bang.html")}}));
}

TEST_F(StandardViewsTest, ListCommandLoadsCategoryAndItsCharts)
{
    StartWithNewest();
    m_table->ShowGroup(5, {u"3"}, 0);
    // The first show of category 3 loads both the list and the charts for 3.
    EXPECT_EQ(Take(), (std::vector<TNavigation>{{kListHost, Web(u"list/3.html")},
                                                {kHotestListHost, Web(u"bang/3_bang.html")}}));
    // A repeated show reloads the list, but the charts pane already shows category 3 and gets no
    // navigation.
    m_table->ShowGroup(5, {u"3"}, 0);
    EXPECT_EQ(Take(), (std::vector<TNavigation>{{kListHost, Web(u"list/3.html")}}));
    m_table->ShowGroup(5, {u"3"}, 0);
    m_table->ShowGroup(5, {}, 0);
    // Neither the third identical show nor the show with no argument records any navigation.
    EXPECT_TRUE(Take().empty());
    // For "12_3" the list page takes the whole argument, while the charts take the part before the
    // underscore: bang/12_bang.html.
    m_table->ShowGroup(5, {u"12_3"}, 0);
    EXPECT_EQ(Take(), (std::vector<TNavigation>{{kListHost, Web(u"list/12_3.html")},
                                                {kHotestListHost, Web(u"bang/12_bang.html")}}));
}

TEST_F(StandardViewsTest, SearchLoadsTheSearchAddressEveryTime)
{
    StartWithNewest();
    for (int i = 0; i < 2; ++i)
    {
        // The keyword "a b" is escaped to a%20b and the number becomes the type. The same address
        // is recorded on both rounds, so repeating a search still loads it.
        m_table->ShowGroup(9, {u"a b"}, 2);
        EXPECT_EQ(Take(), (std::vector<TNavigation>{{kSearchHost, Web(u"search.php?keyword=a%20b&type=2")}}))
            << i;
    }
    // An empty keyword leaves the keyword parameter out entirely and keeps only the type.
    m_table->ShowGroup(9, {u""}, 3);
    EXPECT_EQ(Take(), (std::vector<TNavigation>{{kSearchHost, Web(u"search.php?type=3")}}));
}

TEST_F(StandardViewsTest, AboutAndNewestLoadTheirFixedPages)
{
    StartWithNewest();
    // The about group ignores both its argument and its number.
    m_table->ShowGroup(1, {u"ignored"}, 4);
    EXPECT_EQ(Take(), (std::vector<TNavigation>{{kAboutHost, Local(u"about.html")}}));
    // Returning to group 7 loads nothing, since the newest page is still loaded from
    // StartWithNewest.
    m_table->ShowGroup(7, {}, 0);
    EXPECT_TRUE(Take().empty());
}

struct TSettingsCase
{
    // The cases run in order against one file, so a null entry keeps whatever an earlier case
    // stored; the first case starts from no stored value.
    const char* serverType; ///< stored value, nullptr for none
    const char* fastClose;
    const char16_t* query;
};

TEST_F(StandardViewsTest, SettingsPageShowsTheStoredSettingsClamped)
{
    // Only 0 and 1 survive for either setting. Anything else falls back to serverType 0 and
    // fastClose 1: "-1","5" gives 0 and 1, and "2","-3" gives 0 and 1 as well.
    const TSettingsCase cases[] = {
        {nullptr, nullptr, u"?serverType=0_fastClose=1"}, {"1", "0", u"?serverType=1_fastClose=0"},
        {"-1", "5", u"?serverType=0_fastClose=1"},        {"2", "-3", u"?serverType=0_fastClose=1"},
        {"0", "0", u"?serverType=0_fastClose=0"},
    };
    StartWithNewest();
    const std::u16string file = settings::SettingsFile();
    for (const TSettingsCase& c : cases)
    {
        if (c.serverType)
            settings::WriteSetting(file, settings::kMainSection, settings::kServerType,
                                   Utf8ToUtf16(c.serverType));
        if (c.fastClose)
            settings::WriteSetting(file, settings::kMainSection, settings::kFastClose,
                                   Utf8ToUtf16(c.fastClose));
        // The settings view always reloads, so each show reads the file again.
        m_table->ShowGroup(2, {}, 0);
        EXPECT_EQ(Take(), (std::vector<TNavigation>{{kConfigHost, Local(u"config.html") + c.query}}))
            << Utf16ToUtf8(c.query);
        // Switching to group 1 in between makes the next show of group 2 a fresh switch; Take
        // drops the about page it loads.
        m_table->ShowGroup(1, {}, 0);
        Take();
    }
}

TEST_F(StandardViewsTest, SettingsPageNavigationsWriteTheSettingsAndAreNeverRouted)
{
    // Only the settings host gets a navigation callback; the loop below checks that every other
    // host has none.
    GPageHostCallback* callback = m_hosts.hosts[kConfigHost]->Callback();
    ASSERT_NE(callback, nullptr);
    for (int host = 0; host < kHostCount; ++host)
    {
        if (host != kConfigHost)
        {
            EXPECT_EQ(m_hosts.hosts[static_cast<size_t>(host)]->Callback(), nullptr) << host;
        }
    }
    const std::u16string file = settings::SettingsFile();
    const std::u16string page = Local(u"config.html");
    // The query's two known keys are stored and the unknown x=9 is ignored. The answer is still
    // false.
    EXPECT_FALSE(callback->OnBeforeNavigate(page + u"?serverType=1_fastClose=0_x=9"));
    EXPECT_EQ(settings::ReadSetting(file, settings::kMainSection, settings::kServerType, u"?"), u"1");
    EXPECT_EQ(settings::ReadSetting(file, settings::kMainSection, settings::kFastClose, u"?"), u"0");
    // Without a query nothing is written, and the answer is still false.
    EXPECT_FALSE(callback->OnBeforeNavigate(page));
    // A foreign address stores nothing and, like the others, posts no command.
    EXPECT_FALSE(callback->OnBeforeNavigate(u"http://example.test/torvanelle_page_charts"));
    EXPECT_EQ(settings::ReadSetting(file, settings::kMainSection, settings::kServerType, u"?"), u"1");
    EXPECT_TRUE(m_commands.Posted().empty());
    // The page opens with what the page wrote.
    StartWithNewest();
    m_table->ShowGroup(2, {}, 0);
    // The last navigation carries the values the callback stored, not the defaults.
    EXPECT_EQ(Take().back(), (TNavigation{kConfigHost, page + u"?serverType=1_fastClose=0"}));
}

TEST_F(StandardViewsTest, SettingsPageShowsWhatIsStoredWhenAChangeCannotBeSaved)
{
    const std::u16string file = settings::SettingsFile();
    const std::u16string page = Local(u"config.html");
    // Known values are stored first, so the page's later replacement can be compared against them.
    ASSERT_TRUE(settings::WriteSetting(file, settings::kMainSection, settings::kServerType, u"0"));
    ASSERT_TRUE(settings::WriteSetting(file, settings::kMainSection, settings::kFastClose, u"1"));
    StartWithNewest();
    m_table->ShowGroup(2, {}, 0);
    Take();
    GPageHostCallback* callback = m_hosts.hosts[kConfigHost]->Callback();
    ASSERT_NE(callback, nullptr);
    {
        // While the guard lives, writes fail; the stored values remain 0 and 1.
        test::GFullDiskGuard full;
        // The page goes on to show what it asked for ...
        EXPECT_FALSE(callback->OnBeforeNavigate(page + u"?serverType=1_fastClose=0"));
    }
    // Nothing is navigated from inside the callback; the corrective reload arrives only once
    // events are processed.
    EXPECT_TRUE(Take().empty());
    // ... and is then replaced by what the file holds, with the message.
    QCoreApplication::processEvents();
    EXPECT_EQ(Take(),
              (std::vector<TNavigation>{{kConfigHost, page + u"?serverType=0_fastClose=1_saveFailed=1"}}));
    EXPECT_EQ(settings::ReadSetting(file, settings::kMainSection, settings::kServerType, u"?"), u"0");
    EXPECT_EQ(settings::ReadSetting(file, settings::kMainSection, settings::kFastClose, u"?"), u"1");

    // A change that is stored leaves the page as it is.
    EXPECT_FALSE(callback->OnBeforeNavigate(page + u"?serverType=1_fastClose=1"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(settings::ReadSetting(file, settings::kMainSection, settings::kServerType, u"?"), u"1");

    // A config folder where no file can be made (a kernel folder: not even
    // root writes there): nothing is stored, the defaults stay in use.
    std::filesystem::remove_all(m_root.Path() + "config");
    // The config folder becomes a link to a kernel folder where no file can be created. The stored
    // values vanished with the old folder, so the reload shows the defaults 0 and 1 with
    // saveFailed=1.
    std::filesystem::create_directory_symlink("/proc/self/fdinfo", m_root.Path() + "config");
    EXPECT_FALSE(callback->OnBeforeNavigate(page + u"?serverType=1_fastClose=0"));
    QCoreApplication::processEvents();
    EXPECT_EQ(Take(),
              (std::vector<TNavigation>{{kConfigHost, page + u"?serverType=0_fastClose=1_saveFailed=1"}}));
}

TEST_F(StandardViewsTest, LocalGamesPagesAreRegeneratedWhenStale)
{
    WriteTemplates();
    AddGame("7", "Seven");
    StartWithNewest();
    // Marking the pages stale forces regeneration on the next show; they are written on a worker
    // thread, so TakeWhenShown waits for the navigation.
    storage::MarkLocalPagesStale();
    m_table->ShowGroup(6, {}, 0);
    EXPECT_EQ(TakeWhenShown(), (std::vector<TNavigation>{{kLocalHost, Local(u"local_new.html")}}));
    EXPECT_FALSE(storage::LocalPagesStale());
    // The new page lists game 7 by name, and the old page is written as well.
    EXPECT_NE(m_root.Read("html/local_new.html").find("Seven"), std::string::npos);
    EXPECT_NE(m_root.Read("html/local_old.html").find("old 0"), std::string::npos);

    // ["old"] shows the old page; an empty list afterwards leaves it on screen.
    m_table->ShowGroup(6, {u"old"}, 0);
    EXPECT_EQ(Take(), (std::vector<TNavigation>{{kLocalHost, Local(u"local_old.html")}}));
    // An empty argument list after ["old"] records no navigation, so the old page stays shown.
    m_table->ShowGroup(6, {}, 0);
    EXPECT_TRUE(Take().empty());
    m_table->ShowGroup(6, {u"old"}, 0);
    EXPECT_EQ(Take(), (std::vector<TNavigation>{{kLocalHost, Local(u"local_old.html")}}));

    // A library change makes the next show regenerate and show the new page.
    AddGame("8", "Eight");
    storage::MarkLocalPagesStale();
    m_table->ShowGroup(6, {}, 0);
    EXPECT_EQ(TakeWhenShown(), (std::vector<TNavigation>{{kLocalHost, Local(u"local_new.html")}}));
    EXPECT_NE(m_root.Read("html/local_new.html").find("Eight"), std::string::npos);
    EXPECT_FALSE(storage::LocalPagesStale());
}

TEST_F(StandardViewsTest, LocalPageIsShownEvenWhenGenerationFails)
{
    // No templates: generation fails, the flag is still cleared and the page
    // is still asked for.
    StartWithNewest();
    storage::MarkLocalPagesStale();
    // Without templates generation fails, yet the flag is cleared and the requested old page is
    // still loaded.
    m_table->ShowGroup(6, {u"old"}, 0);
    EXPECT_EQ(TakeWhenShown(), (std::vector<TNavigation>{{kLocalHost, Local(u"local_old.html")}}));
    EXPECT_FALSE(storage::LocalPagesStale());
}

TEST_F(StandardViewsTest, DownloadAndPlayShowTheirWindowsWithTheExplanation)
{
    StartWithNewest();
    // Group 3 with name "game" and number 12 gives three navigations in order: the download page,
    // the no-description page for "game", then the explanation page.
    m_table->ShowGroup(3, {u"game"}, 12);
    // The download view shows its page and writes the game's record; the
    // explanation view loads the explanation, and game 12 has no
    // description yet.
    EXPECT_EQ(Take(), (std::vector<TNavigation>{
                          {kDownloadHost, net::LocalPageAddress(net::page::kDownload, {})},
                          {kExplainTextHost, net::LocalPageAddress(net::page::kNoExplain, {u"game"})},
                          {kExplainHost, net::LocalPageAddress(net::page::kExplain, {})}}));
    EXPECT_FALSE(m_table->Views().Find(view::kDownload)->Window()->isHidden());
    EXPECT_FALSE(m_table->Views().Find(view::kExplain)->Window()->isHidden());
    EXPECT_TRUE(m_table->Views().Find(view::kHotest)->Window()->isHidden());
    // Game 12's download started; the frame's stop reaches it.
    m_table->StopDownload();
    EXPECT_FALSE(m_table->IsDownloadRunning());
    EXPECT_FALSE(m_table->FocusGame()); // the play view is hidden

    // Group 8 swaps the download view for the play view; with the play view shown, FocusGame
    // succeeds.
    m_table->ShowGroup(8, {u"game"}, 12);
    EXPECT_TRUE(m_table->Views().Find(view::kDownload)->Window()->isHidden());
    EXPECT_FALSE(m_table->Views().Find(view::kPlay)->Window()->isHidden());
    EXPECT_TRUE(m_table->FocusGame());
}

TEST_F(StandardViewsTest, ExplanationPanelAndFullScreen)
{
    // The return value is the resulting shown state. (true,false) shows the panel; (true,true)
    // toggles it off and returns false; (false,true) toggles it back on.
    EXPECT_TRUE(m_table->SetExplanation(true, false));
    EXPECT_FALSE(m_table->SetExplanation(true, true));
    EXPECT_TRUE(m_table->SetExplanation(false, true));
    // Full screen reaches both the play view and the explanation view, which then reports its
    // panel as not shown.
    m_table->SetFullScreen(true);
    auto* play = dynamic_cast<GPlayView*>(m_table->Views().Find(view::kPlay));
    ASSERT_NE(play, nullptr);
    EXPECT_TRUE(play->IsFullScreen());
    auto* explain = dynamic_cast<GExplainView*>(m_table->Views().Find(view::kExplain));
    ASSERT_NE(explain, nullptr);
    EXPECT_FALSE(explain->ExplanationShown());
    m_table->SetFullScreen(false);
    EXPECT_FALSE(play->IsFullScreen());
    // After leaving full screen, (false,false) returns false, so the panel stays hidden.
    EXPECT_FALSE(m_table->SetExplanation(false, false));
}

TEST_F(StandardViewsTest, ViewsAreTheTwelveInNumberOrder)
{
    ASSERT_EQ(m_table->Views().Size(), static_cast<size_t>(view::kCount));
    // Indexed by id minus one: views 6 and 7 go to pane 3 and view 2 to pane 1. The always array
    // marks views 3, 4, 9 and 12 as reloading on every show.
    const int panes[view::kCount] = {2, 1, 2, 2, 2, 3, 3, 2, 2, 2, 2, 2};
    // The download view (4) fetches every game sent to it again, so a game
    // that failed can be retried.
    const bool always[view::kCount] = {false, false, true, true,  false, false,
                                       false, false, true, false, false, true};
    for (int id = 1; id <= view::kCount; ++id)
    {
        GViewBase* v = m_table->Views().Find(id);
        ASSERT_NE(v, nullptr) << id;
        EXPECT_EQ(v->GetId(), id);
        EXPECT_EQ(v->GetPane(), panes[id - 1]) << id;
        EXPECT_EQ(v->AlwaysReload(), always[id - 1]) << id;
        // No group has been shown yet, so every view's window starts hidden.
        EXPECT_TRUE(v->Window()->isHidden()) << id;
        EXPECT_EQ(v->Commands(), &m_commands) << id;
    }
}

// No fixture here: the failure flag is set after the table has made its hosts, so only the hosts'
// creation inside CreateViews fails.
TEST(StandardViewsCreateTest, AFailingPageHostFailsTheCreation)
{
    // Without the fixture's m_app member, the application must exist before the panes below are
    // constructed.
    qm::test::EnsureApplication();
    GRecordingCommandCallback commands;
    GRecordingPageHostFactory hosts;
    std::unique_ptr<GGroupTable> table = MakeGroupTable(&commands, hosts);
    hosts.failCreate = true;
    QWidget left, main, side;
    EXPECT_FALSE(table->CreateViews(&left, &main, &side));
    // The views without a page host still made their windows; the download
    // view needs one for its page.
    EXPECT_EQ(table->Views().Find(view::kDownload)->Window(), nullptr);
    EXPECT_NE(table->Views().Find(view::kPlay)->Window(), nullptr);
    // The about view also ends up without a window when its page host cannot be created.
    EXPECT_EQ(table->Views().Find(view::kAbout)->Window(), nullptr);
}

} // namespace
