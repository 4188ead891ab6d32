// The request reader of the catalogue server: heads, framings and the
// limits that keep a connection's memory bounded.

#include "catalogue/HttpRequestReader.h"

#include <gtest/gtest.h>

namespace qm::catalogue
{
namespace
{

// Drives GHttpRequestReader the way a connection does and checks what it makes of each input. Feed
// hands the reader a buffer in pieces of a fixed size and removes the bytes that Take reports as
// taken. It records the state, failure status, head, body size, leftover bytes and the largest
// buffer it ever had to keep, and that last value is how the tests bound memory. Each case runs
// with several piece sizes, so a result cannot depend on where the input was split. Pipelined
// requests show that after Complete the reader takes nothing more until Reset.
struct TOutcome
{
    EReadState state = EReadState::Head;
    // The HTTP status the reader gives on failure. The cases that do not fail expect 0.
    int failure = 0;
    THttpRequestHead head;
    uint64_t body = 0;
    size_t leftOver = 0; ///< input bytes not taken
    size_t mostHeld = 0; ///< the most input the caller had to keep
};

/// Feeds the input as a connection would, in pieces of the given size,
/// keeping what the reader does not take yet.
TOutcome Feed(const std::string& input, size_t piece)
{
    GHttpRequestReader reader;
    std::string held;
    TOutcome out;
    // Bytes that Take did not consume stay in held and are offered again together with the next
    // piece.
    for (size_t at = 0; at < input.size(); at += piece)
    {
        held += input.substr(at, piece);
        // Measured before Take, so it includes the piece just added.
        out.mostHeld = std::max(out.mostHeld, held.size());
        held.erase(0, reader.Take(held));
        if (reader.State() == EReadState::Complete || reader.State() == EReadState::Failed)
        {
            // Once the reader is done, the input not yet fed joins held, so leftOver counts every
            // byte after the request. min keeps the position inside the input, because substr
            // throws past the end.
            held += input.substr(std::min(input.size(), at + piece));
            break;
        }
    }
    out.state = reader.State();
    out.failure = reader.FailureStatus();
    // The head is read only once the reader has passed it and has not failed; otherwise out.head
    // keeps its defaults.
    if (out.state != EReadState::Head && out.state != EReadState::Failed)
        out.head = reader.Head();
    out.body = reader.BodySize();
    out.leftOver = held.size();
    return out;
}

std::string Chunked(const std::string& chunks)
{
    // Every chunked case therefore expects target /p and host h.
    return "POST /p HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: chunked\r\n\r\n" + chunks;
}

TEST(HttpRequestReaderTest, ReadsWholeRequestsHoweverTheyArrive)
{
    const struct
    {
        const char* name;
        std::string input;
        const char* method;
        const char* target;
        const char* host;
        bool keepAlive;
        // Bytes of body data only. For the chunked post that is 5 + 0xA = 15, since extensions and
        // the trailer do not count. 65536 is the largest body that is accepted.
        uint64_t body;
    } kCases[] = {
        {"plain GET", "GET /a?b=1 HTTP/1.1\r\nHost: www.x:80\r\n\r\n", "GET", "/a?b=1", "www.x:80", true, 0},
        {"no Host", "GET / HTTP/1.1\r\n\r\n", "GET", "/", "", true, 0},
        {"HTTP/1.0 closes", "GET / HTTP/1.0\r\n\r\n", "GET", "/", "", false, 0},
        {"HTTP/1.0 kept open", "GET / HTTP/1.0\r\nConnection: Keep-Alive\r\n\r\n", "GET", "/", "", true, 0},
        {"close asked", "GET / HTTP/1.1\r\nConnection: TE, close\r\n\r\n", "GET", "/", "", false, 0},
        {"bare line feeds", "HEAD /m HTTP/1.1\nHost: h\n\n", "HEAD", "/m", "h", true, 0},
        {"empty lines first", "\r\n\r\nGET /x HTTP/1.1\r\n\r\n", "GET", "/x", "", true, 0},
        {"field names in any case", "GET / HTTP/1.1\r\nhOsT:   spaced  \r\n\r\n", "GET", "/", "spaced", true,
         0},
        {"marker post", "POST /p HTTP/1.1\r\nContent-Length: 26\r\n\r\n" + std::string(26, 'm'), "POST", "/p",
         "", true, 26},
        {"chunked post", Chunked("5;ext=1\r\nhello\r\nA\r\n0123456789\r\n0\r\nX-Trailer: 1\r\n\r\n"), "POST",
         "/p", "h", true, 15},
        {"chunked with bare line feeds", Chunked("3\nabc\n0\n\n"), "POST", "/p", "h", true, 3},
        {"largest body", "POST / HTTP/1.1\r\nContent-Length: 65536\r\n\r\n" + std::string(65536, 'b'), "POST",
         "/", "", true, 65536},
    };
    for (const auto& c : kCases)
    {
        // The input is fed whole, a byte at a time, and in pieces of 7 and 4096, so head and body
        // boundaries fall at different split points.
        for (size_t piece : {c.input.size(), size_t(1), size_t(7), size_t(4096)})
        {
            SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(piece));
            TOutcome out = Feed(c.input, piece);
            ASSERT_EQ(out.state, EReadState::Complete) << out.failure;
            EXPECT_EQ(out.head.method, c.method);
            EXPECT_EQ(out.head.target, c.target);
            EXPECT_EQ(out.head.host, c.host);
            EXPECT_EQ(out.head.keepAlive, c.keepAlive);
            EXPECT_EQ(out.body, c.body);
            // Nothing may remain, so the reader must take the body bytes as well as the head.
            EXPECT_EQ(out.leftOver, 0u);
        }
    }
}

TEST(HttpRequestReaderTest, RefusesMalformedAndSmuggledRequests)
{
    const struct
    {
        const char* name;
        std::string input;
        // 400 means bad syntax, 505 an unsupported version, and 501 any transfer coding other than
        // chunked alone. 413 means a body over 65536 bytes, whether declared or built up from
        // chunks: 0x10001 is 65537, and 0x8000 + 0x8001 is 65537. A length too large to parse
        // gives 400.
        int status;
    } kCases[] = {
        {"no version", "GET /a\r\n\r\n", 400},
        {"one word", "GET\r\n\r\n", 400},
        {"space in target", "GET /a b HTTP/1.1\r\n\r\n", 400},
        {"method not a token", "G(T / HTTP/1.1\r\n\r\n", 400},
        {"not HTTP", "GET / FTP/1.1\r\n\r\n", 400},
        {"version 2", "GET / HTTP/2.0\r\n\r\n", 505},
        {"folded field", "GET / HTTP/1.1\r\nX: a\r\n b\r\n\r\n", 400},
        {"field without colon", "GET / HTTP/1.1\r\nNo colon here\r\n\r\n", 400},
        {"space before colon", "GET / HTTP/1.1\r\nHost : h\r\n\r\n", 400},
        {"two hosts", "GET / HTTP/1.1\r\nHost: a\r\nHost: b\r\n\r\n", 400},
        {"length and chunked", "POST / HTTP/1.1\r\nContent-Length: 3\r\nTransfer-Encoding: chunked\r\n\r\n",
         400},
        {"other coding", "POST / HTTP/1.1\r\nTransfer-Encoding: gzip, chunked\r\n\r\n", 501},
        {"length not a number", "POST / HTTP/1.1\r\nContent-Length: 1e3\r\n\r\n", 400},
        {"negative length", "POST / HTTP/1.1\r\nContent-Length: -1\r\n\r\n", 400},
        {"lengths differ", "POST / HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\n", 400},
        {"body too long", "POST / HTTP/1.1\r\nContent-Length: 65537\r\n\r\n", 413},
        {"huge length", "POST / HTTP/1.1\r\nContent-Length: 99999999999999999999\r\n\r\n", 400},
        {"chunk too long", Chunked("10001\r\n"), 413},
        {"chunks add up too long", Chunked("8000\r\n" + std::string(0x8000, 'c') + "\r\n8001\r\n"), 413},
        {"chunk size not hex", Chunked("zz\r\n"), 400},
        {"chunk without its line end", Chunked("3\r\nabcXY"), 400},
    };
    for (const auto& c : kCases)
    {
        for (size_t piece : {c.input.size(), size_t(1)})
        {
            SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(piece));
            TOutcome out = Feed(c.input, piece);
            EXPECT_EQ(out.state, EReadState::Failed);
            EXPECT_EQ(out.failure, c.status);
        }
    }
}

TEST(HttpRequestReaderTest, HoldsABoundedInputWhateverThePeerSends)
{
    const std::string line = "GET / HTTP/1.1\r\n";
    auto headOf = [&](size_t size)
    {
        std::string head = line + "X: ";
        // The result is exactly size bytes: the request line, "X: ", padding, and four bytes that
        // end the field and the head.
        head += std::string(size - head.size() - 4, 'a') + "\r\n\r\n";
        return head;
    };
    const struct
    {
        const char* name;
        std::string input;
        EReadState state;
        int status;
    } kCases[] = {
        {"head of the largest size", headOf(kMaxHeadBytes), EReadState::Complete, 0},
        {"head one byte longer", headOf(kMaxHeadBytes + 1), EReadState::Failed, 431},
        {"endless request line", "GET /" + std::string(1 << 20, 'a'), EReadState::Failed, 431},
        {"endless field", line + "X: " + std::string(1 << 20, 'a'), EReadState::Failed, 431},
        {"endless field lines",
         line +
             []
             {
                 std::string s;
                 while (s.size() < (1 << 20))
                     s += "X-A: b\r\n";
                 return s;
             }(),
         EReadState::Failed, 431},
        {"endless empty lines", std::string(1 << 20, '\n'), EReadState::Head, 0},
        {"endless chunk size", Chunked(std::string(1 << 20, '0')), EReadState::Failed, 400},
        {"endless chunk extension", Chunked("1;" + std::string(1 << 20, 'e')), EReadState::Failed, 400},
        {"endless trailer", Chunked("0\r\nX: " + std::string(1 << 20, 't')), EReadState::Failed, 431},
        {"endless chunks",
         Chunked(
             []
             {
                 std::string s;
                 while (s.size() < (1 << 20))
                     s += "400\r\n" + std::string(0x400, 'c') + "\r\n";
                 return s;
             }()),
         EReadState::Failed, 413},
    };
    for (const auto& c : kCases)
    {
        // Endless empty lines leave the reader in Head without failing, yet the held input must
        // still stay bounded. So the reader has to take blank lines as they arrive. Endless chunk
        // sizes and extensions give 400 rather than 431, and endless chunks give 413 once the data
        // passes 65536 bytes.
        for (size_t piece : {size_t(1), size_t(1000), size_t(16384)})
        {
            if (piece == 1 && c.input.size() > 100000)
                continue; // a byte at a time is the same rule, only slower
            SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(piece));
            TOutcome out = Feed(c.input, piece);
            EXPECT_EQ(out.state, c.state);
            EXPECT_EQ(out.failure, c.status);
            // The caller never holds more than a head and one more piece.
            EXPECT_LE(out.mostHeld, kMaxHeadBytes + piece);
        }
    }
}

TEST(HttpRequestReaderTest, ReadsPipelinedRequestsOneAtATime)
{
    std::string input = "POST /1 HTTP/1.1\r\nContent-Length: 3\r\n\r\nabc"
                        "GET /2 HTTP/1.1\r\n\r\n"
                        "GET /3 HTTP/1.1\r\nConnection: close\r\n\r\n";
    GHttpRequestReader reader;
    const struct
    {
        const char* target;
        uint64_t body;
        bool keepAlive;
    } kExpected[] = {{"/1", 3, true}, {"/2", 0, true}, {"/3", 0, false}};
    for (const auto& e : kExpected)
    {
        // Started is false before a request begins and again after Reset.
        EXPECT_FALSE(reader.Started());
        // Take must consume exactly one request, leaving the later ones in input.
        input.erase(0, reader.Take(input));
        ASSERT_EQ(reader.State(), EReadState::Complete) << e.target;
        EXPECT_TRUE(reader.Started());
        EXPECT_EQ(reader.Head().target, e.target);
        EXPECT_EQ(reader.BodySize(), e.body);
        EXPECT_EQ(reader.Head().keepAlive, e.keepAlive);
        // Nothing more is taken until the next request is asked for.
        EXPECT_EQ(reader.Take(input), 0u);
        // Reset lets the reader parse the next request from the rest of the same buffer.
        reader.Reset();
    }
    EXPECT_TRUE(input.empty());
}

TEST(HttpRequestReaderTest, NotesAnExpectedContinue)
{
    GHttpRequestReader reader;
    std::string input = "POST / HTTP/1.1\r\nExpect: 100-continue\r\nContent-Length: 5\r\n\r\n";
    // The whole head is taken and the reader waits in Body with expectContinue already set, so the
    // flag can be read before any body byte arrives.
    EXPECT_EQ(reader.Take(input), input.size());
    EXPECT_EQ(reader.State(), EReadState::Body);
    EXPECT_TRUE(reader.Head().expectContinue);
    EXPECT_EQ(reader.Take("12345"), 5u);
    EXPECT_EQ(reader.State(), EReadState::Complete);
}

} // namespace
} // namespace qm::catalogue
