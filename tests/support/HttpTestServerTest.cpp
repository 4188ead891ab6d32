// The test server itself: it must answer as told and never hang a test run.
#include "tests/support/HttpTestServer.h"

#include <arpa/inet.h>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace qm::test
{
namespace
{

using namespace std::chrono_literals;
using TClock = std::chrono::steady_clock;

/// A plain client socket connected to the server.
int Connect(uint16_t port)
{
    const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    EXPECT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    return client;
}

void Send(int client, const std::string& text)
{
    // A single send, expected to take the whole text in one call, which suits the short requests
    // these tests send.
    EXPECT_EQ(::send(client, text.data(), text.size(), MSG_NOSIGNAL), static_cast<ssize_t>(text.size()));
}

/// Everything the server sends until it closes the connection.
std::string ReadToEnd(int client)
{
    std::string all;
    char buffer[4096];
    ssize_t got;
    // Stops at the peer's close (0) or an error. Used only where the answer closes the connection;
    // otherwise it would block.
    while ((got = ::recv(client, buffer, sizeof buffer, 0)) > 0)
        all.append(buffer, static_cast<size_t>(got));
    return all;
}

TEST(HttpTestServerTest, AnswersAsToldAndRecordsTheRequests)
{
    GHttpTestServer server;
    TResponse close = TResponse::Ok("hello");
    // closeAfter makes the server close the connection, so ReadToEnd returns after "hello".
    close.closeAfter = true;
    server.Serve("/hello", close);
    const int client = Connect(server.Port());
    Send(client, "GET /hello HTTP/1.1\r\nHost: Game.localhost:1\r\n\r\n");
    EXPECT_EQ(ReadToEnd(client), "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nConnection: close\r\n\r\nhello");
    ::close(client);

    const int second = Connect(server.Port());
    // The lowercase "host" checks the case-insensitive header match. The 404 keeps the connection
    // open, so one recv is read instead of reading to the end.
    Send(second, "GET /nothing HTTP/1.1\r\nhost: x\r\n\r\n");
    char buffer[64] = {};
    ASSERT_GT(::recv(second, buffer, sizeof buffer - 1, 0), 0);
    EXPECT_EQ(std::string(buffer).substr(0, 22), "HTTP/1.1 404 Not Found");
    ::close(second);

    // Stopping first joins every worker, so both requests are recorded before they are read.
    server.Stop();
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].path, "/hello");
    EXPECT_EQ(requests[0].host, "Game.localhost:1");
    EXPECT_EQ(requests[1].host, "x");
    EXPECT_EQ(server.ConnectionCount(), 2u);
}

TEST(HttpTestServerTest, ChunkedAndShortAnswersAreWhatTheySay)
{
    GHttpTestServer server;
    TResponse chunked = TResponse::Chunked(std::string(1500, 'c'));
    chunked.closeAfter = true;
    server.Serve("/chunked", chunked);
    server.Serve("/short", TResponse::Short(100, "only this"));
    int client = Connect(server.Port());
    Send(client, "GET /chunked HTTP/1.1\r\nHost: h\r\n\r\n");
    const std::string chunkedText = ReadToEnd(client);
    ::close(client);
    EXPECT_NE(chunkedText.find("Transfer-Encoding: chunked\r\n"), std::string::npos);
    EXPECT_EQ(chunkedText.find("Content-Length"), std::string::npos);
    // 3e8 is the hex size of the first 1000-byte chunk; the remaining 500 bytes follow as "1f4".
    EXPECT_NE(chunkedText.find("\r\n3e8\r\n"), std::string::npos);
    EXPECT_EQ(chunkedText.substr(chunkedText.size() - 5), "0\r\n\r\n");

    client = Connect(server.Port());
    Send(client, "GET /short HTTP/1.1\r\nHost: h\r\n\r\n");
    const std::string shortText = ReadToEnd(client); // ends because the server closes
    ::close(client);
    EXPECT_NE(shortText.find("Content-Length: 100\r\n"), std::string::npos);
    // The server announces 100 bytes but sends only these 9 before it closes.
    EXPECT_EQ(shortText.substr(shortText.size() - 9), "only this");
}

TEST(HttpTestServerTest, StopsAtOnceWhileClientsHangOn)
{
    auto server = std::make_unique<GHttpTestServer>();
    server->Serve("/silent", TResponse::Silent());
    server->Serve("/stall", TResponse::Stall(std::string(10000, 's'), 100));
    server->Serve("/huge", TResponse::Ok(std::string(64 * 1024 * 1024, 'h'))); // never read by the client
    // Each client blocks its worker somewhere else: waiting for a head, staying quiet, stalled
    // after 100 bytes, and stuck in a send against full buffers.
    const int idle = Connect(server->Port());                                  // sends no request at all
    const int silent = Connect(server->Port());
    Send(silent, "GET /silent HTTP/1.1\r\nHost: h\r\n\r\n");
    const int stalled = Connect(server->Port());
    Send(stalled, "GET /stall HTTP/1.1\r\nHost: h\r\n\r\n");
    const int unread = Connect(server->Port());
    Send(unread, "GET /huge HTTP/1.1\r\nHost: h\r\n\r\n");
    const auto waitUntil = TClock::now() + 5s;
    // The idle client sends nothing, so only three requests are awaited, for at most 5 s.
    while (server->Requests().size() < 3 && TClock::now() < waitUntil)
        std::this_thread::sleep_for(5ms);
    std::this_thread::sleep_for(50ms); // let the big answer fill the socket buffers

    const auto stopping = TClock::now();
    server.reset();
    // The destructor must wake and join every worker within a second despite the blocked clients.
    EXPECT_LT(TClock::now() - stopping, 1s);
    for (int client : {idle, silent, stalled, unread})
        ::close(client);
}

} // namespace
} // namespace qm::test
