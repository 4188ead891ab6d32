#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qm::test
{

/// What the test server answers for one path. The factories below build the
/// usual good and bad answers.
struct TResponse
{
    int status = 200;
    std::string reason = "OK";
    std::string body;
    /// Content-Length sent; body.size() when unset and neither chunked nor
    /// close-delimited.
    std::optional<uint64_t> contentLength;
    bool chunked = false;        ///< Transfer-Encoding: chunked, no length
    bool closeDelimited = false; ///< no length at all; the body ends with the connection
    std::vector<std::pair<std::string, std::string>> headers;
    bool closeAfter = false;          ///< close the connection once the answer is sent
    bool stallBeforeHeaders = false;  ///< say nothing at all until the client leaves or the server stops
    std::optional<size_t> stallAfter; ///< send this many body bytes, then go silent
    std::string extra;                ///< bytes sent right after the body (more than announced)
    size_t pieceSize = 0;             ///< with pieceDelayMs: send the body in pieces ...
    int pieceDelayMs = 0;             ///< ... with a pause between them (a slow trickle)
    std::string filePath;             ///< body taken from this file (large bodies), sent with sendfile
    std::string lateExtra;            ///< bytes sent after the body (more than announced) ...
    int lateExtraDelayMs = 0;         ///< ... this long after it
    bool ignoreClose = false;         ///< keep the connection open although the client asked to close it

    static TResponse Ok(std::string body);
    static TResponse NotFound();
    static TResponse Chunked(std::string body);
    static TResponse NoLength(std::string body);
    static TResponse ZeroLength();
    /// Announces `announced` bytes, sends body (shorter) and closes.
    static TResponse Short(uint64_t announced, std::string body);
    /// Announces body.size() bytes and sends body + extra in one go.
    static TResponse Long(std::string body, std::string extra);
    static TResponse Redirect(std::string location, int status = 302);
    /// Announces `announced` bytes, sends the first `sent` of body, then
    /// nothing more.
    static TResponse Stall(std::string body, size_t sent);
    static TResponse Silent();
    static TResponse Trickle(std::string body, size_t pieceSize, int pieceDelayMs);
    static TResponse File(std::string path, uint64_t size);
    /// Announces body.size() bytes, sends body, and `extra` delayMs later.
    static TResponse LateExtra(std::string body, std::string extra, int delayMs);
};

/// One request the server received.
struct TRequest
{
    std::string method;
    std::string path;
    std::string host;   ///< the Host header
    bool close = false; ///< the request asked to close the connection after the answer
};

/// A small HTTP/1.1 server on 127.0.0.1 with a port chosen by the system,
/// running on its own threads (one per connection), that answers each path
/// as told, good or bad. Like any HTTP/1.1 server it closes the connection
/// after an answer to a request that said "Connection: close" (unless the
/// answer is told to ignore that). Paths without an answer get a 404. It stops cleanly,
/// also while clients are still connected or it is stalling on purpose.
class GHttpTestServer
{
public:
    GHttpTestServer();
    ~GHttpTestServer();
    GHttpTestServer(const GHttpTestServer&) = delete;
    GHttpTestServer& operator=(const GHttpTestServer&) = delete;

    uint16_t Port() const;
    /// "http://127.0.0.1:<port>" + path.
    std::string Url(const std::string& path) const;
    /// "http://<host>:<port>" + path, for names like "other.localhost".
    std::string UrlOnHost(const std::string& host, const std::string& path) const;

    void Serve(const std::string& path, TResponse response);

    std::vector<TRequest> Requests() const;
    size_t ConnectionCount() const;

    /// Ends every connection and the server; called by the destructor.
    void Stop();

    /// The status line and headers the server sends for a response (for
    /// tests that need to know where the body starts).
    static std::string HeadOf(const TResponse& response);

    /// Bytes of a recognisable pattern (position dependent), for bodies.
    static std::string Pattern(size_t size);

private:
    class TImpl;
    std::unique_ptr<TImpl> m_impl;
};

/// A loopback port that refuses connections: bound, never listening.
class GClosedPort
{
public:
    GClosedPort();
    ~GClosedPort();
    GClosedPort(const GClosedPort&) = delete;
    GClosedPort& operator=(const GClosedPort&) = delete;
    uint16_t Port() const { return m_port; }

private:
    int m_socket = -1;
    uint16_t m_port = 0;
};

/// A loopback port whose accept queue is full, so a new connection attempt
/// gets no answer at all and runs into its time-out.
class GUnansweredPort
{
public:
    GUnansweredPort();
    ~GUnansweredPort();
    GUnansweredPort(const GUnansweredPort&) = delete;
    GUnansweredPort& operator=(const GUnansweredPort&) = delete;
    uint16_t Port() const { return m_port; }

private:
    int m_listener = -1;
    std::vector<int> m_fillers;
    uint16_t m_port = 0;
};

} // namespace qm::test
