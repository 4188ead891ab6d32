#include "net/HttpTransfer.h"

#include "platform/Text.h"
#include "tests/support/DownloadRecorder.h"
#include "tests/support/HttpTestServer.h"
#include "tests/support/TempFolder.h"

#include <arpa/inet.h>
#include <chrono>
#include <fcntl.h>
#include <future>
#include <gtest/gtest.h>
#include <ifaddrs.h>
#include <netinet/in.h>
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
using namespace std::chrono_literals;

/// Limits that keep failing cases short.
TTransferLimits QuickLimits()
{
    TTransferLimits limits;
    limits.connectTimeoutMs = 300;
    limits.stallMs = 2000;
    return limits;
}

class HttpTransferTest : public ::testing::Test
{
protected:
    struct TOutcome
    {
        bool ok = false;
        std::string file;
        TTransferStats stats;
    };

    /// Transfers the address into a fresh file and returns what it holds.
    TOutcome Transfer(const std::string& address, GThreadDownloadCallBackEx* callback,
                      const TTransferLimits& limits = QuickLimits())
    {
        const std::string path = m_folder.Path() + "target.bin";
        const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        EXPECT_GE(file, 0);
        TOutcome outcome;
        outcome.ok = TransferToFile(file, Utf8ToUtf16(address), callback, limits, &outcome.stats);
        ::close(file);
        outcome.file = m_folder.Read("target.bin");
        return outcome;
    }

    /// Progress values expected for a body: one per 4096-byte piece (the last
    /// may be shorter), then the final (total, total) when it succeeded.
    static std::vector<uint32_t> Pieces(uint32_t total, uint32_t received, bool success)
    {
        std::vector<uint32_t> done;
        for (uint32_t at = 4096; at <= received; at += 4096)
            done.push_back(at);
        if (received % 4096 != 0)
            done.push_back(received);
        if (success)
            done.push_back(total);
        return done;
    }

    test::GTempFolder m_folder;
    GHttpTestServer m_server;
};

struct TCase
{
    const char* name;
    TResponse response;
    bool ok;
    std::u16string error;           ///< empty: no OnError
    std::vector<uint32_t> progress; ///< done values of OnProgress, in order
    std::string file;               ///< what the file holds afterwards
    uint32_t total = 0;             ///< total of every OnProgress
};

TEST_F(HttpTransferTest, OutcomesOfGoodAndBadAnswers)
{
    const std::string threePieces = GHttpTestServer::Pattern(3 * 4096);
    const std::string odd = GHttpTestServer::Pattern(10000);
    const std::string eight = GHttpTestServer::Pattern(8192);
    const std::string partial = GHttpTestServer::Pattern(5000);
    TResponse notFound = TResponse::NotFound();
    notFound.body = std::string(5000, 'x'); // a body that must not reach the file

    const std::vector<TCase> cases = {
        {"4096 x 3", TResponse::Ok(threePieces), true, u"", Pieces(12288, 12288, true), threePieces, 12288},
        {"one byte", TResponse::Ok("Z"), true, u"", {1, 1}, "Z", 1},
        {"10000 bytes", TResponse::Ok(odd), true, u"", Pieces(10000, 10000, true), odd, 10000},
        {"404", notFound, false, transfer_text::kFailed, {}, "", 0},
        {"chunked, no length", TResponse::Chunked(odd), false, transfer_text::kFailed, {}, "", 0},
        {"no length, close-delimited", TResponse::NoLength(odd), false, transfer_text::kFailed, {}, "", 0},
        {"Content-Length 0", TResponse::ZeroLength(), false, transfer_text::kFailed, {}, "", 0},
        {"early close", TResponse::Short(10000, partial), false, transfer_text::kFailed,
         Pieces(10000, 5000, false), partial, 10000},
        {"longer than announced", TResponse::Long(eight, "EXTRA BYTES"), false, transfer_text::kFailed,
         Pieces(8192, 8192, false), eight, 8192},
        {"longer than announced, in the first read",
         TResponse::Long("abc", "EXTRA"),
         false,
         transfer_text::kFailed,
         {3},
         "abc",
         3},
        {"slow trickle in small deliveries", TResponse::Trickle(threePieces, 1000, 3), true, u"",
         Pieces(12288, 12288, true), threePieces, 12288},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_server.Serve("/case", c.response);
        GDownloadRecorder recorder;
        const TOutcome outcome = Transfer(m_server.Url("/case"), &recorder);
        EXPECT_EQ(outcome.ok, c.ok);
        EXPECT_EQ(outcome.file.size(), c.file.size());
        EXPECT_TRUE(outcome.file == c.file);
        EXPECT_EQ(recorder.ProgressDone(), c.progress);
        for (const auto& event : recorder.Events())
        {
            if (event.kind == TKind::Progress)
            {
                EXPECT_EQ(event.total, c.total);
            }
        }
        const std::vector<std::u16string> errors =
            c.error.empty() ? std::vector<std::u16string>{} : std::vector<std::u16string>{c.error};
        EXPECT_EQ(recorder.Errors(), errors);
        EXPECT_EQ(recorder.Count(TKind::Finished), 0u);
        EXPECT_EQ(outcome.stats.connectAttempts, 1);
    }
}

TEST_F(HttpTransferTest, ExtraBytesLeftOnTheConnectionFailTheTransfer)
{
    // The body ends exactly where libcurl's 4096-byte reads end, so the extra
    // bytes stay on the connection instead of arriving in the body's read.
    const size_t head = GHttpTestServer::HeadOf(TResponse::Ok(std::string(3 * 4096, 'x'))).size();
    const std::string body = GHttpTestServer::Pattern(4 * 4096 - head);
    m_server.Serve("/aligned", TResponse::Long(body, std::string(100, '+')));
    GDownloadRecorder recorder;
    const TOutcome outcome = Transfer(m_server.Url("/aligned"), &recorder);
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(recorder.Errors(), std::vector<std::u16string>{transfer_text::kFailed});
    EXPECT_TRUE(outcome.file == body);
}

TEST_F(HttpTransferTest, MoreBytesThanAnnouncedFailHoweverLateTheyCome)
{
    const std::string body = GHttpTestServer::Pattern(3 * 4096 + 100);
    const int delays[] = {0, 50, 300, 1000};
    for (int delay : delays)
    {
        SCOPED_TRACE(delay);
        m_server.Serve("/late", TResponse::LateExtra(body, GHttpTestServer::Pattern(5000), delay));
        GDownloadRecorder recorder;
        const TOutcome outcome = Transfer(m_server.Url("/late"), &recorder);
        EXPECT_FALSE(outcome.ok);
        EXPECT_EQ(recorder.Errors(), std::vector<std::u16string>{transfer_text::kFailed});
        // Only the final (total, total) of a success is missing.
        EXPECT_EQ(recorder.ProgressDone(),
                  Pieces(static_cast<uint32_t>(body.size()), static_cast<uint32_t>(body.size()), false));
    }
}

TEST_F(HttpTransferTest, TheAnswerIsCompleteOnlyWhenTheServerEndsTheConnection)
{
    const std::string body = GHttpTestServer::Pattern(5000);
    // The request asks for the end; a server that ends the connection at
    // once gives a complete answer, with its "Connection: close" or without.
    TResponse closing = TResponse::Ok(body);
    closing.closeAfter = true;
    m_server.Serve("/closing", closing);
    m_server.Serve("/honest", TResponse::Ok(body));
    for (const char* path : {"/closing", "/honest"})
    {
        SCOPED_TRACE(path);
        const TOutcome outcome = Transfer(m_server.Url(path), nullptr);
        EXPECT_TRUE(outcome.ok);
        EXPECT_TRUE(outcome.file == body);
        ASSERT_FALSE(m_server.Requests().empty());
        EXPECT_TRUE(m_server.Requests().back().close);
    }
    // A server that keeps the connection and stays silent is a stalled one.
    TResponse keeping = TResponse::Ok(body);
    keeping.ignoreClose = true;
    m_server.Serve("/keeping", keeping);
    TTransferLimits limits = QuickLimits();
    limits.stallMs = 500;
    GDownloadRecorder recorder;
    const TOutcome outcome = Transfer(m_server.Url("/keeping"), &recorder, limits);
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(recorder.Errors(), std::vector<std::u16string>{transfer_text::kFailed});
}

/// Two servers on loopback, one of them standing for a host elsewhere (a
/// public mirror), the other for a service of this machine.
class RedirectZoneTest : public HttpTransferTest
{
protected:
    static EAddressZone ZoneOf(const std::string& ip, uint16_t port, void* context)
    {
        const auto* self = static_cast<const RedirectZoneTest*>(context);
        if (port == self->m_server.Port())
            return EAddressZone::Public;
        if (port == self->m_private.Port())
            return EAddressZone::Private;
        return AddressZone(ip);
    }

    TTransferLimits Limits()
    {
        TTransferLimits limits = QuickLimits();
        limits.zoneOf = &ZoneOf;
        limits.zoneContext = this;
        return limits;
    }

    size_t RequestsTo(const GHttpTestServer& server, const std::string& path) const
    {
        size_t n = 0;
        for (const auto& request : server.Requests())
            n += request.path == path ? 1 : 0;
        return n;
    }

    GHttpTestServer m_local;   ///< on this machine
    GHttpTestServer m_private; ///< on the private network
};

TEST_F(RedirectZoneTest, AHostElsewhereCannotLeadInwards)
{
    const std::string movie = GHttpTestServer::Pattern(6000);
    m_local.Serve("/secret", TResponse::Ok(movie));
    m_private.Serve("/secret", TResponse::Ok(movie));
    m_server.Serve("/public", TResponse::Ok(movie));
    m_private.Serve("/from-private", TResponse::Redirect(m_local.UrlOnHost("127.0.0.1", "/secret")));
    m_local.Serve("/from-local-to-local", TResponse::Redirect(m_local.UrlOnHost("localhost", "/secret")));
    m_local.Serve("/from-local-to-public", TResponse::Redirect(m_server.Url("/public")));
    m_server.Serve("/from-public-to-public", TResponse::Redirect(m_server.UrlOnHost("localhost", "/public")));
    m_server.Serve("/to-loopback", TResponse::Redirect(m_local.UrlOnHost("127.0.0.1", "/secret")));
    m_server.Serve("/to-loopback-name", TResponse::Redirect(m_local.UrlOnHost("localhost", "/secret")));
    m_server.Serve("/to-localhost-subdomain",
                   TResponse::Redirect(m_local.UrlOnHost("mirror.quillmoor.localhost", "/secret")));
    m_server.Serve("/to-unspecified", TResponse::Redirect(m_local.UrlOnHost("0.0.0.0", "/secret")));
    m_server.Serve("/to-private", TResponse::Redirect(m_private.Url("/secret")));
    m_server.Serve("/via-public", TResponse::Redirect(m_server.UrlOnHost("localhost", "/to-loopback")));
    m_local.Serve("/round-trip", TResponse::Redirect(m_server.Url("/to-loopback")));

    struct TRedirectCase
    {
        const char* what;
        const GHttpTestServer* first;
        std::string path;
        bool ok;
    };
    const TRedirectCase cases[] = {
        {"public to loopback address", &m_server, "/to-loopback", false},
        {"public to a name of loopback", &m_server, "/to-loopback-name", false},
        {"public to a .localhost name", &m_server, "/to-localhost-subdomain", false},
        {"public to 0.0.0.0", &m_server, "/to-unspecified", false},
        {"public to private", &m_server, "/to-private", false},
        {"public to public to loopback", &m_server, "/via-public", false},
        {"loopback to public to loopback", &m_local, "/round-trip", false},
        {"private to loopback", &m_private, "/from-private", false},
        {"between ports of this machine", &m_local, "/from-local-to-local", true},
        {"this machine to public", &m_local, "/from-local-to-public", true},
        {"public to public", &m_server, "/from-public-to-public", true},
    };
    for (const TRedirectCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        const size_t secretsBefore = RequestsTo(m_local, "/secret") + RequestsTo(m_private, "/secret");
        GDownloadRecorder recorder;
        const TOutcome outcome = Transfer(c.first->Url(c.path), &recorder, Limits());
        EXPECT_EQ(outcome.ok, c.ok);
        EXPECT_EQ(outcome.stats.redirectRefused, !c.ok);
        if (c.ok)
        {
            EXPECT_TRUE(outcome.file == movie);
            continue;
        }
        EXPECT_TRUE(outcome.file.empty());
        EXPECT_EQ(recorder.Errors(), std::vector<std::u16string>{transfer_text::kFailed});
        // Refused before any request reached the inner service, and never
        // tried again.
        EXPECT_EQ(RequestsTo(m_local, "/secret") + RequestsTo(m_private, "/secret"), secretsBefore);
        EXPECT_EQ(outcome.stats.connectAttempts, 1);
    }
}

TEST(AddressZoneTest, AddressesByZone)
{
    const std::pair<const char*, EAddressZone> cases[] = {
        {"127.0.0.1", EAddressZone::ThisMachine},
        {"127.8.9.10", EAddressZone::ThisMachine},
        {"0.0.0.0", EAddressZone::ThisMachine},
        {"::1", EAddressZone::ThisMachine},
        {"::", EAddressZone::ThisMachine},
        {"::ffff:127.0.0.1", EAddressZone::ThisMachine},
        {"not an address", EAddressZone::ThisMachine},
        {"10.1.2.3", EAddressZone::Private},
        {"172.16.0.1", EAddressZone::Private},
        {"172.31.255.255", EAddressZone::Private},
        {"192.168.1.1", EAddressZone::Private},
        {"169.254.169.254", EAddressZone::Private},
        {"100.64.0.1", EAddressZone::Private},
        {"::ffff:192.168.0.1", EAddressZone::Private},
        {"fd00::1", EAddressZone::Private},
        {"fe80::1", EAddressZone::Private},
        {"8.8.8.8", EAddressZone::Public},
        {"172.32.0.1", EAddressZone::Public},
        {"100.128.0.1", EAddressZone::Public},
        {"93.184.216.34", EAddressZone::Public},
        {"2001:db8::1", EAddressZone::Public},
        {"::ffff:8.8.4.4", EAddressZone::Public},
    };
    for (const auto& [ip, zone] : cases)
        EXPECT_EQ(AddressZone(ip), zone) << ip;
}

TEST(AddressZoneTest, EveryAddressOfThisMachineIsThisMachine)
{
    ifaddrs* list = nullptr;
    ASSERT_EQ(::getifaddrs(&list), 0);
    for (ifaddrs* at = list; at != nullptr; at = at->ifa_next)
    {
        if (at->ifa_addr == nullptr || at->ifa_addr->sa_family != AF_INET)
            continue;
        char text[INET_ADDRSTRLEN] = {};
        ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(at->ifa_addr)->sin_addr, text,
                    sizeof text);
        EXPECT_EQ(AddressZone(text), EAddressZone::ThisMachine) << text;
    }
    ::freeifaddrs(list);
}

TEST_F(HttpTransferTest, RedirectsAreFollowedToAnotherLocalhostName)
{
    const std::string body = GHttpTestServer::Pattern(5000);
    m_server.Serve("/movie.swf", TResponse::Ok(body));
    m_server.Serve("/start", TResponse::Redirect(m_server.UrlOnHost("mirror7.localhost", "/movie.swf")));
    GDownloadRecorder recorder;
    const TOutcome outcome = Transfer(m_server.Url("/start"), &recorder);
    EXPECT_TRUE(outcome.ok);
    EXPECT_TRUE(outcome.file == body);
    EXPECT_EQ(recorder.ProgressDone(), (std::vector<uint32_t>{4096, 5000, 5000}));
    const auto requests = m_server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].path, "/movie.swf");
    EXPECT_EQ(requests[1].host, "mirror7.localhost:" + std::to_string(m_server.Port()));
}

TEST_F(HttpTransferTest, RedirectsElsewhereThanHttpOrToAFailureAreRefused)
{
    const std::string secret = m_folder.Write("secret.txt", "local file");
    m_server.Serve("/to-file", TResponse::Redirect("file://" + secret));
    m_server.Serve("/to-missing", TResponse::Redirect("/missing"));
    m_server.Serve("/loop", TResponse::Redirect("/loop"));
    for (const char* path : {"/to-file", "/to-missing", "/loop"})
    {
        SCOPED_TRACE(path);
        GDownloadRecorder recorder;
        const TOutcome outcome = Transfer(m_server.Url(path), &recorder);
        EXPECT_FALSE(outcome.ok);
        EXPECT_EQ(outcome.file, "");
        EXPECT_EQ(recorder.Errors(), std::vector<std::u16string>{transfer_text::kFailed});
    }
}

TEST_F(HttpTransferTest, LengthsOf4GiBAndMoreAreRefusedBeforeAnyByteIsWritten)
{
    TResponse huge = TResponse::Stall(std::string(4096, 'h'), 4096);
    huge.contentLength = 4294967296ull;
    m_server.Serve("/huge", huge);
    GDownloadRecorder recorder;
    const auto started = std::chrono::steady_clock::now();
    const TOutcome outcome = Transfer(m_server.Url("/huge"), &recorder);
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.file, "");
    EXPECT_EQ(recorder.ProgressDone(), std::vector<uint32_t>{});
    EXPECT_EQ(recorder.Errors(), std::vector<std::u16string>{transfer_text::kFailed});
    EXPECT_LT(std::chrono::steady_clock::now() - started, 1500ms); // refused at once, not by the stall limit
}

TEST_F(HttpTransferTest, TheLargestLengthIsTakenAsTotal)
{
    TResponse largest = TResponse::Stall(std::string(4096, 'h'), 4096);
    largest.contentLength = 4294967295ull;
    m_server.Serve("/largest", largest);
    GDownloadRecorder recorder;
    recorder.cancelAtProgress = 1;
    const TOutcome outcome = Transfer(m_server.Url("/largest"), &recorder);
    EXPECT_FALSE(outcome.ok);
    ASSERT_FALSE(recorder.Events().empty());
    EXPECT_EQ(recorder.Events()[0].total, 4294967295u);
    EXPECT_EQ(recorder.Events()[0].done, 4096u);
    EXPECT_EQ(recorder.Errors(), std::vector<std::u16string>{transfer_text::kCancelled});
}

TEST_F(HttpTransferTest, CancelBeforeTheFirstPieceReadsNothing)
{
    m_server.Serve("/body", TResponse::Ok(GHttpTestServer::Pattern(9000)));
    GDownloadRecorder recorder;
    recorder.cancelled = true;
    const TOutcome outcome = Transfer(m_server.Url("/body"), &recorder);
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.file, "");
    EXPECT_EQ(recorder.ProgressDone(), std::vector<uint32_t>{});
    EXPECT_EQ(recorder.Errors(), std::vector<std::u16string>{transfer_text::kCancelled});
    EXPECT_TRUE(m_server.Requests().empty());
}

TEST_F(HttpTransferTest, CancelBetweenPiecesStopsAtTheNextPiece)
{
    const std::string body = GHttpTestServer::Pattern(10 * 4096);
    m_server.Serve("/body", TResponse::Ok(body));
    GDownloadRecorder recorder;
    recorder.cancelAtProgress = 2;
    const TOutcome outcome = Transfer(m_server.Url("/body"), &recorder);
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(recorder.ProgressDone(), (std::vector<uint32_t>{4096, 8192}));
    // Pieces that arrived in the same delivery may be in the file already,
    // but nothing after the cancel is reported or read.
    EXPECT_GE(outcome.file.size(), 8192u);
    EXPECT_LT(outcome.file.size(), body.size());
    EXPECT_TRUE(outcome.file == body.substr(0, outcome.file.size()));
    EXPECT_EQ(recorder.Errors(), std::vector<std::u16string>{transfer_text::kCancelled});
}

TEST_F(HttpTransferTest, CancelReachesATransferWhoseServerStalls)
{
    const std::string body = GHttpTestServer::Pattern(20000);
    m_server.Serve("/stall", TResponse::Stall(body, 4096));
    m_server.Serve("/silent", TResponse::Silent());
    for (const char* path : {"/stall", "/silent"})
    {
        SCOPED_TRACE(path);
        GDownloadRecorder recorder;
        TTransferLimits limits = QuickLimits();
        limits.stallMs = 30000; // only the cancel may end it
        auto running =
            std::async(std::launch::async, [&] { return Transfer(m_server.Url(path), &recorder, limits); });
        if (std::string(path) == "/stall")
            ASSERT_TRUE(recorder.WaitFor(TKind::Progress, 1));
        else
            std::this_thread::sleep_for(200ms);
        const auto cancelledAt = std::chrono::steady_clock::now();
        recorder.cancelled = true;
        ASSERT_EQ(running.wait_for(5s), std::future_status::ready);
        EXPECT_LT(std::chrono::steady_clock::now() - cancelledAt, 2500ms);
        const TOutcome outcome = running.get();
        EXPECT_FALSE(outcome.ok);
        EXPECT_EQ(recorder.Errors(), std::vector<std::u16string>{transfer_text::kCancelled});
    }
}

TEST_F(HttpTransferTest, AServerThatStallsTooLongFails)
{
    m_server.Serve("/stall", TResponse::Stall(GHttpTestServer::Pattern(20000), 4096));
    m_server.Serve("/silent", TResponse::Silent());
    for (const char* path : {"/stall", "/silent"})
    {
        SCOPED_TRACE(path);
        GDownloadRecorder recorder;
        TTransferLimits limits = QuickLimits();
        limits.stallMs = 300;
        const TOutcome outcome = Transfer(m_server.Url(path), &recorder, limits);
        EXPECT_FALSE(outcome.ok);
        EXPECT_EQ(recorder.Errors(), std::vector<std::u16string>{transfer_text::kFailed});
        // The server was reached, so no further connection is attempted.
        EXPECT_EQ(outcome.stats.connectAttempts, 1);
    }
}

TEST_F(HttpTransferTest, ConnectionsThatCannotBeMadeAreTriedThreeTimes)
{
    test::GClosedPort refused;
    test::GUnansweredPort unanswered;
    struct TPort
    {
        const char* name;
        uint16_t port;
        std::chrono::milliseconds atLeast;
    };
    const TTransferLimits limits = QuickLimits(); // 300 ms per attempt
    for (const TPort& p :
         {TPort{"refused", refused.Port(), 0ms}, TPort{"unanswered", unanswered.Port(), 850ms}})
    {
        SCOPED_TRACE(p.name);
        GDownloadRecorder recorder;
        const auto started = std::chrono::steady_clock::now();
        const TOutcome outcome =
            Transfer("http://127.0.0.1:" + std::to_string(p.port) + "/x", &recorder, limits);
        const auto took = std::chrono::steady_clock::now() - started;
        EXPECT_FALSE(outcome.ok);
        EXPECT_EQ(outcome.stats.connectAttempts, 3);
        EXPECT_GE(took, p.atLeast);
        EXPECT_LT(took, 3s);
        EXPECT_EQ(recorder.Errors(), std::vector<std::u16string>{transfer_text::kFailed});
    }
}

TEST_F(HttpTransferTest, AFailedWriteReportsTheDiskText)
{
    m_server.Serve("/body", TResponse::Ok(GHttpTestServer::Pattern(9000)));
    const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(full, 0);
    GDownloadRecorder recorder;
    EXPECT_FALSE(TransferToFile(full, Utf8ToUtf16(m_server.Url("/body")), &recorder));
    ::close(full);
    EXPECT_EQ(recorder.ProgressDone(), std::vector<uint32_t>{});
    EXPECT_EQ(recorder.Errors(), std::vector<std::u16string>{transfer_text::kWriteFailed});
}

TEST_F(HttpTransferTest, WithoutCallbackTheTransferIsSilentAndComplete)
{
    const std::string body = GHttpTestServer::Pattern(3 * 1024 * 1024 + 17);
    m_server.Serve("/big", TResponse::Ok(body));
    TOutcome outcome = Transfer(m_server.Url("/big"), nullptr);
    EXPECT_TRUE(outcome.ok);
    EXPECT_TRUE(outcome.file == body);
    outcome = Transfer(m_server.Url("/missing"), nullptr);
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.file, "");
}

TEST_F(HttpTransferTest, ALargeBodyArrivesWhole)
{
    const std::string body = GHttpTestServer::Pattern(8 * 1024 * 1024 + 1);
    m_server.Serve("/large", TResponse::Ok(body));
    GDownloadRecorder recorder;
    const TOutcome outcome = Transfer(m_server.Url("/large"), &recorder);
    EXPECT_TRUE(outcome.ok);
    EXPECT_TRUE(outcome.file == body);
    EXPECT_EQ(recorder.ProgressDone(),
              Pieces(static_cast<uint32_t>(body.size()), static_cast<uint32_t>(body.size()), true));
}

TEST_F(HttpTransferTest, AddressesThatAreNotHttpFail)
{
    const std::string local = m_folder.Write("local.txt", "should not be copied");
    for (const std::string& address :
         {"file://" + local, std::string("ftp://127.0.0.1/x"), std::string("not an address")})
    {
        SCOPED_TRACE(address);
        GDownloadRecorder recorder;
        const TOutcome outcome = Transfer(address, &recorder);
        EXPECT_FALSE(outcome.ok);
        EXPECT_EQ(outcome.file, "");
        EXPECT_EQ(recorder.Errors(), std::vector<std::u16string>{transfer_text::kFailed});
    }
}

} // namespace
} // namespace qm
