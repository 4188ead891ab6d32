// The catalogue's own logic without a socket: link encoding, the game list,
// host roles, request dispatch over a real folder, and the command line.

#include "catalogue/CatalogueSite.h"

#include "catalogue/CatalogueData.h"
#include "catalogue/CatalogueOptions.h"
#include "catalogue/LinkText.h"
#include "platform/Text.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

namespace qm::catalogue
{
namespace
{

// Characters outside the client's safe set are escaped with uppercase hex, and non-ASCII
// characters are escaped byte by byte in their code page 936 form.
TEST(LinkTextTest, EncodesCodePage936BytesLikeTheClient)
{
    const struct
    {
        const char16_t* text;
        const char* encoded;
    } kCases[] = {
        {u"", ""},
        {u"a b", "a%20b"},
        {u"!*().-_~@[]^`{|}", "!*().-_~@[]^`{|}"},
        {u"a\\b", "a%5Cb"}, // a browser would read a raw backslash as a path separator
        {u"/?&=+", "%2F%3F%26%3D%2B"},
        {u"\"#$%',:;<>", "%22%23%24%25%27%2C%3A%3B%3C%3E"},
        {u"\r\n\x7f", "%0D%0A%7F"},
        {u"星", "%D0%C7"},
        {u"超级。版", "%B3%AC%BC%B6%A1%A3%B0%E6"},
        {u"\u00e9", "%A8%A6"},
        {u"\U0001F600", "%3F"}, // no code page 936 form: one '?'
    };
    for (const auto& c : kCases)
        EXPECT_EQ(EncodeForAddress(c.text), c.encoded) << c.encoded;
}

// Lowercase hex is accepted and '+' becomes a space; an incomplete or non-hex escape stays
// literal, so "%%41" keeps the first '%' and decodes the rest to "A".
TEST(LinkTextTest, DecodesEscapesAndPlus)
{
    const struct
    {
        const char* text;
        const char* bytes;
    } kCases[] = {
        {"%4a%4A", "JJ"}, {"a+b", "a b"},         {"%4", "%4"}, {"%", "%"},     {"%zz1", "%zz1"},
        {"100%", "100%"}, {"%D0%C7", "\xD0\xC7"}, {"%2B", "+"}, {"%%41", "%A"},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(DecodeFromAddress(c.text), c.bytes) << c.text;
    // Encoding and then decoding must give back each name, including one with a literal '+' and
    // '%'.
    for (const char16_t* name : {u"泡泡 漂流", u"小熊_快跑", u"超级跑跑。第二版", u"a+b%c"})
        EXPECT_EQ(FromAnsi(DecodeFromAddress(EncodeForAddress(name))), name);
}

TEST(LinkTextTest, LinkNamesAndQueryValues)
{
    // The underscore in the name stays literal, so the id is found after the last underscore.
    EXPECT_EQ(GameLinkName(u"a_b", 77), "torvanelle_game_a_b_77");
    EXPECT_EQ(GameLinkName(u"Some Name", 1234), "torvanelle_game_Some%20Name_1234");
    EXPECT_EQ(CategoryLinkName(3), "torvanelle_caregory_3");

    // QueryValue returns the raw value without decoding it: nullopt if the name is absent, an
    // empty string for a name with no '=', the first of repeated names, the value cut at '#', and
    // a match only on the whole name.
    const struct
    {
        const char* target;
        const char* name;
        std::optional<std::string> value;
    } kCases[] = {
        {"/s.php?keyword=a%20b&type=2", "keyword", "a%20b"},
        {"/s.php?keyword=a%20b&type=2", "type", "2"},
        {"/s.php?type=2", "keyword", std::nullopt},
        {"/s.php", "type", std::nullopt},
        {"/s.php?type", "type", ""},
        {"/s.php?type=1&type=2", "type", "1"},
        {"/s.php?type=3#top", "type", "3"},
        {"/s.php?xtype=3", "type", std::nullopt},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(QueryValue(c.target, c.name), c.value) << c.target << " " << c.name;
    // All five characters &, <, >, " and ' are escaped.
    EXPECT_EQ(EscapeHtml(u"<a href=\"x\">&'"), u"&lt;a href=&quot;x&quot;&gt;&amp;&#39;");
}

TEST(CatalogueDataTest, ReadsTheListAndReportsUnusableLines)
{
    // Lines count from 1, the BOM line included; the first problem is the "Bad id" line, number 6.
    GCatalogueData data = GCatalogueData::Parse("\xEF\xBB\xBF# comment\r\n"
                                                "\r\n"
                                                "1|1|5|2026-01-02|One\r\n"
                                                "2|13|9|2026-03-01|Two|with bar\n"
                                                "   # indented comment\n"
                                                "x|1|5|2026-01-01|Bad id\n"
                                                "0|1|5|2026-01-01|Zero id\n"
                                                "3|0|5|2026-01-01|Category 0\n"
                                                "4|14|5|2026-01-01|Category 14\n"
                                                "5|2|-1|2026-01-01|Negative plays\n"
                                                "6|2|5|2026-01-01|\n"
                                                "1|2|5|2026-01-01|Repeated id\n"
                                                "7|2|9|2026-01-01|三号");
    ASSERT_EQ(data.Games().size(), 3u);
    EXPECT_EQ(data.Games()[0].name, u"One");
    EXPECT_EQ(data.Games()[1].name, u"Two|with bar");
    // Category 13 is accepted while 14 is rejected, so the valid range is 1 to 13.
    EXPECT_EQ(data.Games()[1].category, 13);
    EXPECT_EQ(data.Games()[2].name, u"三号");
    EXPECT_EQ(data.Problems().size(), 7u);
    EXPECT_EQ(data.Problems().front().rfind("line 6:", 0), 0u) << data.Problems().front();
}

TEST(CatalogueDataTest, OrdersAndSearches)
{
    GCatalogueData data = GCatalogueData::Parse("1|1|5|2026-01-02|Alpha\n"
                                                "2|2|9|2026-03-01|beta Alpha\n"
                                                "3|1|9|2026-02-01|Gamma\n"
                                                "4|1|1|2026-04-01|星星\n");
    auto ids = [](const std::vector<TGame>& games)
    {
        std::vector<int32_t> out;
        for (const TGame& g : games)
            out.push_back(g.id);
        return out;
    };
    // Category 0 means all games, and plays 9, 9, 5 and 1 give the order 2, 3, 1, 4.
    EXPECT_EQ(ids(data.MostPlayed(0, 10)), (std::vector<int32_t>{2, 3, 1, 4})); // ties keep list order
    // In category 1, plays 9 for game 3 and 5 for game 1 fill the two places.
    EXPECT_EQ(ids(data.MostPlayed(1, 2)), (std::vector<int32_t>{3, 1}));
    // Ordered by date, newest first: 04-01 (game 4), 03-01 (game 2), 02-01 (game 3).
    EXPECT_EQ(ids(data.Newest(3)), (std::vector<int32_t>{4, 2, 3}));
    // ASCII letters match in any case, and a type other than 0 filters by category.
    EXPECT_EQ(ids(data.Search(u"ALPHA", 0)), (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(ids(data.Search(u"alpha", 2)), (std::vector<int32_t>{2}));
    EXPECT_EQ(ids(data.Search(u"星", 0)), (std::vector<int32_t>{4}));
    // An empty keyword gives the whole category in list order.
    EXPECT_EQ(ids(data.Search(u"", 1)), (std::vector<int32_t>{1, 3, 4}));
    EXPECT_EQ(CategoryName(1), u"动作类");
    EXPECT_EQ(CategoryName(13), u"双人类");
}

class CatalogueSiteTest : public ::testing::Test
{
protected:
    // The folder has one file of each kind, a nested file under rivgame, and a root file that the
    // layout never serves; the site knows only game 12 in category 4.
    CatalogueSiteTest()
    {
        m_folder.Write("game/12.swf", "FWS movie");
        m_folder.Write("text/12.txt", "text");
        m_folder.Write("falshimg/12.gif", "GIF89a");
        m_folder.Write("rivgame/QuillmoorSetup.sh", "#!/bin/sh\n");
        m_folder.Write("rivgame/sub/inner.bin", "inner");
        m_folder.Write("secret.txt", "not served");
        TSiteOptions options;
        options.dataFolder = m_folder.Path16();
        m_site = std::make_unique<GCatalogueSite>(options, GCatalogueData::Parse("12|4|1|2026-01-01|十二\n"));
    }
    TSiteResponse Get(const std::string& host, const std::string& target) const
    {
        return m_site->Handle({"GET", host, target});
    }

    test::GTempFolder m_folder;
    std::unique_ptr<GCatalogueSite> m_site;
};

// The port is dropped and the name is matched in any case; a mirror is "dl" plus at least one
// character before the domain, loopback names and an empty host serve both roles, and "1.2.3" is
// unknown.
TEST_F(CatalogueSiteTest, HostRoles)
{
    const struct
    {
        const char* host;
        EHostRole role;
    } kCases[] = {
        {"www.quillmoor.localhost:8408", EHostRole::Catalogue},
        {"WWW.QUILLMOOR.LOCALHOST", EHostRole::Catalogue},
        {"dla.quillmoor.localhost:8408", EHostRole::Mirror},
        {"dlH.quillmoor.localhost:1", EHostRole::Mirror},
        {"dlmirror-2.quillmoor.localhost", EHostRole::Mirror},
        {"dl.quillmoor.localhost:8408", EHostRole::Unknown},
        {"dla.quillmoor.localhost.evil:80", EHostRole::Unknown},
        {"xdla.quillmoor.localhost", EHostRole::Unknown},
        {"quillmoor.localhost", EHostRole::Unknown},
        {"127.0.0.1:8408", EHostRole::Both},
        {"127.0.0.1", EHostRole::Both},
        {"localhost:8408", EHostRole::Both},
        {"[::1]:8408", EHostRole::Both},
        {"", EHostRole::Both},
        {"1.2.3", EHostRole::Unknown},
        {"www.example.com", EHostRole::Unknown},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(m_site->RoleOf(c.host), c.role) << c.host;
}

// A bare IP address given as the catalogue host gets both roles, so it serves movies too.
TEST_F(CatalogueSiteTest, AnAddressAsCatalogueHostAlsoServesMovies)
{
    TSiteOptions options;
    options.dataFolder = m_folder.Path16();
    options.catalogueHost = "192.168.7.2";
    GCatalogueSite site(options, GCatalogueData::Parse("12|4|1|2026-01-01|x\n"));
    EXPECT_EQ(site.RoleOf("192.168.7.2:8408"), EHostRole::Both);
    EXPECT_EQ(site.Handle({"GET", "192.168.7.2:8408", "/game/12.swf"}).status, 200);
    EXPECT_EQ(site.Handle({"GET", "192.168.7.2:8408", "/flash/clientweb/left.html"}).status, 200);
}

// Movies are served only to mirrors and pages only to the catalogue; rivgame serves nested files
// but not folders, and "..", "//", a trailing slash, a signed id and root files are all refused.
TEST_F(CatalogueSiteTest, ServesTheFolderByLayoutOnly)
{
    const struct
    {
        const char* host;
        const char* target;
        int status;
        const char* body; // nullptr: not compared
    } kCases[] = {
        {"dla.quillmoor.localhost", "/game/12.swf", 200, "FWS movie"},
        {"127.0.0.1:1", "/game/12.swf", 200, "FWS movie"},
        {"www.quillmoor.localhost", "/game/12.swf", 404, nullptr},
        {"www.quillmoor.localhost", "/flash/clientweb/text/12.txt", 200, "text"},
        {"www.quillmoor.localhost", "/flash/falshimg/12.gif", 200, "GIF89a"},
        {"www.quillmoor.localhost", "/flash/rivgame/QuillmoorSetup.sh", 200, "#!/bin/sh\n"},
        {"www.quillmoor.localhost", "/flash/rivgame/sub/inner.bin", 200, "inner"},
        {"www.quillmoor.localhost", "/flash/rivgame/sub", 404, nullptr},
        {"www.quillmoor.localhost", "/flash/rivgame/sub/../../secret.txt", 404, nullptr},
        {"www.quillmoor.localhost", "/flash/rivgame//QuillmoorSetup.sh", 404, nullptr},
        {"www.quillmoor.localhost", "/flash/clientweb/text/12.txt/", 404, nullptr},
        {"www.quillmoor.localhost", "/flash/clientweb/text/-12.txt", 404, nullptr},
        {"www.quillmoor.localhost", "/secret.txt", 404, nullptr},
        {"dla.quillmoor.localhost", "/flash/clientweb/text/12.txt", 404, nullptr},
        {"www.quillmoor.localhost", "/flash/rivgame/config.ini", 200,
         "[LoadInfo]\r\nVersionNo=1.0.1.1369\r\nLoadAddress=QuillmoorSetup.sh\r\n"},
    };
    for (const auto& c : kCases)
    {
        TSiteResponse r = Get(c.host, c.target);
        EXPECT_EQ(r.status, c.status) << c.host << c.target;
        if (c.body != nullptr)
        {
            EXPECT_EQ(r.body, c.body) << c.target;
        }
    }
    // Without a searver.js of the folder the default mirror list is published.
    EXPECT_EQ(Get("www.quillmoor.localhost", "/flash/clientweb/searver.js").body.substr(0, 9), "b,a,g|h\r\n");
    // An unknown method gets 405, while HEAD on a mirror movie succeeds.
    EXPECT_EQ(m_site->Handle({"PUT", "www.quillmoor.localhost", "/flash/clientweb/left.html"}).status, 405);
    EXPECT_EQ(m_site->Handle({"HEAD", "dlb.quillmoor.localhost", "/game/12.swf"}).status, 200);
}

TEST_F(CatalogueSiteTest, PagesAreMadeOnceAndFilesAreAnsweredByPath)
{
    const char* const kPages[] = {"/flash/clientweb/left.html", "/flash/clientweb/list/4.html",
                                  "/flash/clientweb/search.php?keyword=%CA%AE&type=0",
                                  "/flash/rivgame/config.ini"};
    for (const char* page : kPages)
    {
        // Answer gives either a shared pointer to generated bytes or a path to a file in the
        // folder, never both for these pages.
        TSiteAnswer first = m_site->Answer({"POST", "www.quillmoor.localhost", page});
        TSiteAnswer again = m_site->Answer({"GET", "www.quillmoor.localhost", page});
        // config.ini refuses POST just as folder files do, while the pages accept it.
        ASSERT_EQ(first.status, page == std::string("/flash/rivgame/config.ini") ? 405 : 200) << page;
        ASSERT_EQ(again.status, 200) << page;
        ASSERT_TRUE(again.body && again.file.empty()) << page;
        if (first.status == 200)
        {
            // The same bytes handed out again, not made again.
            EXPECT_EQ(first.body.get(), again.body.get()) << page;
        }
        // Answer and Handle must agree on the page bytes.
        EXPECT_EQ(*again.body, Get("www.quillmoor.localhost", page).body) << page;
    }
    // Another site (a changed list) makes its pages afresh.
    TSiteOptions options;
    options.dataFolder = m_folder.Path16();
    // A new site with only game 13 must link 13 and not 12 on the same category page.
    GCatalogueSite changed(options, GCatalogueData::Parse("13|4|1|2026-01-01|十三\n"));
    std::string list =
        *changed.Answer({"GET", "www.quillmoor.localhost", "/flash/clientweb/list/4.html"}).body;
    EXPECT_NE(list.find("torvanelle_game_%CA%AE%C8%FD_13\""), std::string::npos);
    EXPECT_EQ(list.find("torvanelle_game_%CA%AE%B6%FE_12\""), std::string::npos);

    const struct
    {
        const char* host;
        const char* target;
        const char* file; // below the folder
    } kFiles[] = {
        {"dla.quillmoor.localhost", "/game/12.swf", "game/12.swf"},
        {"www.quillmoor.localhost", "/flash/clientweb/text/12.txt", "text/12.txt"},
        {"www.quillmoor.localhost", "/flash/falshimg/12.gif", "falshimg/12.gif"},
        {"www.quillmoor.localhost", "/flash/rivgame/sub/inner.bin", "rivgame/sub/inner.bin"},
        // Answered by path whether or not it is there: the server opens it.
        {"www.quillmoor.localhost", "/flash/falshimg/99.gif", "falshimg/99.gif"},
    };
    for (const auto& f : kFiles)
    {
        // Folder files come back as a path and no body, even when the file does not exist.
        TSiteAnswer answer = m_site->Answer({"GET", f.host, f.target});
        EXPECT_EQ(answer.status, 200) << f.target;
        EXPECT_FALSE(answer.body) << f.target;
        EXPECT_EQ(answer.file, m_folder.Path16() + Utf8ToUtf16(f.file)) << f.target;
    }
    // Handle, unlike Answer, reports the missing file as 404.
    EXPECT_EQ(Get("www.quillmoor.localhost", "/flash/falshimg/99.gif").status, 404);
}

TEST_F(CatalogueSiteTest, SearchDecodesItsQuery)
{
    // Looks for game 12's link in the search page made from the given query.
    auto found = [&](const std::string& query)
    {
        std::string body = Get("www.quillmoor.localhost", "/flash/clientweb/search.php?" + query).body;
        return body.find("torvanelle_game_%CA%AE%B6%FE_12") != std::string::npos;
    };
    EXPECT_TRUE(found("keyword=%CA%AE&type=0"));
    // Lowercase escapes decode, the parameters may come in any order, and a type that is not a
    // number or is negative searches every category.
    EXPECT_TRUE(found("keyword=%ca%ae&type=4"));
    EXPECT_TRUE(found("type=4&keyword=%B6%FE"));
    EXPECT_TRUE(found("type=abc"));
    EXPECT_TRUE(found("type=-1"));
    // Type 5 excludes the category 4 game, and a keyword missing from its name finds nothing.
    EXPECT_FALSE(found("keyword=%CA%AE&type=5"));
    EXPECT_FALSE(found("keyword=%D0%C7&type=0"));
}

TEST(CatalogueOptionsTest, ReadsTheCommandLine)
{
    // The second argument is the fallback data folder, which gets a trailing slash; mirrors stays
    // unset, as distinct from an explicit empty value.
    TOptionsResult defaults = ParseOptions({}, "/srv/sample");
    ASSERT_TRUE(defaults.options);
    EXPECT_EQ(defaults.options->port, 8408);
    EXPECT_EQ(defaults.options->bind, "127.0.0.1");
    EXPECT_EQ(defaults.options->data, "/srv/sample/");
    EXPECT_EQ(defaults.options->version, "1.0.1.1369");
    EXPECT_FALSE(defaults.options->mirrors);
    EXPECT_EQ(defaults.options->requestTimeout, 10);

    // Both "--name=value" and "--name value" forms are read.
    TOptionsResult set =
        ParseOptions({"--port=0", "--bind", "0.0.0.0", "--data", "/games/", "--version=2.0.0.0", "--log",
                      "/tmp/l", "--mirrors", "", "--host", "www.example.lan"},
                     "/srv/sample");
    ASSERT_TRUE(set.options) << set.error;
    EXPECT_EQ(set.options->port, 0);
    EXPECT_EQ(set.options->bind, "0.0.0.0");
    EXPECT_EQ(set.options->data, "/games/");
    EXPECT_EQ(set.options->version, "2.0.0.0");
    EXPECT_EQ(set.options->log, "/tmp/l");
    EXPECT_EQ(set.options->mirrors, "");
    EXPECT_EQ(set.options->host, "www.example.lan");
    EXPECT_TRUE(ParseOptions({"--help"}, "").options->help);
    EXPECT_EQ(ParseOptions({"--request-timeout=3"}, "").options->requestTimeout, 3);

    // Rejected: a port outside 0..65535, empty values, CRLF in the version, an absolute, "..", or
    // hidden load address, a space in mirrors, a missing "--", a missing value, and a timeout
    // outside 1..3600 or with a unit.
    const std::vector<std::string> kBad[] = {
        {"--port", "-1"},
        {"--port", "65536"},
        {"--port="},
        {"--data", ""},
        {"--version", "1.0\r\nx=y"},
        {"--load-address", "/abs"},
        {"--load-address", "a/../b"},
        {"--load-address", ".hidden"},
        {"--mirrors", "a b"},
        {"port"},
        {"--bind"},
        {"--request-timeout", "0"},
        {"--request-timeout", "3601"},
        {"--request-timeout", "2s"},
    };
    for (const auto& args : kBad)
    {
        TOptionsResult r = ParseOptions(args, "/srv/sample");
        EXPECT_FALSE(r.options) << args[0];
        // Every rejection also carries a non-empty error message.
        EXPECT_FALSE(r.error.empty());
    }
}

} // namespace
} // namespace qm::catalogue
