// quillmoor-catalogue as a real child process on a free loopback port,
// reached through libcurl like the client reaches it.

#include "CatalogueProcess.h"
#include "SampleServerSuite.h"
#include "catalogue/CatalogueData.h"
#include "platform/FileSystem.h"
#include "platform/Number.h"
#include "platform/Text.h"
#include "tests/support/TempFolder.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <thread>

namespace qm::test
{
namespace
{

using catalogue::TGame;

/// The client's address encoding, written out again here so that the
/// server's own encoder is checked against an independent one.
std::string Encode(const std::u16string& text)
{
    // Works byte by byte on the code page 936 form of the text, so each non-ASCII character
    // becomes as many %XX escapes as it has bytes.
    std::string out;
    // Iterating as unsigned char keeps bytes of 0x80 and above non-negative, both for std::isalnum
    // and for the nibble shifts below.
    for (unsigned char c : ToAnsi(text))
    {
        bool safe = std::isalnum(c) ||
                    std::string("!()*-.@[\\]^_`{|}~").find(static_cast<char>(c)) != std::string::npos;
        // The c < 0x80 test escapes every high byte even if std::isalnum accepts it under the
        // current locale.
        if (safe && c < 0x80)
        {
            out += static_cast<char>(c);
        }
        else
        {
            const char* digits = "0123456789ABCDEF";
            // Two uppercase hex digits follow the '%': byte 0x20 has high nibble 2 and low nibble
            // 0, giving "%20".
            out += '%';
            out += digits[c >> 4];
            out += digits[c & 15];
        }
    }
    return out;
}

std::string GameLink(const TGame& game)
{
    // The id goes after the last underscore, so an underscore inside the name is left as it is;
    // for example, name "Some Name" with id 1234 gives "torvanelle_game_Some%20Name_1234".
    return "torvanelle_game_" + Encode(game.name) + "_" + std::to_string(game.id);
}

/// The page bytes are code page 936: they survive a round trip through the
/// client's conversion unchanged.
bool IsGbk(const std::string& bytes)
{
    return ToAnsi(FromAnsi(bytes)) == bytes;
}

size_t Count(const std::string& text, const std::string& part)
{
    // Counts matches that do not overlap, because each search restarts just past the previous
    // match; counting "aa" in "aaaa" gives 2.
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++n;
    return n;
}

// These helpers all reach the shared sample server s_server, so every test in this fixture runs
// against the same process and data.
class CatalogueServerTest : public GSampleServerSuite
{
protected:
    static std::string Www() { return s_server->Host("www.quillmoor.localhost"); }
    static THttpReply Get(const std::string& path, const std::string& host = Www())
    {
        return Fetch("GET", "http://127.0.0.1:" + std::to_string(s_server->Port()) + path, host);
    }
    // Unlike Get, this goes through the named URL, and by default it sends OwnNavigationMarker()
    // as the body, as the client's marked POST does.
    static THttpReply Post(const std::string& path, const std::string& body = OwnNavigationMarker())
    {
        return Fetch("POST", s_server->Url("www.quillmoor.localhost", path), {}, body);
    }
    // Every catalogue page lives under /flash/clientweb/, which Page prefixes to the given name.
    static THttpReply Page(const std::string& page) { return Post("/flash/clientweb/" + page); }
};

// Generated pages; the same list is reused below to check that each one carries an exact
// Content-Length.
const char* const kPages[] = {"left.html",         "charts.html",  "bang/0_bang.html", "bang/7_bang.html",
                              "bang/13_bang.html", "subject.html", "list/1.html",      "list/13.html",
                              "list/0.html",       "tuijian.html", "search.php?type=0"};

TEST_F(CatalogueServerTest, PagesAnswerGetAndTheClientsMarkedPostAlike)
{
    // Requires a filled sample list, so the per-game loops in later tests cannot pass without
    // checking anything.
    ASSERT_GE(Games().size(), 30u);
    for (const char* page : kPages)
    {
        SCOPED_TRACE(page);
        THttpReply get = Get(std::string("/flash/clientweb/") + page);
        THttpReply post = Page(page);
        ASSERT_TRUE(get.transferred && post.transferred);
        EXPECT_EQ(get.status, 200);
        EXPECT_EQ(post.status, 200);
        // GET and POST must give byte-identical pages, so the method only decides whether a page
        // is answered, not what it holds.
        EXPECT_EQ(get.body, post.body);
        EXPECT_EQ(get.headers["content-type"], "text/html; charset=gbk");
        EXPECT_NE(post.body.find("<meta charset=\"gbk\">"), std::string::npos);
        EXPECT_TRUE(IsGbk(post.body));
        // Chinese text travels as code page 936 bytes, not UTF-8.
        EXPECT_NE(post.body.find(ToAnsi(u"游戏")), std::string::npos);
        // The UTF-8 form of the same word must be absent, which rules out a page that mixes
        // encodings.
        EXPECT_EQ(post.body.find(Utf16ToUtf8(u"游戏")), std::string::npos);
    }
}

TEST_F(CatalogueServerTest, LeftPaneLinksCategoriesChartsRecommendationsAndLocalPages)
{
    THttpReply left = Page("left.html");
    ASSERT_EQ(left.status, 200);
    // Categories are numbered from 1 to kCategoryCount inclusive; 0 is not a category here.
    for (int c = 1; c <= catalogue::kCategoryCount; ++c)
    {
        // The category name must follow the opening tag directly, in code page 936 bytes.
        std::string link =
            "<a href=\"torvanelle_caregory_" + std::to_string(c) + "\">" + ToAnsi(catalogue::CategoryName(c));
        EXPECT_NE(left.body.find(link), std::string::npos) << c;
    }
    for (const char* link :
         {"\"torvanelle_page_charts\"", "\"torvanelle_page_tuijian\"", "\"torvanelle_local_new\"",
          "\"torvanelle_local_old\"", "href=\"javascript:", "href=\"https://"})
        EXPECT_NE(left.body.find(link), std::string::npos) << link;
    // Only the "caregory" spelling is accepted; a link using the "category" spelling fails the
    // test.
    EXPECT_EQ(left.body.find("torvanelle_category_"), std::string::npos);
}

TEST_F(CatalogueServerTest, EveryGameIsLinkedWithTheInternalGameLink)
{
    THttpReply subject = Page("subject.html");
    // list/0.html is the all-games list, so like the subject page it must link every game.
    THttpReply all = Page("list/0.html");
    for (const TGame& game : Games())
    {
        SCOPED_TRACE(Utf16ToUtf8(game.name));
        std::string href = "href=\"" + GameLink(game) + "\"";
        EXPECT_NE(subject.body.find(href), std::string::npos);
        EXPECT_NE(all.body.find(href), std::string::npos);
        // The subject page also shows each game's picture by its numeric id.
        EXPECT_NE(subject.body.find("/flash/falshimg/" + std::to_string(game.id) + ".gif"),
                  std::string::npos);
    }
    // Names that need care in a link.
    const struct
    {
        const char16_t* name;
        const char* encodedPart;
    } kNames[] = {
        {u"泡泡 漂流", "%20"},
        {u"小熊_快跑", "_"},
        {u"超级跑跑。第二版", "%A1%A3"},
    };
    for (const auto& n : kNames)
    {
        std::string encoded = Encode(n.name);
        EXPECT_NE(encoded.find(n.encodedPart), std::string::npos);
        // Only the prefix and the encoded name are matched, plus the "_" that comes before the id.
        EXPECT_NE(subject.body.find("torvanelle_game_" + encoded + "_"), std::string::npos) << encoded;
    }
}

TEST_F(CatalogueServerTest, CategoryPagesHoldExactlyTheirGames)
{
    // Category 0 is left out here; its pages are the all-games ones checked elsewhere.
    for (int c = 1; c <= catalogue::kCategoryCount; ++c)
    {
        THttpReply list = Page("list/" + std::to_string(c) + ".html");
        THttpReply bang = Page("bang/" + std::to_string(c) + "_bang.html");
        ASSERT_EQ(list.status, 200);
        ASSERT_EQ(bang.status, 200);
        for (const TGame& game : Games())
        {
            bool inCategory = game.category == c;
            std::string href = "\"" + GameLink(game) + "\"";
            // The link must appear exactly when the game is in category c, on both the list page
            // and the chart page; a missing game and a stray one both fail.
            EXPECT_EQ(list.body.find(href) != std::string::npos, inCategory) << c << " " << game.id;
            EXPECT_EQ(bang.body.find(href) != std::string::npos, inCategory) << c << " " << game.id;
        }
    }
}

TEST_F(CatalogueServerTest, ChartsAndRecommendationsLinkGames)
{
    for (const char* page : {"charts.html", "tuijian.html", "bang/0_bang.html"})
        EXPECT_GE(Count(Page(page).body, "href=\"torvanelle_game_"), 10u) << page;
    // The most played game leads the charts and the side pane's top list.
    const TGame* top = &Games().front();
    // A strict > keeps the earliest entry on a tie, so the first game in list order with the most
    // plays is expected to lead.
    for (const TGame& game : Games())
        if (game.plays > top->plays)
            top = &game;
    for (const char* page : {"charts.html", "bang/0_bang.html"})
    {
        std::string body = Page(page).body;
        // The first game link in the page must sit exactly where the top game's link is, so the
        // top game is the leading entry.
        EXPECT_EQ(body.find("torvanelle_game_"), body.find(GameLink(*top))) << page;
    }
}

TEST_F(CatalogueServerTest, SearchMatchesCodePage936KeywordsInEachType)
{
    // Covers a single character, a name with a space, a name with an underscore, and a longer
    // phrase.
    const char16_t* const kKeywords[] = {u"星", u"泡泡 漂流", u"小熊_", u"第二版", u"不存在的游戏"};
    for (const char16_t* keyword : kKeywords)
    {
        // Type 0 means all categories, as the match rule below shows; types 1 to kCategoryCount
        // filter by category.
        for (int type = 0; type <= catalogue::kCategoryCount; ++type)
        {
            SCOPED_TRACE(Utf16ToUtf8(keyword) + " type " + std::to_string(type));
            THttpReply reply =
                Page("search.php?keyword=" + Encode(keyword) + "&type=" + std::to_string(type));
            ASSERT_EQ(reply.status, 200);
            // The expected count is worked out independently by a substring match on the name and
            // the category rule, and then compared with the page's own count sentence.
            size_t expected = 0;
            for (const TGame& game : Games())
            {
                bool match =
                    game.name.find(keyword) != std::u16string::npos && (type == 0 || game.category == type);
                expected += match ? 1 : 0;
                EXPECT_EQ(reply.body.find("\"" + GameLink(game) + "\"") != std::string::npos, match)
                    << game.id;
            }
            // The page has to state the count in this sentence, encoded in code page 936.
            EXPECT_NE(
                reply.body.find(ToAnsi(u"找到 " + ToDecimal(static_cast<int64_t>(expected)) + u" 个游戏")),
                std::string::npos);
        }
    }
    // The keyword "星" is in several categories' names.
    EXPECT_GE(Count(Page("search.php?keyword=%D0%C7&type=0").body, "href=\"torvanelle_game_"), 4u);
}

TEST_F(CatalogueServerTest, SearchEdgeCases)
{
    // A plus sign is a space too; an empty keyword lists the whole type.
    EXPECT_NE(Page("search.php?keyword=" + Encode(u"泡泡") + "+" + Encode(u"漂流") + "&type=0")
                  .body.find(ToAnsi(u"找到 1 个游戏")),
              std::string::npos);
    // With no keyword, type 3 lists all of category 3; entries are counted by their class="game"
    // markers.
    THttpReply whole = Page("search.php?type=3");
    size_t inThree = 0;
    for (const TGame& game : Games())
        inThree += game.category == 3 ? 1 : 0;
    EXPECT_EQ(Count(whole.body, "class=\"game\""), inThree);
    // An unknown type searches everything; markup in the keyword is shown as text.
    EXPECT_EQ(Count(Page("search.php?type=99").body, "class=\"game\""), Games().size());
    THttpReply markup = Page("search.php?keyword=%3Cscript%3Ealert(1)%3C%2Fscript%3E&type=0");
    // The keyword is echoed back HTML-escaped, so no live script tag reaches the page.
    EXPECT_EQ(markup.body.find("<script>"), std::string::npos);
    EXPECT_NE(markup.body.find("&lt;script&gt;"), std::string::npos);
}

TEST_F(CatalogueServerTest, HostHeaderChoosesCatalogueOrMirror)
{
    const std::string page = "/flash/clientweb/left.html";
    const std::string movie = "/game/1001.swf";
    // A case table: the catalogue name matches in any letter case; the dla, dlb, dlg and dlh
    // mirrors serve movies only; a bare "dl" or another domain is unknown; and loopback names
    // serve both roles.
    const struct
    {
        std::string host;
        std::string path;
        long status;
    } kCases[] = {
        {Www(), page, 200},
        {s_server->Host("WWW.Quillmoor.LOCALHOST"), page, 200},
        {"www.quillmoor.localhost", page, 200},
        {Www(), movie, 404},
        {s_server->Host("dla.quillmoor.localhost"), movie, 200},
        {s_server->Host("dlb.quillmoor.localhost"), movie, 200},
        {s_server->Host("dlg.quillmoor.localhost"), movie, 200},
        {s_server->Host("dlh.quillmoor.localhost"), movie, 200},
        {s_server->Host("dlh.quillmoor.localhost"), page, 404},
        {s_server->Host("dlh.quillmoor.localhost"), "/flash/falshimg/1001.gif", 404},
        {s_server->Host("dl.quillmoor.localhost"), movie, 404},
        {s_server->Host("dla.other.localhost"), movie, 404},
        {s_server->Host("www.example.com"), page, 404},
        {s_server->Host("www.example.com"), movie, 404},
        {s_server->Host("127.0.0.1"), page, 200},
        {s_server->Host("127.0.0.1"), movie, 200},
        {s_server->Host("localhost"), page, 200},
    };
    // The bytes the mirrors must return, read from the sample folder itself.
    std::string swf = ReadAll(SampleCatalogue() + "game/1001.swf");
    for (const auto& c : kCases)
    {
        THttpReply reply = Get(c.path, c.host);
        EXPECT_EQ(reply.status, c.status) << c.host << c.path;
        // Bodies are compared only for successful movie requests; pages are checked elsewhere.
        if (c.status == 200 && c.path == movie)
        {
            EXPECT_EQ(reply.body, swf) << c.host;
        }
    }
    // The mirror host names resolve to loopback by themselves.
    THttpReply named = Fetch("GET", s_server->Url("dlb.quillmoor.localhost", movie));
    EXPECT_EQ(named.status, 200);
    EXPECT_EQ(named.body, swf);
}

TEST_F(CatalogueServerTest, EveryFileCarriesItsExactContentLength)
{
    struct TFile
    {
        std::string host;
        std::string path;
        std::string onDisk; // empty: generated by the server
    };
    std::vector<TFile> files;
    // Each game has three files: a description, a picture, and a movie fetched through a mirror
    // host.
    for (const TGame& game : Games())
    {
        std::string n = std::to_string(game.id);
        files.push_back({Www(), "/flash/clientweb/text/" + n + ".txt", "text/" + n + ".txt"});
        files.push_back({Www(), "/flash/falshimg/" + n + ".gif", "falshimg/" + n + ".gif"});
        files.push_back(
            {s_server->Host("dlg.quillmoor.localhost"), "/game/" + n + ".swf", "game/" + n + ".swf"});
    }
    files.push_back({Www(), "/flash/clientweb/searver.js", "searver.js"});
    files.push_back({Www(), "/flash/rivgame/QuillmoorSetup.sh", "rivgame/QuillmoorSetup.sh"});
    files.push_back(
        {Www(), "/flash/rivgame/install_flash_player_ax.exe", "rivgame/install_flash_player_ax.exe"});
    // config.ini is generated from the options, so there is no file on disk to compare it with.
    files.push_back({Www(), "/flash/rivgame/config.ini", ""});
    for (const char* page : kPages)
        files.push_back({Www(), std::string("/flash/clientweb/") + page, ""});

    for (const TFile& file : files)
    {
        SCOPED_TRACE(file.path);
        THttpReply reply = Get(file.path, file.host);
        ASSERT_TRUE(reply.transferred);
        EXPECT_EQ(reply.status, 200);
        // A chunked reply would have no fixed length, so Transfer-Encoding must be absent and
        // exactly one Content-Length must equal the received body size.
        EXPECT_EQ(reply.headers.count("transfer-encoding"), 0u);
        ASSERT_EQ(reply.headers.count("content-length"), 1u);
        EXPECT_EQ(reply.headers["content-length"], std::to_string(reply.body.size()));
        EXPECT_GT(reply.body.size(), 0u);
        if (!file.onDisk.empty())
        {
            // Files that come from the folder must be sent byte for byte.
            EXPECT_EQ(reply.body, ReadAll(SampleCatalogue() + file.onDisk));
        }
    }
}

TEST_F(CatalogueServerTest, DescriptionsAndPicturesHaveTheirKinds)
{
    const TGame& game = Games().front();
    std::string n = std::to_string(game.id);
    THttpReply text = Get("/flash/clientweb/text/" + n + ".txt");
    // The description declares gbk and holds the game's name in code page 936 bytes.
    EXPECT_NE(text.body.find("charset=\"gbk\""), std::string::npos);
    EXPECT_NE(text.body.find(ToAnsi(game.name)), std::string::npos);
    EXPECT_TRUE(IsGbk(text.body));
    THttpReply gif = Get("/flash/falshimg/" + n + ".gif");
    EXPECT_EQ(gif.headers["content-type"], "image/gif");
    // "GIF89a" is the GIF signature; "FWS" below is the signature of an uncompressed SWF.
    EXPECT_EQ(gif.body.substr(0, 6), "GIF89a");
    THttpReply swf = Get("/game/" + n + ".swf", s_server->Host("dla.quillmoor.localhost"));
    EXPECT_EQ(swf.headers["content-type"], "application/x-shockwave-flash");
    EXPECT_EQ(swf.body.substr(0, 3), "FWS");
}

TEST_F(CatalogueServerTest, MirrorListStartsWithTheStoredForm)
{
    THttpReply js = Get("/flash/clientweb/searver.js");
    ASSERT_EQ(js.status, 200);
    // The body starts with the default mirror line "b,a,g|h" ended by CRLF, followed by more text
    // that stays within 4096 bytes.
    EXPECT_EQ(js.body.substr(0, 9), "b,a,g|h\r\n");
    EXPECT_GT(js.body.size(), 9u);
    EXPECT_LE(js.body.size(), 4096u);
}

TEST_F(CatalogueServerTest, MaintenanceFolderPublishesTheVersionAndItsFiles)
{
    THttpReply ini = Get("/flash/rivgame/config.ini");
    ASSERT_EQ(ini.status, 200);
    // The whole file is fixed, with CRLF line ends; the version matches the default that
    // ParseOptions reports.
    EXPECT_EQ(ini.body, "[LoadInfo]\r\nVersionNo=1.0.1.1369\r\nLoadAddress=QuillmoorSetup.sh\r\n");
    THttpReply setup = Get("/flash/rivgame/QuillmoorSetup.sh");
    EXPECT_EQ(setup.status, 200);
    // The sample setup script and player both start with "#!".
    EXPECT_EQ(setup.body.substr(0, 2), "#!");
    THttpReply player = Get("/flash/rivgame/install_flash_player_ax.exe");
    EXPECT_EQ(player.status, 200);
    EXPECT_EQ(player.body.substr(0, 2), "#!");
}

TEST_F(CatalogueServerTest, UnknownPathsAndFilesOutsideTheLayoutGet404)
{
    // Covers the root, bare folders, category 14 past the last one, ids that are not numbers,
    // unknown ids, link names used as paths, a wrong extension, "..", a hidden name, and the game
    // list itself.
    const char* const kPaths[] = {
        "/",
        "/flash/clientweb/",
        "/flash/clientweb/nothing.html",
        "/flash/clientweb/list/14.html",
        "/flash/clientweb/list/x.html",
        "/flash/clientweb/bang/99_bang.html",
        "/flash/clientweb/text/abc.txt",
        "/flash/clientweb/text/99999.txt",
        "/flash/clientweb/torvanelle_game_abc_1",
        "/flash/falshimg/1001.png",
        "/flash/falshimg/../clientweb/left.html",
        "/flash/rivgame/",
        "/flash/rivgame/../games.txt",
        "/flash/rivgame/.hidden",
        "/flash/rivgame/missing.exe",
        "/flash/clientweb/games.txt",
        "/games.txt",
    };
    for (const char* path : kPaths)
        EXPECT_EQ(Get(path).status, 404) << path;
    // The mirror host refuses the same kinds of path: "..", a wrong extension, and an unknown id.
    EXPECT_EQ(Get("/game/../games.txt", s_server->Host("dla.quillmoor.localhost")).status, 404);
    EXPECT_EQ(Get("/game/1001.txt", s_server->Host("dla.quillmoor.localhost")).status, 404);
    EXPECT_EQ(Get("/game/99999.swf", s_server->Host("dla.quillmoor.localhost")).status, 404);
}

TEST_F(CatalogueServerTest, FilesAreNotPosted)
{
    // Pages accept POST, but folder files and config.ini answer 405, as does any other method such
    // as DELETE.
    EXPECT_EQ(Post("/flash/clientweb/text/1001.txt").status, 405);
    EXPECT_EQ(Post("/flash/rivgame/config.ini").status, 405);
    EXPECT_EQ(Fetch("DELETE", s_server->Url("www.quillmoor.localhost", "/flash/clientweb/left.html")).status,
              405);
}

TEST_F(CatalogueServerTest, LogHasOneLinePerRequest)
{
    Post("/flash/clientweb/charts.html?marker=1");
    Get("/game/1002.swf", s_server->Host("dlh.quillmoor.localhost"));
    // Each line holds the method, the Host value, the target and a final number, which is 26 for
    // the POST with its default body and 0 for the GET without a body.
    const std::string expected[] = {
        "POST " + Www() + " /flash/clientweb/charts.html?marker=1 26",
        "GET " + s_server->Host("dlh.quillmoor.localhost") + " /game/1002.swf 0",
    };
    // The line is written once the answer has gone out: allow it a moment.
    std::string log;
    // Polls up to 100 times at 20 ms, about two seconds, until the second request's line appears,
    // then checks that both lines are there in full.
    for (int i = 0; i < 100; ++i)
    {
        log = RequestLog();
        if (log.find(expected[1]) != std::string::npos)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    for (const std::string& line : expected)
        EXPECT_NE(log.find(line + "\n"), std::string::npos) << line << "\n" << log;
}

// ----------------------------------------------------------- own processes

TEST(CatalogueProgramTest, OptionsChangeWhatIsPublished)
{
    // Starts a separate process with its own options, so the shared sample server is left
    // untouched.
    GCatalogueProcess server(
        {"--version", "1.0.1.1370", "--mirrors", "x,y|z", "--load-address", "setup/New.sh"});
    // A zero port means the process did not come up, and the test stops there.
    ASSERT_NE(server.Port(), 0);
    THttpReply ini = Fetch("GET", server.Url("www.quillmoor.localhost", "/flash/rivgame/config.ini"));
    EXPECT_EQ(ini.body, "[LoadInfo]\r\nVersionNo=1.0.1.1370\r\nLoadAddress=setup/New.sh\r\n");
    THttpReply js = Fetch("GET", server.Url("www.quillmoor.localhost", "/flash/clientweb/searver.js"));
    // The --mirrors value replaces the default first line of searver.js.
    EXPECT_EQ(js.body.substr(0, 7), "x,y|z\r\n");
}

TEST(CatalogueProgramTest, ServesAFolderOfItsOwn)
{
    GTempFolder folder;
    // Game 5 is valid, game 6 has category 14, which is out of range, and game 7's name contains a
    // '|' that stays part of the name.
    folder.Write("games.txt", "# my games\n"
                              "5|2|10|2026-01-01|My Game\n"
                              "6|14|10|2026-01-01|Bad Category\n"
                              "7|3|99|2026-02-01|另一个 游戏|带竖线\n");
    folder.Write("game/5.swf", "FWS-not-really");
    folder.Write("text/5.txt", "hello");
    // --host gives the catalogue a different name; the mirror names follow its domain, as
    // "dlq.example.lan" shows below.
    GCatalogueProcess server({"--data", folder.Path(), "--host", "games.example.lan"});
    ASSERT_NE(server.Port(), 0);
    std::string base = "http://127.0.0.1:" + std::to_string(server.Port());
    THttpReply list = Fetch("GET", base + "/flash/clientweb/list/0.html", server.Host("games.example.lan"));
    EXPECT_NE(list.body.find("\"torvanelle_game_My%20Game_5\""), std::string::npos);
    EXPECT_NE(list.body.find("\"torvanelle_game_" + Encode(u"另一个 游戏|带竖线") + "_7\""),
              std::string::npos);
    // The line with an unusable category is dropped, not shown.
    EXPECT_EQ(list.body.find("Bad Category"), std::string::npos);
    EXPECT_EQ(Fetch("GET", base + "/game/5.swf", server.Host("dlq.example.lan")).body, "FWS-not-really");
    EXPECT_EQ(Fetch("GET", base + "/flash/clientweb/text/5.txt", server.Host("games.example.lan")).body,
              "hello");
    // Once --host is set, the default catalogue name is no longer served.
    EXPECT_EQ(
        Fetch("GET", base + "/flash/clientweb/left.html", server.Host("www.quillmoor.localhost")).status,
        404);
    // Without a searver.js of its own the folder publishes the default list.
    EXPECT_EQ(Fetch("GET", base + "/flash/clientweb/searver.js", server.Host("games.example.lan"))
                  .body.substr(0, 9),
              "b,a,g|h\r\n");
}

TEST(CatalogueProgramTest, PicksUpAnEditedGameList)
{
    GTempFolder folder;
    // Write returns the written file's path, which is needed below to change its time and to
    // remove it.
    std::string list = folder.Write("games.txt", "5|2|10|2026-01-01|First\n");
    GCatalogueProcess server({"--data", folder.Path()});
    ASSERT_NE(server.Port(), 0);
    auto page = [&]
    { return Fetch("GET", server.Url("www.quillmoor.localhost", "/flash/clientweb/list/0.html")).body; };
    ASSERT_NE(page().find("torvanelle_game_First_5"), std::string::npos);

    folder.Write("games.txt", "5|2|10|2026-01-01|First\n8|3|10|2026-01-02|Second\n");
    // A time of its own, so the change shows whatever the file system's clock grain.
    std::filesystem::last_write_time(list, std::filesystem::last_write_time(list) + std::chrono::seconds(5));
    bool seen = false;
    // Polls up to 50 times at 100 ms, about five seconds, for the new game to show up.
    for (int i = 0; i < 50 && !seen; ++i)
    {
        seen = page().find("torvanelle_game_Second_8") != std::string::npos;
        if (!seen)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_TRUE(seen);

    // A list that goes away leaves the catalogue as it was.
    std::filesystem::remove(list);
    // Waits a little over a second before checking that both games are still listed after the file
    // is removed.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    std::string after = page();
    EXPECT_NE(after.find("torvanelle_game_First_5"), std::string::npos);
    EXPECT_NE(after.find("torvanelle_game_Second_8"), std::string::npos);
}

TEST(CatalogueProgramTest, StopsCleanlyOnSigintAndSigterm)
{
    for (int signal : {SIGINT, SIGTERM})
    {
        GCatalogueProcess server;
        ASSERT_NE(server.Port(), 0);
        // An open keep-alive connection must not hold the stop up for long.
        EXPECT_EQ(Fetch("GET", server.Url("www.quillmoor.localhost", "/flash/clientweb/left.html")).status,
                  200);
        // StopWith returns the wait status, or -1 if the process did not end after the signal.
        int status = server.StopWith(signal);
        ASSERT_NE(status, -1) << "did not stop on signal " << signal;
        // Both SIGINT and SIGTERM must lead to a normal exit with code 0.
        EXPECT_TRUE(WIFEXITED(status)) << signal;
        EXPECT_EQ(WEXITSTATUS(status), 0) << signal;
    }
}

TEST(CatalogueProgramTest, UsageErrorsAndABusyPortFail)
{
    // Exit codes: 0 for --help, 2 for every usage error in the table, and 1 for a data folder
    // without a game list or a port already in use.
    EXPECT_EQ(RunCatalogueToExit({"--help"}), 0);
    const std::vector<std::string> kBad[] = {
        {"--nonsense"},
        {"--port"},
        {"--port", "70000"},
        {"--port", "12ab"},
        {"--version", "1 2"},
        {"--mirrors", "a\nb"},
        {"--load-address", "../x"},
        {"--host", "a/b"},
    };
    for (const auto& args : kBad)
        EXPECT_EQ(RunCatalogueToExit(args), 2) << args[0];
    GTempFolder empty;
    EXPECT_EQ(RunCatalogueToExit({"--port", "0", "--data", empty.Path()}), 1);

    GCatalogueProcess first;
    ASSERT_NE(first.Port(), 0);
    // A second server asked for the first one's port must fail with 1.
    EXPECT_EQ(RunCatalogueToExit({"--port", std::to_string(first.Port())}), 1);
}

} // namespace
} // namespace qm::test
