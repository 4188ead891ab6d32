#include "net/HttpTransfer.h"

#include "platform/Text.h"
#include "tests/net/DownloadRecorder.h"
#include "tests/support/HttpTestServer.h"
#include "tests/support/TempFolder.h"

#include <chrono>
#include <fcntl.h>
#include <future>
#include <gtest/gtest.h>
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
