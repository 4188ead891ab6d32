// quillmoor-catalogue under load and attack, as a real child process on a
// loopback port: slow and idle connections, requests that never end, and
// large movies. Memory is read from the server's /proc/PID/status.

#include "CatalogueProcess.h"
#include "RawConnection.h"
#include "tests/support/TempFolder.h"

#include <chrono>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <sys/resource.h>
#include <thread>
#include <vector>

namespace qm::test
{
namespace
{

using namespace std::chrono_literals;

// The ordinary page most requests here ask for.
const std::string kLeft = "/flash/clientweb/left.html";

// fields holds extra header lines, each ending in CRLF; the final CRLF ends the head. Example:
// Head("GET", "/a", "h:1") gives "GET /a HTTP/1.1\r\nHost: h:1\r\n\r\n".
std::string Head(const std::string& method, const std::string& path, const std::string& host,
                 const std::string& fields = {})
{
    return method + " " + path + " HTTP/1.1\r\nHost: " + host + "\r\n" + fields + "\r\n";
}

/// Enough descriptors for a thousand connections and more.
void RaiseOpenFileLimit()
{
    rlimit files{};
    // Raises the soft limit to the hard limit; when getrlimit fails or the two are equal nothing
    // changes.
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max)
    {
        files.rlim_cur = files.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &files);
    }
}

size_t OpenFileLimit()
{
    rlimit files{};
    ::getrlimit(RLIMIT_NOFILE, &files);
    // The current soft limit, or 0 when getrlimit fails, since the struct was zeroed.
    return files.rlim_cur;
}

/// The byte at a position of the test movie: a pattern no shorter cycle
/// repeats, so a shifted, repeated or lost piece shows.
char MovieByte(uint64_t at)
{
    // The top byte of the product, XORed with the index of the 1 MiB block the position lies in;
    // only the low 8 bits survive the cast. At 0 both parts are 0, so the movie starts with a zero
    // byte.
    uint64_t x = at * 0x9E3779B97F4A7C15ull;
    return static_cast<char>((x >> 56) ^ (at >> 20));
}

// Bytes from offset from onward, so the writer and each reader can build any piece at its own
// position.
std::string MovieBytes(uint64_t from, size_t count)
{
    std::string out(count, '\0');
    for (size_t i = 0; i < count; ++i)
        out[i] = MovieByte(from + i);
    return out;
}

TEST(CatalogueServerLimitsTest, AnswersWhileHundredsOfIdleAndSlowConnectionsAreHeld)
{
    // Resource limits pass through fork and execv, so raising them before the server starts lets
    // the server hold as many connections as the test opens.
    RaiseOpenFileLimit();
    GCatalogueProcess server;
    ASSERT_NE(server.Port(), 0);
    const std::string www = server.Host("www.quillmoor.localhost");
    // Connections that never send a byte, and connections that send their
    // head one byte at a time (far more than the old server had workers).
    const size_t idleCount = std::min<size_t>(1000, OpenFileLimit() / 2 - 100);
    const size_t slowCount = std::min<size_t>(200, OpenFileLimit() / 8);
    std::vector<std::unique_ptr<GRawConnection>> idle;
    std::vector<std::unique_ptr<GRawConnection>> slow;
    for (size_t i = 0; i < idleCount; ++i)
    {
        idle.push_back(std::make_unique<GRawConnection>(server.Port()));
        ASSERT_TRUE(idle.back()->Connected()) << i;
    }
    for (size_t i = 0; i < slowCount; ++i)
    {
        slow.push_back(std::make_unique<GRawConnection>(server.Port()));
        ASSERT_TRUE(slow.back()->Connected()) << i;
    }
    const std::string slowHead = Head("GET", kLeft, www, "X-Padding: " + std::string(100, 'p') + "\r\n");
    // Round r sends byte r of the head over every slow connection, so after five rounds each has 5
    // bytes; in between, ordinary pages and a movie must still come back with 200.
    for (size_t round = 0; round < 5; ++round)
    {
        for (auto& connection : slow)
            connection->Send(slowHead.substr(round, 1));
        for (const std::string& path : {kLeft, std::string("/flash/clientweb/tuijian.html")})
        {
            THttpReply reply = Fetch("GET", server.Url("www.quillmoor.localhost", path));
            EXPECT_TRUE(reply.transferred) << "round " << round;
            EXPECT_EQ(reply.status, 200) << "round " << round;
        }
        // The URL names the loopback address and the Host header names the movie site, so the
        // header alone chooses the site.
        THttpReply movie =
            Fetch("GET", "http://127.0.0.1:" + std::to_string(server.Port()) + "/game/1001.swf",
                  server.Host("dla.quillmoor.localhost"));
        EXPECT_EQ(movie.status, 200) << "round " << round;
        // The pause spreads the five bytes over about half a second per connection.
        std::this_thread::sleep_for(100ms);
    }
    // A slow connection that finishes its head in time is answered.
    ASSERT_TRUE(slow.front()->Send(slowHead.substr(5)));
    std::optional<TRawReply> reply = slow.front()->ReadReply();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 200);
}

TEST(CatalogueServerLimitsTest, ARequestHasLimitedTimeToArrive)
{
    // A short request timeout makes the dripping head below run out of time well before it is
    // whole.
    GCatalogueProcess server({"--request-timeout", "1"});
    ASSERT_NE(server.Port(), 0);
    // About 80 bytes with a five-digit port, so at one byte per 100 ms it would need about 8 s.
    const std::string head = Head("GET", kLeft, server.Host("www.quillmoor.localhost"));
    // One byte every 100 ms: the head would take seconds to arrive whole.
    GRawConnection dripping(server.Port());
    GRawConnection silent(server.Port());
    ASSERT_TRUE(dripping.Connected() && silent.Connected());
    bool cut = false;
    // Stops before the last byte, so the head is never complete; cut turns true when a send fails
    // or the server closes within the 100 ms wait.
    for (size_t at = 0; at < head.size() - 1 && !cut; ++at)
    {
        cut = !dripping.Send(head.substr(at, 1)) || dripping.WaitClosed(100ms);
    }
    EXPECT_TRUE(cut) << "a head sent over " << head.size() / 10 << " s was still awaited";
    // A connection that sends nothing is let go too (after the kept-open wait).
    EXPECT_TRUE(silent.WaitClosed(15s));

    // A request that arrives in time is answered on a kept-open connection,
    // one after the other, also when sent together.
    GRawConnection kept(server.Port());
    // Two requests in one send: each is answered in turn, with no Connection field since the
    // connection stays open.
    ASSERT_TRUE(kept.Send(head + head));
    for (int i = 0; i < 2; ++i)
    {
        std::optional<TRawReply> reply = kept.ReadReply();
        ASSERT_TRUE(reply) << i;
        EXPECT_EQ(reply->status, 200);
        EXPECT_EQ(reply->headers.count("connection"), 0u);
    }
    // A later request on the same connection is answered as well.
    ASSERT_TRUE(kept.Send(head));
    EXPECT_TRUE(kept.ReadReply());
}

TEST(CatalogueServerLimitsTest, AnswersEveryWholeRequestInOrderBeforeClosing)
{
    GCatalogueProcess server;
    ASSERT_NE(server.Port(), 0);
    const std::string www = server.Host("www.quillmoor.localhost");
    const std::string left = Head("GET", kLeft, www);
    // Content-Length 26 matches the 26 body bytes.
    const std::string post = "POST /flash/clientweb/charts.html HTTP/1.1\r\nHost: " + www +
                             "\r\nContent-Length: 26\r\n\r\n" + std::string(26, 'm');
    // One chunk of 0x1a = 26 bytes, then the zero-size last chunk and its empty trailer.
    const std::string chunkedPost = "POST /flash/clientweb/subject.html HTTP/1.1\r\nHost: " + www +
                                    "\r\nTransfer-Encoding: chunked\r\n\r\n1a\r\n" + std::string(26, 'm') +
                                    "\r\n0\r\n\r\n";
    // HTTP/1.0 with no keep-alive field: the server closes after the first answer, so the second
    // request is never answered.
    const std::string old = "GET " + kLeft + " HTTP/1.0\r\nHost: " + www + "\r\n\r\n";
    const std::string closing = Head("GET", kLeft, www, "Connection: close\r\n");
    // Traces: in "close asked" left and closing are answered, the second answer carries
    // Connection: close and the third request is dropped; in the cut case the ten bytes never form
    // a request, so one answer comes before the close.
    const struct
    {
        const char* name;
        std::string requests;
        bool endSending;            // the client half-closes after sending
        int answers;                // expected in order, all 200
        bool closedAfter;           // the server closes once they are out
        const char* lastConnection; // the last answer's Connection field
    } kCases[] = {
        {"pipelined on a kept-open connection", left + post + chunkedPost + left, false, 4, false, ""},
        {"HTTP/1.0 without keep-alive", old + left, false, 1, true, "close"},
        {"close asked", left + closing + left, false, 2, true, "close"},
        {"sent, then half-closed", left + post + left, true, 3, true, ""},
        {"a request cut by the half-close", left + left.substr(0, 10), true, 1, true, ""},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.name);
        GRawConnection connection(server.Port());
        ASSERT_TRUE(connection.Send(c.requests));
        if (c.endSending)
            connection.EndSending();
        std::optional<TRawReply> reply;
        // reply keeps the last answer for the Connection check after the loop; every case expects
        // at least one.
        for (int i = 0; i < c.answers; ++i)
        {
            reply = connection.ReadReply();
            ASSERT_TRUE(reply) << i;
            EXPECT_EQ(reply->status, 200) << i;
            EXPECT_EQ(reply->headers["content-type"], "text/html; charset=gbk") << i;
        }
        EXPECT_EQ(reply->headers["connection"], c.lastConnection);
        // A closing case waits up to 5 s for the close; a kept-open case passes only if 300 ms go
        // by without one.
        EXPECT_EQ(connection.WaitClosed(c.closedAfter ? 5s : 300ms), c.closedAfter);
    }
}

TEST(CatalogueServerLimitsTest, EndlessRequestsAreCutWithBoundedMemory)
{
    GCatalogueProcess server;
    ASSERT_NE(server.Port(), 0);
    const std::string www = server.Host("www.quillmoor.localhost");
    // Every case sends its head once and then repeats its filler; the server must stop each before
    // the body or head grows without bound.
    const std::string chunked = Head("POST", kLeft, www, "Transfer-Encoding: chunked\r\n");
    // A chunk of 0x100000 = 1 MiB, so the chunked body grows by 1 MiB per filler.
    const std::string chunk = "100000\r\n" + std::string(0x100000, 'c') + "\r\n";
    // Expected statuses: 413 for bodies, 400 for a chunk size that never ends, 431 for request
    // lines, header lines and trailers that never end.
    const struct
    {
        const char* name;
        std::string head;
        std::string filler;
        int status;
    } kCases[] = {
        {"chunked body", chunked, chunk, 413},
        {"endless chunk size", chunked, std::string(65536, '0'), 400},
        {"endless trailer", chunked + "0\r\nX-Trailer: ", std::string(65536, 't'), 431},
        {"endless header line", "GET " + kLeft + " HTTP/1.1\r\nX-Long: ", std::string(65536, 'h'), 431},
        {"endless request line", "GET /", std::string(65536, 'r'), 431},
        {"endless header lines", "GET " + kLeft + " HTTP/1.1\r\n",
         []
         {
             std::string s;
             while (s.size() < 65536)
                 s += "X-A: b\r\n";
             return s;
         }(),
         431},
        {"announced body too long", Head("POST", kLeft, www, "Content-Length: 1000000000\r\n"),
         std::string(65536, 'b'), 413},
    };
    // 256 MiB per connection, 2 GiB over the eight.
    const uint64_t kSent = 256ull << 20;
    // VmHWM is the peak resident size in kB; as a high-water mark it only grows, so each case's
    // check also covers the cases before it.
    int64_t before = ProcessStatusKb(server.Pid(), "VmHWM");
    ASSERT_GT(before, 0);
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.name);
        // Eight at once, each sending up to 256 MiB unless the server ends it.
        std::vector<std::unique_ptr<GRawConnection>> connections;
        // taken[i] is the byte count Flood returned for connection i; each thread writes only its
        // own slot, and the joins finish before it is read.
        std::vector<uint64_t> taken(8, 0);
        std::vector<std::thread> senders;
        for (size_t i = 0; i < taken.size(); ++i)
        {
            connections.push_back(std::make_unique<GRawConnection>(server.Port()));
            ASSERT_TRUE(connections.back()->Connected());
            ASSERT_TRUE(connections.back()->Send(c.head));
        }
        for (size_t i = 0; i < taken.size(); ++i)
            senders.emplace_back([&, i] { taken[i] = connections[i]->Flood(c.filler, kSent); });
        for (std::thread& sender : senders)
            sender.join();
        for (size_t i = 0; i < taken.size(); ++i)
        {
            // The connection was cut: it did not swallow everything sent.
            EXPECT_LT(taken[i], 32ull << 20) << i;
            // Up to 5 s for the error answer, which must announce the close and then carry it out.
            std::optional<TRawReply> reply = connections[i]->ReadReply(5s);
            EXPECT_TRUE(reply) << i;
            if (!reply)
                continue;
            EXPECT_EQ(reply->status, c.status);
            EXPECT_EQ(reply->headers["connection"], "close");
            EXPECT_TRUE(connections[i]->WaitClosed(5s)) << i;
        }
        int64_t peak = ProcessStatusKb(server.Pid(), "VmHWM");
        // 16 * 1024 kB allows 16 MiB of growth in total against 2 GiB offered.
        EXPECT_LT(peak - before, 16 * 1024)
            << "peak resident memory grew from " << before << " kB to " << peak << " kB";
    }
    // And the server still answers.
    EXPECT_EQ(Fetch("GET", server.Url("www.quillmoor.localhost", kLeft)).status, 200);
}

TEST(CatalogueServerLimitsTest, LargeMoviesAreStreamedExactlyWithBoundedMemory)
{
    GTempFolder folder;
    // A one-line games.txt in the temp folder; the list page checked at the end must show its
    // entry.
    folder.Write("games.txt", "5|2|10|2026-01-01|Big\n");
    // 160 MiB plus 12345 bytes, 167784505 in all, so the last piece is not a whole MiB.
    const uint64_t kSize = (160ull << 20) + 12345;
    {
        std::ofstream movie(folder.MakeFolder("game") + "5.swf", std::ios::binary);
        // Written in 1 MiB pieces, each from MovieBytes at its own offset: 160 whole pieces, then
        // one of 12345 bytes.
        for (uint64_t at = 0; at < kSize; at += 1 << 20)
        {
            std::string piece = MovieBytes(at, static_cast<size_t>(std::min<uint64_t>(1 << 20, kSize - at)));
            movie.write(piece.data(), static_cast<std::streamsize>(piece.size()));
        }
        ASSERT_TRUE(movie.good());
    }
    // --data points the server at the temp folder.
    GCatalogueProcess server({"--data", folder.Path()});
    ASSERT_NE(server.Port(), 0);
    const std::string request = Head("GET", "/game/5.swf", server.Host("dla.quillmoor.localhost"));
    int64_t before = ProcessStatusKb(server.Pid(), "VmHWM");
    ASSERT_GT(before, 0);

    // Four readers at once; each checks every byte as it arrives.
    const size_t kReaders = 4;
    std::vector<std::string> problems(kReaders);
    std::vector<std::thread> readers;
    for (size_t r = 0; r < kReaders; ++r)
        readers.emplace_back(
            [&, r]
            {
                GRawConnection connection(server.Port());
                if (!connection.Send(request))
                {
                    problems[r] = "not sent";
                    return;
                }
                // Only the head is read here; the body stays on the connection for ReadStream.
                std::optional<TRawReply> head = connection.ReadReply(20s, true);
                if (!head || head->status != 200 || head->headers["content-length"] != std::to_string(kSize))
                {
                    problems[r] = "wrong head";
                    return;
                }
                uint64_t at = 0;
                bool same = true;
                // Every piece is compared with the bytes expected at its offset; at counts what
                // arrived, so a short stream reports where it stopped.
                bool whole = connection.ReadStream(
                    kSize,
                    [&](std::string_view piece)
                    {
                        same = same && piece == MovieBytes(at, piece.size());
                        at += piece.size();
                    },
                    60s);
                if (!whole || !same)
                    problems[r] = whole ? "bytes differ" : "cut short at " + std::to_string(at);
            });
    for (std::thread& reader : readers)
        reader.join();
    for (size_t r = 0; r < kReaders; ++r)
        EXPECT_EQ(problems[r], "") << "reader " << r;
    // Not read into memory: the whole movie four times over went out.
    int64_t peak = ProcessStatusKb(server.Pid(), "VmHWM");
    // Four copies of about 160 MiB went out while the peak grew by less than 16 MiB.
    EXPECT_LT(peak - before, 16 * 1024)
        << "peak resident memory grew from " << before << " kB to " << peak << " kB";

    // HEAD announces the length and sends no body: the next answer on the
    // connection follows at once.
    GRawConnection connection(server.Port());
    // HEAD and a page request in one send: had HEAD sent a body, the second ReadReply would read
    // movie bytes instead of the page's head.
    ASSERT_TRUE(
        connection.Send(Head("HEAD", "/game/5.swf", server.Host("dla.quillmoor.localhost")) +
                        Head("GET", "/flash/clientweb/list/0.html", server.Host("www.quillmoor.localhost"))));
    std::optional<TRawReply> head = connection.ReadReply(20s, true);
    ASSERT_TRUE(head);
    EXPECT_EQ(head->headers["content-length"], std::to_string(kSize));
    std::optional<TRawReply> page = connection.ReadReply();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    // The page for list 0 names the game from games.txt.
    EXPECT_NE(page->body.find("torvanelle_game_Big_5"), std::string::npos);
}

} // namespace
} // namespace qm::test
