#include "games/LinkRouter.h"

#include "net/Address.h"
#include "net/CommandSink.h"
#include "platform/DefaultHandler.h"
#include "platform/Text.h"
#include "storage/GameRecords.h"
#include "storage/Settings.h"
#include "storage/SettingsKeys.h"
#include "storage/StorageLayout.h"
#include "tests/support/CatalogueHostGuard.h"
#include "tests/support/RecordingCommands.h"
#include "tests/support/TempFolder.h"

#include <climits>
#include <gtest/gtest.h>
#include <optional>

namespace
{

using namespace qm::games;
using namespace qm::net;
namespace command = qm::command;
using TArguments = std::vector<std::u16string>;

std::string U8(const std::u16string& text)
{
    return qm::Utf16ToUtf8(text);
}

using TPosted = qm::test::TPostedCommand;

/// Stands in for the desktop's browser.
class GRecordingHandler : public qm::GDefaultHandler
{
public:
    bool Open(const std::u16string& address) override
    {
        opened.push_back(address);
        return true;
    }

    std::vector<std::u16string> opened;
};

class LinkRouterTest : public ::testing::Test
{
protected:
    void SetUp() override { qm::storage::SetRootFolderForTest(m_root.Path16()); }
    void TearDown() override { qm::storage::SetRootFolderForTest(std::nullopt); }

    /// A game of the library: folder, record and (when asked) movie file.
    void StoreGame(int32_t id, const std::u16string& name, bool withMovie = true)
    {
        const std::string idText = std::to_string(id);
        m_root.MakeFolder("data/" + idText);
        const std::u16string record = qm::storage::GameRecordFile(id);
        using namespace qm::settings;
        ASSERT_TRUE(WriteSetting(record, kGameSection, kGameName, name));
        ASSERT_TRUE(WriteSetting(record, kGameSection, kGameSwf, qm::Utf8ToUtf16(idText + ".swf")));
        if (withMovie)
            m_root.Write("data/" + idText + "/" + idText + ".swf", "FWS");
    }

    qm::test::GTempFolder m_root;
    qm::test::GRecordingCommandSink m_commands;
    GRecordingHandler m_handler;
    GLinkRouter m_router{&m_commands, &m_handler};
};

struct TRouteCase
{
    std::u16string address;
    bool cancel;
    std::optional<TPosted> command;
    std::optional<std::u16string> opened;
};

void Check(GLinkRouter& router, qm::test::GRecordingCommandSink& commands, GRecordingHandler& handler,
           const TRouteCase& c)
{
    commands.Clear();
    handler.opened.clear();
    EXPECT_EQ(router.Route(c.address), c.cancel) << U8(c.address);
    std::vector<TPosted> expectedPosted;
    if (c.command)
        expectedPosted.push_back(*c.command);
    EXPECT_EQ(commands.Posted(), expectedPosted) << U8(c.address);
    std::vector<std::u16string> expectedOpened;
    if (c.opened)
        expectedOpened.push_back(*c.opened);
    EXPECT_EQ(handler.opened, expectedOpened) << U8(c.address);
}

TEST_F(LinkRouterTest, InternalLinkTable)
{
    const TRouteCase cases[] = {
        {u"http://h/dir/torvanelle_page_charts", true, TPosted{command::kEveryday, {}, 0}, {}},
        {u"torvanelle_page_charts", true, TPosted{command::kEveryday, {}, 0}, {}},
        {u"http://h/torvanelle_page_tuijian", true, TPosted{command::kNewest, {}, 0}, {}},
        {u"http://h/torvanelle_caregory_3", true, TPosted{command::kList, {u"3"}, 0}, {}},
        {u"http://h/torvanelle_caregory_a_b%20c.html",
         true,
         TPosted{command::kList, {u"a_b%20c.html"}, 0},
         {}},
        {u"http://h/torvanelle_local_new", true, TPosted{command::kLocal, {u"new"}, 0}, {}},
        {u"http://h/torvanelle_local_old", true, TPosted{command::kLocal, {u"old"}, 0}, {}},
        // Backslashes separate path components too.
        {u"C:\\pages\\torvanelle_page_charts", true, TPosted{command::kEveryday, {}, 0}, {}},
        {u"http://h/a\\torvanelle_local_old", true, TPosted{command::kLocal, {u"old"}, 0}, {}},
        {u"http://h/torvanelle_x\\torvanelle_page_tuijian", true, TPosted{command::kNewest, {}, 0}, {}},
        // Internal, but matching no row: cancelled without a command.
        {u"http://h/torvanelle_page_charts.html", true, {}, {}},
        {u"http://h/torvanelle_page_charts?x=1", true, {}, {}},
        {u"http://h/torvanelle_page_other", true, {}, {}},
        {u"http://h/torvanelle_page_", true, {}, {}},
        {u"http://h/torvanelle_page", true, {}, {}},
        {u"http://h/torvanelle", true, {}, {}},
        {u"http://h/torvanelle_", true, {}, {}},
        {u"http://h/torvanelle__charts", true, {}, {}},
        {u"http://h/torvanelle_category_3", true, {}, {}},
        {u"http://h/torvanelle_caregory_", true, {}, {}},
        {u"http://h/torvanelle_local_new.html", true, {}, {}},
        {u"http://h/torvanelle_local_recent", true, {}, {}},
        {u"http://h/torvanelle_Page_charts", true, {}, {}},
        {u"http://h/torvanelle_game_abc", true, {}, {}},
        // Not internal: the mark is compared exactly.
        {u"http://h/Torvanelle_page_charts", true, {}, u"http://h/Torvanelle_page_charts"},
        {u"http://h/TORVANELLE_page_charts", true, {}, u"http://h/TORVANELLE_page_charts"},
        {u"http://h/torvanellex_page_charts", true, {}, u"http://h/torvanellex_page_charts"},
        // The link name is after the last separator only.
        {u"http://h/torvanelle_page_charts/", true, {}, u"http://h/torvanelle_page_charts/"},
        {u"http://h/torvanelle_page_charts/list_2.html",
         true,
         {},
         u"http://h/torvanelle_page_charts/list_2.html"},
    };
    for (const auto& c : cases)
        Check(m_router, m_commands, m_handler, c);
}

TEST_F(LinkRouterTest, GameLinksOfGamesNotInTheLibrary)
{
    const TRouteCase cases[] = {
        {u"http://h/dir/torvanelle_game_Some%20Name_1234.html",
         true,
         TPosted{command::kDownload, {u"Some Name"}, 1234},
         {}},
        {u"http://h/torvanelle_game_a_b_77", true, TPosted{command::kDownload, {u"a_b"}, 77}, {}},
        {u"http://h/torvanelle_game_a__b__77", true, TPosted{command::kDownload, {u"a__b_"}, 77}, {}},
        {u"http://h/torvanelle_game_x_abc", true, TPosted{command::kDownload, {u"x"}, 0}, {}},
        {u"http://h/torvanelle_game_x_0", true, TPosted{command::kDownload, {u"x"}, 0}, {}},
        {u"http://h/torvanelle_game_x_-5", true, TPosted{command::kDownload, {u"x"}, 0}, {}},
        {u"http://h/torvanelle_game_x_12.html", true, TPosted{command::kDownload, {u"x"}, 12}, {}},
        {u"http://h/torvanelle_game_x_+7", true, TPosted{command::kDownload, {u"x"}, 7}, {}},
        {u"http://h/torvanelle_game_x_", true, TPosted{command::kDownload, {u"x"}, 0}, {}},
        {u"http://h/torvanelle_game_x_99999999999", true, TPosted{command::kDownload, {u"x"}, INT_MAX}, {}},
        {u"http://h/torvanelle_game__9", true, TPosted{command::kDownload, {u""}, 9}, {}},
        {u"http://h/torvanelle_game_a+b_3", true, TPosted{command::kDownload, {u"a b"}, 3}, {}},
        {u"http://h/torvanelle_game_%D3%CE%CF%B7_55", true, TPosted{command::kDownload, {u"游戏"}, 55}, {}},
        {u"http://h/torvanelle_game_%d3%ce%cf%b7_55", true, TPosted{command::kDownload, {u"游戏"}, 55}, {}},
        {u"http://h/torvanelle_game_100%_5", true, TPosted{command::kDownload, {u"100%"}, 5}, {}},
    };
    for (const auto& c : cases)
        Check(m_router, m_commands, m_handler, c);
}

TEST_F(LinkRouterTest, GameLinksConsultTheLibrary)
{
    StoreGame(1234, u"Some Name");
    StoreGame(55, u"游戏");
    StoreGame(77, u"a_b");
    StoreGame(12, u"x");
    StoreGame(40, u"Other");
    StoreGame(41, u"some name");
    StoreGame(42, u"No Movie", false);
    m_root.MakeFolder("data/43"); // a folder without a record

    const TRouteCase cases[] = {
        {u"http://h/dir/torvanelle_game_Some%20Name_1234.html",
         true,
         TPosted{command::kPlay, {u"Some Name"}, 1234},
         {}},
        {u"http://h/torvanelle_game_Some+Name_1234", true, TPosted{command::kPlay, {u"Some Name"}, 1234}, {}},
        {u"http://h/torvanelle_game_%D3%CE%CF%B7_55", true, TPosted{command::kPlay, {u"游戏"}, 55}, {}},
        {u"http://h/torvanelle_game_a_b_77", true, TPosted{command::kPlay, {u"a_b"}, 77}, {}},
        {u"http://h/torvanelle_game_x_12.html", true, TPosted{command::kPlay, {u"x"}, 12}, {}},
        // The stored name must match exactly.
        {u"http://h/torvanelle_game_Some%20Name_40",
         true,
         TPosted{command::kDownload, {u"Some Name"}, 40},
         {}},
        {u"http://h/torvanelle_game_Some%20Name_41",
         true,
         TPosted{command::kDownload, {u"Some Name"}, 41},
         {}},
        {u"http://h/torvanelle_game_Some%20Name_1235",
         true,
         TPosted{command::kDownload, {u"Some Name"}, 1235},
         {}},
        // A movie still arriving (or failed) is not in the library.
        {u"http://h/torvanelle_game_No%20Movie_42", true, TPosted{command::kDownload, {u"No Movie"}, 42}, {}},
        {u"http://h/torvanelle_game_x_43", true, TPosted{command::kDownload, {u"x"}, 43}, {}},
    };
    for (const auto& c : cases)
        Check(m_router, m_commands, m_handler, c);
}

TEST_F(LinkRouterTest, LinksOfTheGeneratedPagesComeBack)
{
    const std::u16string names[] = {u"a_b c", u"游戏 2", u"100% fun+", u"C:\\x/y?z", u"x_1"};
    int32_t id = 300;
    for (const auto& name : names)
    {
        ++id;
        StoreGame(id, name);
        Check(m_router, m_commands, m_handler,
              {InternalGameLink(name, qm::Utf8ToUtf16(std::to_string(id))),
               true,
               TPosted{command::kPlay, {name}, id},
               {}});
    }
}

TEST_F(LinkRouterTest, PagesThatLoadInTheBrowser)
{
    qm::test::GCatalogueHostGuard catalogue(u"www.catalogue.test:8408");
    const TRouteCase cases[] = {
        {u"javascript:void(0)", false, {}, {}},
        {u"JavaScript:alert(1)", false, {}, {}},
        {u"JAVASCRIPT:x", false, {}, {}},
        // The catalogue's own search pages.
        {u"http://www.catalogue.test:8408/flash/clientweb/search.php?key=abc", false, {}, {}},
        {u"http://www.catalogue.test:8408/dir/Search.PHP", false, {}, {}},
        {u"HTTP://WWW.Catalogue.TEST:8408/SEARCH.PHP?keyword=a_b", false, {}, {}},
        {u"http://www.catalogue.test:8408/search.php_x", false, {}, {}},
        {u"https://www.catalogue.test:8408/search.php", false, {}, {}},
    };
    for (const auto& c : cases)
        Check(m_router, m_commands, m_handler, c);
}

TEST_F(LinkRouterTest, LetThroughRulesHoldForTheCataloguesOwnAddressesOnly)
{
    // Whatever its last path component says, an address of another scheme
    // never loads in the page (where the web engine would hand it to the
    // desktop) and never reaches the desktop; one of another web host goes
    // to the user's browser like any other web address.
    qm::test::GCatalogueHostGuard catalogue(u"www.catalogue.test:8408");
    const TRouteCase cases[] = {
        {u"mailto:a@b.example", true, {}, {}},
        {u"MAILTO:a@b.example", true, {}, {}},
        {u"MailTo:x", true, {}, {}},
        {u"res://ieframe.dll/navcancl.htm", true, {}, {}},
        {u"RES:abc", true, {}, {}},
        {u"smb://127.0.0.1/share/search.php", true, {}, {}},
        {u"ssh://user@127.0.0.1/search.php", true, {}, {}},
        {u"foo://x/search.php", true, {}, {}},
        {u"file:///tmp/search.php", true, {}, {}},
        {u"ftp://www.catalogue.test:8408/search.php", true, {}, {}},
        {u"search.php", true, {}, {}},
        {u"search.php?keyword=a", true, {}, {}},
        {u"mailto:x@y/search.php", true, {}, {}},
        {u"http://h/search.php?key=abc", true, {}, u"http://h/search.php?key=abc"},
        {u"http://h/dir/Search.PHP", true, {}, u"http://h/dir/Search.PHP"},
        {u"http://www.catalogue.test/search.php", true, {}, u"http://www.catalogue.test/search.php"},
        {u"http://www.catalogue.test:8409/search.php",
         true,
         {},
         u"http://www.catalogue.test:8409/search.php"},
        {u"http://www.catalogue.test:8408@evil.test/search.php",
         true,
         {},
         u"http://www.catalogue.test:8408@evil.test/search.php"},
        {u"http://evil.test/www.catalogue.test:8408/search.php",
         true,
         {},
         u"http://evil.test/www.catalogue.test:8408/search.php"},
    };
    for (const auto& c : cases)
        Check(m_router, m_commands, m_handler, c);
}

TEST_F(LinkRouterTest, OtherWebAddressesGoToTheUsersBrowser)
{
    const TRouteCase cases[] = {
        {u"http://h/list_2.html", true, {}, u"http://h/list_2.html"},
        {u"http://h/", true, {}, u"http://h/"},
        {u"http://h/dir\\", true, {}, u"http://h/dir\\"},
        {u"https://h/x?y=1#z", true, {}, u"https://h/x?y=1#z"},
        {u"http://h/search.ph", true, {}, u"http://h/search.ph"},
        {u"http://h/mailto:x", true, {}, u"http://h/mailto:x"},
        // Scheme in any case; handed over in lower case.
        {u"HTTP://H/X", true, {}, u"http://H/X"},
        {u"Https://h/x", true, {}, u"https://h/x"},
        // Spaces and controls around the address are dropped, as a browser does.
        {u"  http://h/x", true, {}, u"http://h/x"},
        {u"http://h/x\r\n", true, {}, u"http://h/x"},
    };
    for (const auto& c : cases)
        Check(m_router, m_commands, m_handler, c);
}

TEST_F(LinkRouterTest, NothingButWebAddressesLeavesTheClient)
{
    const std::u16string addresses[] = {
        u"",
        u"about:blank",
        u"file:///etc/passwd",
        u"FILE:///home/u/.bashrc",
        u"file:///home/u/html/local_new.html",
        u"/usr/bin/xterm",
        u"xterm",
        u"javascript",
        u"java",
        u"  javascript:alert(1)",
        u"\tmailto:x",
        u"vbscript:msgbox(1)",
        u"data:text/html,hi",
        u"ftp://h/x",
        u"smb://h/share",
        u"ssh://h",
        u"apt:xterm",
        u"http:x",
        u"http:/x",
        u"http:///x",
        u"http://",
        u"http:\\\\h\\x",
        u"httpx://h/",
        u"ht tp://h/",
        u"http://h/a b",
        u"http://h/a\nb",
        u"-http://h/",
    };
    for (const auto& address : addresses)
        Check(m_router, m_commands, m_handler, {address, true, {}, {}});
}

TEST_F(LinkRouterTest, WithoutCommandInterfaceInternalLinksAreStillCancelled)
{
    GLinkRouter router(nullptr, &m_handler);
    EXPECT_TRUE(router.Route(u"http://h/torvanelle_page_charts"));
    EXPECT_TRUE(router.Route(u"http://h/torvanelle_game_x_5"));
    EXPECT_TRUE(m_handler.opened.empty());
    EXPECT_FALSE(router.Route(u"javascript:x"));
    EXPECT_TRUE(router.Route(u"http://h/list_2.html"));
    EXPECT_EQ(m_handler.opened, std::vector<std::u16string>{u"http://h/list_2.html"});
}

TEST_F(LinkRouterTest, WithoutHandlerNothingIsOpened)
{
    GLinkRouter router(&m_commands, nullptr);
    EXPECT_TRUE(router.Route(u"http://h/list_2.html"));
    EXPECT_TRUE(router.Route(u"http://h/torvanelle_page_tuijian"));
    EXPECT_EQ(m_commands.Posted(), (std::vector<TPosted>{{command::kNewest, {}, 0}}));
}

TEST(LinkNameTest, LinkNamesAndSegments)
{
    const std::pair<const char16_t*, const char16_t*> names[] = {
        {u"http://h/a/b.html", u"b.html"},
        {u"http://h/a/", u""},
        {u"", u""},
        {u"a\\b/c", u"c"},
        {u"a/b\\c", u"c"},
        {u"about:blank", u"about:blank"},
        {u"http://h/x?a=/b", u"b"},
        {u"http://h/a_b?c#d", u"a_b?c#d"},
    };
    for (const auto& [address, name] : names)
        EXPECT_EQ(LinkNameOf(address), name) << U8(address);

    EXPECT_EQ(SplitLinkName(u"torvanelle_game_a_b_77"), (TArguments{u"torvanelle", u"game", u"a_b_77"}));
    EXPECT_EQ(SplitLinkName(u"a_b_"), (TArguments{u"a", u"b"}));
    EXPECT_EQ(SplitLinkName(u"a__b"), (TArguments{u"a", u"", u"b"}));
    EXPECT_EQ(SplitLinkName(u"_x"), (TArguments{u"", u"x"}));
}

} // namespace
