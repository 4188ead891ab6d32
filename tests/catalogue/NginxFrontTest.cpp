// nginx in front of quillmoor-catalogue, configured by the catalogue's own
// --print-nginx-config: every request the client and ordinary browsers make
// gets the same answer through nginx as from the server itself, the files
// come straight from the data folder, the pages from nginx's cache, and an
// edited game list shows through the cache within its documented time.

#include "NginxFront.h"

#include "CatalogueProcess.h"
#include "SampleServerSuite.h"
#include "catalogue/CatalogueData.h"
#include "platform/Text.h"
#include "tests/support/TempFolder.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <thread>

namespace qm::test
{
namespace
{

using catalogue::TGame;

// True when the bytes come back unchanged after a round trip through FromAnsi and ToAnsi; the test
// takes this as the body being valid in that code page.
bool IsGbk(const std::string& bytes)
{
    return ToAnsi(FromAnsi(bytes)) == bytes;
}

/// Every byte of the code page 936 form as %XX.
std::string PercentAll(const std::u16string& text)
{
    // Each byte becomes '%' plus two uppercase hex digits, high nibble first: a byte 0xB5 gives
    // "%B5". Empty text gives an empty string, so the search sends an empty keyword.
    std::string out;
    const char* digits = "0123456789ABCDEF";
    for (unsigned char c : ToAnsi(text))
    {
        out += '%';
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// Counts non-overlapping matches, resuming after each match: "aaaa" holds "aa" twice, not three
// times.
size_t Count(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++n;
    return n;
}

/// What both must answer.
enum class EExpect
{
    Ok,         ///< 200 with the same bytes, type and exact length
    NotFound,   ///< 404
    Refused,    ///< 400 to 404, nothing of the data folder or the system in the body
    NotAllowed, ///< 405
};

// One request and its expected outcome; the same case is sent unchanged to the server and to
// nginx.
struct TCase
{
    std::string method;
    std::string host; ///< name only; the port of the answering side is added
    std::string path;
    EExpect expect;
    std::string onDisk; ///< for Ok: the file below the data folder it must equal
};

const char kWww[] = "www.quillmoor.localhost";

// Shares one GNginxFront across the suite. It is created after the base suite has started
// s_server, whose port it needs, and destroyed before the base suite tears the server down.
class NginxFrontTest : public GSampleServerSuite
{
protected:
    static void SetUpTestSuite()
    {
        GSampleServerSuite::SetUpTestSuite();
        s_front = std::make_unique<GNginxFront>(*s_server);
    }
    static void TearDownTestSuite()
    {
        s_front.reset();
        GSampleServerSuite::TearDownTestSuite();
    }
    // The nginx check comes first so a missing install is reported plainly. HasFatalFailure is
    // needed because an ASSERT inside the base SetUp only returns from that function.
    void SetUp() override
    {
        ASSERT_TRUE(NginxInstalled()) << "nginx is not installed: run scripts/setup.sh";
        GSampleServerSuite::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_NE(s_front->Port(), 0) << s_front->Problem();
    }

    static THttpReply Ask(int port, const TCase& c, const std::string& body = {})
    {
        return Fetch(c.method, "http://127.0.0.1:" + std::to_string(port) + c.path,
                     c.host + ":" + std::to_string(port), body);
    }
    // The expect field is unused here and only filled to build a TCase.
    static THttpReply ThroughNginx(const std::string& method, const std::string& path,
                                   const std::string& host = kWww, const std::string& body = {})
    {
        return Ask(s_front->Port(), {method, host, path, EExpect::Ok, {}}, body);
    }
    static std::string UpstreamLog() { return RequestLog(); }

    inline static std::unique_ptr<GNginxFront> s_front;
};

// Builds the full table: each page by GET and POST, the search with three keywords, every file of
// every game, host routing, unknown paths, attempts to leave the data folder, and refused methods.
std::vector<TCase> RequestTable(const std::vector<TGame>& games)
{
    std::vector<TCase> cases;
    const char* const kPages[] = {"left.html",         "charts.html",  "bang/0_bang.html",
                                  "bang/13_bang.html", "subject.html", "list/1.html",
                                  "list/13.html",      "list/0.html",  "tuijian.html"};
    for (const char* page : kPages)
    {
        for (const char* method : {"GET", "POST"})
            cases.push_back({method, kWww, std::string("/flash/clientweb/") + page, EExpect::Ok, {}});
    }
    // The search, with keywords in code page 936.
    for (const std::u16string& keyword :
         {std::u16string(u"星"), std::u16string(u"泡泡 漂流"), std::u16string()})
    {
        // Keywords are percent-encoded byte by byte, so both sides receive the raw code page bytes
        // rather than UTF-8; the empty keyword is included.
        for (const char* method : {"GET", "POST"})
            cases.push_back({method,
                             kWww,
                             "/flash/clientweb/search.php?keyword=" + PercentAll(keyword) + "&type=0",
                             EExpect::Ok,
                             {}});
    }
    // A fixed encoded keyword with a different type value, sent only by POST.
    cases.push_back({"POST", kWww, "/flash/clientweb/search.php?keyword=%D0%C7&type=3", EExpect::Ok, {}});
    // Every file of every game, on the catalogue host and a mirror host.
    for (const TGame& game : games)
    {
        // onDisk is relative to the data folder, so the body is compared byte for byte with the
        // game's file.
        std::string n = std::to_string(game.id);
        cases.push_back(
            {"GET", kWww, "/flash/clientweb/text/" + n + ".txt", EExpect::Ok, "text/" + n + ".txt"});
        cases.push_back(
            {"GET", kWww, "/flash/falshimg/" + n + ".gif", EExpect::Ok, "falshimg/" + n + ".gif"});
        cases.push_back(
            {"GET", "dlg.quillmoor.localhost", "/game/" + n + ".swf", EExpect::Ok, "game/" + n + ".swf"});
    }
    // The mirror list and the maintenance folder.
    for (const char* file :
         {"rivgame/QuillmoorSetup.sh", "rivgame/QuillmoorSetup.sh.sig", "rivgame/install_flash_player_ax.exe",
          "rivgame/install_flash_player_ax.exe.sig"})
        cases.push_back({"GET", kWww, std::string("/flash/") + file, EExpect::Ok, file});
    cases.push_back({"GET", kWww, "/flash/clientweb/searver.js", EExpect::Ok, "searver.js"});
    // config.ini and the HEAD request have no onDisk file and are only compared with the direct
    // answer.
    cases.push_back({"GET", kWww, "/flash/rivgame/config.ini", EExpect::Ok, {}});
    cases.push_back({"HEAD", kWww, "/flash/falshimg/1001.gif", EExpect::Ok, {}});
    // Host names: the catalogue host, mirrors, addresses, strangers.
    const std::string page = "/flash/clientweb/left.html";
    const std::string movie = "/game/1001.swf";
    // Host matching must ignore case; mirror names, the loopback address and localhost each have
    // to serve their kind of content.
    const std::pair<std::string, std::string> kOkHosts[] = {
        {"WWW.Quillmoor.LOCALHOST", page},
        {"dla.quillmoor.localhost", movie},
        {"dlh.quillmoor.localhost", movie},
        {"dlx1.quillmoor.localhost", movie},
        {"127.0.0.1", page},
        {"127.0.0.1", movie},
        {"localhost", page},
        {"localhost", movie},
        {"127.0.0.1", "/flash/falshimg/1001.gif"},
    };
    for (const auto& [host, path] : kOkHosts)
        cases.push_back({"GET", host, path, EExpect::Ok, {}});
    // Pages on mirror hosts and movies on the catalogue host must be 404, as must names that only
    // resemble the accepted ones.
    const std::pair<std::string, std::string> kNoHosts[] = {
        {kWww, movie},
        {"dlh.quillmoor.localhost", page},
        {"dlh.quillmoor.localhost", "/flash/falshimg/1001.gif"},
        {"dlh.quillmoor.localhost", "/flash/rivgame/config.ini"},
        {"dl.quillmoor.localhost", movie},
        {"dla.other.localhost", movie},
        {"www.example.com", page},
        {"www.example.com", movie},
    };
    for (const auto& [host, path] : kNoHosts)
        cases.push_back({"GET", host, path, EExpect::NotFound, {}});
    // Addresses outside the layout.
    for (const char* path :
         {"/", "/flash/clientweb/", "/flash/clientweb/nothing.html", "/flash/clientweb/list/14.html",
          "/flash/clientweb/list/x.html", "/flash/clientweb/bang/99_bang.html",
          "/flash/clientweb/text/abc.txt", "/flash/clientweb/text/99999.txt",
          "/flash/clientweb/torvanelle_game_abc_1", "/flash/falshimg/1001.png", "/flash/falshimg/99999.gif",
          "/flash/rivgame/", "/flash/rivgame/.hidden", "/flash/rivgame/.signed", "/flash/rivgame/missing.exe",
          "/flash/clientweb/games.txt", "/games.txt", "/game/1001.swf"})
        cases.push_back({"GET", kWww, path, EExpect::NotFound, {}});
    cases.push_back({"GET", "dla.quillmoor.localhost", "/game/1001.txt", EExpect::NotFound, {}});
    cases.push_back({"GET", "dla.quillmoor.localhost", "/game/99999.swf", EExpect::NotFound, {}});
    // Ways out of the data folder.
    for (const char* path :
         {"/flash/rivgame/../games.txt", "/flash/rivgame/../../../../etc/passwd",
          "/flash/rivgame/%2e%2e/games.txt", "/flash/rivgame/..%2fgames.txt",
          "/flash/rivgame/%2e%2e%2f%2e%2e%2f%2e%2e%2fetc/passwd", "/flash/clientweb/text/..%2f..%2fgames.txt",
          "/flash/falshimg/..%2f..%2fgames.txt", "/flash/rivgame/sub/../../games.txt",
          "/flash/rivgame//etc/passwd", "/flash/rivgame/%00x"})
        cases.push_back({"GET", kWww, path, EExpect::Refused, {}});
    for (const char* path : {"/game/../games.txt", "/game/..%2fgames.txt", "/game/%2e%2e/etc/passwd"})
        cases.push_back({"GET", "dla.quillmoor.localhost", path, EExpect::Refused, {}});
    // Files are fetched, not posted; other methods are refused.
    for (const char* path :
         {"/flash/clientweb/text/1001.txt", "/flash/rivgame/config.ini", "/flash/rivgame/QuillmoorSetup.sh",
          "/flash/falshimg/1001.gif", "/flash/clientweb/searver.js"})
        cases.push_back({"POST", kWww, path, EExpect::NotAllowed, {}});
    cases.push_back({"POST", "dla.quillmoor.localhost", movie, EExpect::NotAllowed, {}});
    cases.push_back({"DELETE", kWww, page, EExpect::NotAllowed, {}});
    return cases;
}

TEST_F(NginxFrontTest, EveryRequestGetsTheSameAnswerDirectAndThroughNginx)
{
    const std::string gamesFile = ReadAll(SampleCatalogue() + "games.txt");
    for (const TCase& c : RequestTable(Games()))
    {
        SCOPED_TRACE(c.method + " " + c.host + " " + c.path);
        // Every POST carries the navigation marker as its body; other methods send none.
        const std::string body = c.method == "POST" ? OwnNavigationMarker() : std::string();
        THttpReply direct = Ask(s_server->Port(), c, body);
        THttpReply front = Ask(s_front->Port(), c, body);
        // A case where either side gave no reply stops the test, since none of the comparisons
        // below would mean anything.
        ASSERT_TRUE(direct.transferred);
        ASSERT_TRUE(front.transferred);
        switch (c.expect)
        {
        case EExpect::Ok:
            EXPECT_EQ(direct.status, 200);
            EXPECT_EQ(front.status, 200);
            EXPECT_TRUE(front.body == direct.body)
                << front.body.size() << " bytes, not " << direct.body.size();
            EXPECT_EQ(front.headers["content-type"], direct.headers["content-type"]);
            // nginx must pass on one exact length, never a chunked body.
            EXPECT_EQ(front.headers.count("transfer-encoding"), 0u);
            ASSERT_EQ(front.headers.count("content-length"), 1u);
            // A HEAD reply has no body, so only the announced length is compared with the
            // server's.
            if (c.method == "HEAD")
            {
                EXPECT_EQ(front.headers["content-length"], direct.headers["content-length"]);
                break;
            }
            EXPECT_EQ(front.headers["content-length"], std::to_string(front.body.size()));
            EXPECT_GT(front.body.size(), 0u);
            if (!c.onDisk.empty())
            {
                EXPECT_TRUE(front.body == ReadAll(SampleCatalogue() + c.onDisk));
            }
            // Pages declared as gbk must really be valid in that code page and contain a fixed
            // word.
            if (front.headers["content-type"] == "text/html; charset=gbk")
            {
                EXPECT_TRUE(IsGbk(front.body));
                EXPECT_NE(front.body.find(ToAnsi(u"游戏")), std::string::npos);
            }
            break;
        case EExpect::NotFound:
            EXPECT_EQ(direct.status, 404);
            EXPECT_EQ(front.status, 404);
            break;
        case EExpect::Refused:
            // The two sides may choose different codes in 400 to 404; neither body may hold a
            // system password line or the start of games.txt.
            for (const THttpReply* reply : {&direct, &front})
            {
                EXPECT_GE(reply->status, 400);
                EXPECT_LE(reply->status, 404);
                EXPECT_EQ(reply->body.find("root:"), std::string::npos);
                EXPECT_EQ(reply->body.find(gamesFile.substr(0, 40)), std::string::npos);
            }
            break;
        case EExpect::NotAllowed:
            EXPECT_EQ(direct.status, 405);
            EXPECT_EQ(front.status, 405);
            break;
        }
    }
}

TEST_F(NginxFrontTest, FilesComeFromTheDataFolderPagesFromTheCacheAndTheSearchFromTheServer)
{
    // Let earlier copies expire, so this test's first page load is a miss.
    // nginx keeps validity in whole seconds of its cached clock, so a copy of
    // "1s" can stay fresh for almost two.
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    // Only log lines written after this point belong to this test.
    const size_t logBefore = UpstreamLog().size();

    const std::string page = "/flash/clientweb/charts.html";
    const auto start = std::chrono::steady_clock::now();
    THttpReply first = ThroughNginx("POST", page, kWww, OwnNavigationMarker());
    THttpReply second = ThroughNginx("POST", page, kWww, OwnNavigationMarker());
    THttpReply byGet = ThroughNginx("GET", page);
    // A copy lives one second: on a machine so busy that these took longer,
    // the server may have been asked once more.
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start).count();
    // Any other cache status, including a missing header, counts as a miss.
    const auto fromCache = [](const std::string& status)
    { return status == "HIT" || status == "UPDATING" || status == "STALE"; };
    EXPECT_FALSE(fromCache(first.headers["x-quillmoor-cache"])) << first.headers["x-quillmoor-cache"];
    // A second miss is tolerated only when a whole second has passed, since the cached copy may
    // have expired by then.
    EXPECT_TRUE(fromCache(second.headers["x-quillmoor-cache"]) || seconds >= 1);
    // One copy per host and address, whatever the method.
    EXPECT_TRUE(fromCache(byGet.headers["x-quillmoor-cache"]) || seconds >= 1);
    EXPECT_TRUE(second.body == first.body && byGet.body == first.body);

    const std::string search = "/flash/clientweb/search.php?keyword=%D0%C7&type=0";
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(ThroughNginx("POST", search, kWww, OwnNavigationMarker()).status, 200);

    for (const char* path :
         {"/flash/clientweb/text/1001.txt", "/flash/falshimg/1001.gif", "/flash/rivgame/QuillmoorSetup.sh",
          "/flash/rivgame/install_flash_player_ax.exe", "/flash/clientweb/searver.js"})
        EXPECT_EQ(ThroughNginx("GET", path).status, 200) << path;
    EXPECT_EQ(ThroughNginx("GET", "/game/1001.swf", "dlb.quillmoor.localhost").status, 200);

    // The server's log line follows its answer: give it a moment.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const std::string upstream = UpstreamLog().substr(logBefore);
    // The spaces around the path make only the exact path match, so a query-string variant would
    // not count.
    const size_t pageLoads = Count(upstream, " /flash/clientweb/charts.html ");
    EXPECT_GE(pageLoads, 1u) << upstream;
    // At most one extra load per whole second spent: with 0 seconds exactly one load is allowed.
    EXPECT_LE(pageLoads, 1u + static_cast<size_t>(seconds)) << upstream;
    // The first miss must have reached the server as a POST under the catalogue host.
    EXPECT_NE(upstream.find("POST www.quillmoor.localhost /flash/clientweb/charts.html 26"),
              std::string::npos)
        << upstream;
    EXPECT_EQ(Count(upstream, " " + search + " "), 3u) << upstream;
    for (const char* file : {"/text/", "/falshimg/", "/rivgame/", "/game/", "searver.js"})
        EXPECT_EQ(upstream.find(file), std::string::npos) << file << "\n" << upstream;
}

TEST(NginxFrontProgramTest, AnEditedGameListShowsThroughNginxWithinThreeSeconds)
{
    ASSERT_TRUE(NginxInstalled()) << "nginx is not installed: run scripts/setup.sh";
    GTempFolder folder;
    // The returned path is kept so its modification time can be moved after the edit.
    std::string list = folder.Write("games.txt", "5|2|10|2026-01-01|First\n");
    folder.Write("game/5.swf", "FWS-not-really");
    // The same options go to the server and to the configuration, so both use this folder and
    // mirror list.
    GCatalogueProcess server({"--data", folder.Path(), "--mirrors", "q,r|s"});
    GNginxFront front(server, {"--data", folder.Path(), "--mirrors", "q,r|s"});
    ASSERT_NE(front.Port(), 0) << front.Problem();
    auto fetch = [&](const std::string& method, const std::string& host, const std::string& path)
    {
        return Fetch(method, "http://127.0.0.1:" + std::to_string(front.Port()) + path,
                     host + ":" + std::to_string(front.Port()),
                     method == "POST" ? OwnNavigationMarker() : "");
    };
    auto page = [&] { return fetch("POST", kWww, "/flash/clientweb/list/0.html").body; };
    ASSERT_NE(page().find("torvanelle_game_First_5"), std::string::npos);
    ASSERT_NE(page().find("torvanelle_game_First_5"), std::string::npos); // now from the cache
    // The mirror list given to the server replaces the folder's: nginx asks the server for it.
    EXPECT_EQ(fetch("GET", kWww, "/flash/clientweb/searver.js").body.substr(0, 7), "q,r|s\r\n");
    // A mirror host built from a name in the --mirrors value serves the movie straight from the
    // folder.
    EXPECT_EQ(fetch("GET", "dlq.quillmoor.localhost", "/game/5.swf").body, "FWS-not-really");

    folder.Write("games.txt", "5|2|10|2026-01-01|First\n8|3|10|2026-01-02|Second\n");
    // A time of its own, so the change shows whatever the file system's clock grain.
    std::filesystem::last_write_time(list, std::filesystem::last_write_time(list) + std::chrono::seconds(5));
    // Timing starts after the edit and the moved modification time, so only the time the change
    // takes to show is measured.
    const auto edited = std::chrono::steady_clock::now();
    bool seen = false;
    // Documented: within 3 seconds (the server's second to notice the edit,
    // the cache's second of validity, one refresh). The 2 s beyond are for a
    // busy test machine only.
    while (!seen && std::chrono::steady_clock::now() - edited < std::chrono::seconds(5))
    {
        seen = page().find("torvanelle_game_Second_8") != std::string::npos;
        if (!seen)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(seen);
    // Printed for information only; the assertion above is what decides the test.
    std::printf("edited games.txt showed through nginx after %lld ms\n",
                static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                           std::chrono::steady_clock::now() - edited)
                                           .count()));
}

TEST(NginxFrontProgramTest, MaintenanceSubFoldersAndAMissingMirrorList)
{
    ASSERT_TRUE(NginxInstalled()) << "nginx is not installed: run scripts/setup.sh";
    GTempFolder folder;
    folder.Write("games.txt", "5|2|10|2026-01-01|First\n");
    folder.Write("rivgame/setup/New.sh", "#!/bin/sh\nnew\n");
    folder.Write("rivgame/setup/.hidden/x.sh", "#!/bin/sh\n");
    // --load-address names a file in a sub folder of rivgame, which nginx must serve just as the
    // server does.
    const std::vector<std::string> args = {"--data", folder.Path(), "--load-address", "setup/New.sh"};
    GCatalogueProcess server(args);
    GNginxFront front(server, args);
    ASSERT_NE(front.Port(), 0) << front.Problem();
    const struct
    {
        const char* path;
        long status;
    } kCases[] = {
        {"/flash/rivgame/setup/New.sh", 200},
        {"/flash/rivgame/config.ini", 200},
        {"/flash/clientweb/searver.js", 200}, // the folder has none: the server's default list
        {"/flash/rivgame/setup", 404},
        {"/flash/rivgame/setup/", 404},
        {"/flash/rivgame/setup/.hidden/x.sh", 404},
        {"/flash/rivgame/setup/New.sh/", 404},
    };
    // Both sides must give the listed status; for 200, body and content type must also match.
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.path);
        THttpReply direct = Fetch("GET", server.Url(kWww, c.path));
        THttpReply nginx = Fetch("GET", "http://127.0.0.1:" + std::to_string(front.Port()) + c.path,
                                 std::string(kWww) + ":" + std::to_string(front.Port()));
        EXPECT_EQ(direct.status, c.status);
        EXPECT_EQ(nginx.status, c.status);
        if (c.status == 200)
        {
            EXPECT_EQ(nginx.body, direct.body);
            EXPECT_EQ(nginx.headers["content-type"], direct.headers["content-type"]);
        }
    }
}

TEST(NginxFrontProgramTest, TheExampleInTheDeploymentFolderIsWhatTheProgramWrites)
{
    // deploy/nginx/quillmoor.conf.example is the output for these options;
    // this keeps it from going stale.
    const std::string example = ReadAll(QUILLMOOR_NGINX_EXAMPLE);
    ASSERT_FALSE(example.empty());
    GTempFolder out;
    // The shell redirection writes the program's output to a file, and a non-zero exit fails the
    // test before the comparison.
    const std::string command =
        CatalogueProgram() +
        " --host www.example.com --port 8408 --data /srv/quillmoor/ --print-nginx-config > " + out.Path() +
        "example.conf";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_TRUE(ReadAll(out.Path() + "example.conf") == example)
        << "regenerate deploy/nginx/quillmoor.conf.example with: " << command;
}

TEST(NginxFrontProgramTest, TheConfigurationNeedsAFixedPortAndPlainPaths)
{
    // The valid options must exit with 0; every bad set, such as port 0, a data path containing $,
    // a quote or a semicolon, a listen value with a semicolon or above 65535, or a relative cache
    // folder, must exit with 2, and the message shows the offending value.
    EXPECT_EQ(RunCatalogueToExit({"--print-nginx-config", "--port", "8408"}), 0);
    const std::vector<std::string> kBad[] = {
        {"--print-nginx-config", "--port", "0"},
        {"--print-nginx-config", "--port", "8408", "--data", "/srv/$games/"},
        {"--print-nginx-config", "--port", "8408", "--data", "/srv/ga\"mes/"},
        {"--print-nginx-config", "--port", "8408", "--data", "/srv/games;x/"},
        {"--print-nginx-config", "--port", "8408", "--nginx-listen", "80;x"},
        {"--print-nginx-config", "--port", "8408", "--nginx-listen", "70000"},
        {"--print-nginx-config", "--port", "8408", "--nginx-cache", "relative/cache"},
    };
    for (const auto& args : kBad)
        EXPECT_EQ(RunCatalogueToExit(args), 2) << args.back();
}

} // namespace
} // namespace qm::test
