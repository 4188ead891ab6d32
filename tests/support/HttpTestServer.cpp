/*
 * Serves scripted HTTP/1.1 answers on a loopback port for tests, and builds loopback ports that
 * refuse or ignore connections. The TResponse factories fill in fields, and Answer picks one
 * sending mode from them in a fixed order. An acceptor thread hands each connection to its own
 * worker, which loops reading a request head, recording it, looking up the path's answer and
 * sending it. A shared eventfd, written once by Stop, wakes every poll so that no thread waits
 * forever. Routes, recorded requests, open sockets, workers and the connection count are all
 * guarded by one mutex.
 */
#include "tests/support/HttpTestServer.h"

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <set>
#include <stdexcept>
#include <sys/eventfd.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace qm::test
{

// ---------------------------------------------------------------- responses

TResponse TResponse::Ok(std::string body)
{
    TResponse response;
    response.body = std::move(body);
    return response;
}

// Uses the default Content-Length, so with its 21-byte body the head says "Content-Length: 21" and
// the connection stays open afterwards.
TResponse TResponse::NotFound()
{
    TResponse response;
    response.status = 404;
    response.reason = "Not Found";
    response.body = "<html>not here</html>";
    return response;
}

TResponse TResponse::Chunked(std::string body)
{
    TResponse response;
    response.body = std::move(body);
    response.chunked = true;
    return response;
}

// Sends no length at all, so the client can only find the body's end by the close that closeAfter
// causes.
TResponse TResponse::NoLength(std::string body)
{
    TResponse response;
    response.body = std::move(body);
    response.closeDelimited = true;
    response.closeAfter = true;
    return response;
}

TResponse TResponse::ZeroLength()
{
    TResponse response;
    response.contentLength = 0;
    return response;
}

// Content-Length comes from `announced` rather than the body, so Short(100, "only this") promises
// 100 bytes, sends 9 and then closes.
TResponse TResponse::Short(uint64_t announced, std::string body)
{
    TResponse response;
    response.body = std::move(body);
    response.contentLength = announced;
    response.closeAfter = true;
    return response;
}

TResponse TResponse::Long(std::string body, std::string extra)
{
    TResponse response;
    response.body = std::move(body);
    response.extra = std::move(extra);
    return response;
}

// The reason phrase stays "Found" whatever status is passed, so Redirect("/x", 301) sends "301
// Found".
TResponse TResponse::Redirect(std::string location, int status)
{
    TResponse response;
    response.status = status;
    response.reason = "Found";
    response.body = "<html>moved</html>";
    response.headers.emplace_back("Location", std::move(location));
    return response;
}

TResponse TResponse::Stall(std::string body, size_t sent)
{
    TResponse response;
    response.body = std::move(body);
    response.stallAfter = sent;
    return response;
}

TResponse TResponse::Silent()
{
    TResponse response;
    response.stallBeforeHeaders = true;
    return response;
}

TResponse TResponse::Trickle(std::string body, size_t pieceSize, int pieceDelayMs)
{
    TResponse response;
    response.body = std::move(body);
    response.pieceSize = pieceSize;
    response.pieceDelayMs = pieceDelayMs;
    return response;
}

TResponse TResponse::LateExtra(std::string body, std::string extra, int delayMs)
{
    TResponse response;
    response.body = std::move(body);
    response.lateExtra = std::move(extra);
    response.lateExtraDelayMs = delayMs;
    return response;
}

TResponse TResponse::File(std::string path, uint64_t size)
{
    TResponse response;
    response.filePath = std::move(path);
    response.contentLength = size;
    return response;
}

std::string GHttpTestServer::HeadOf(const TResponse& response)
{
    // Picks the framing header by precedence: chunked wins over closeDelimited, and otherwise
    // Content-Length is contentLength or, when that is unset, body.size(). Ok("hello") gives
    // "Content-Length: 5". Extra headers keep the order they were added in, and the head ends with
    // the blank line.
    std::string head = "HTTP/1.1 " + std::to_string(response.status) + " " + response.reason + "\r\n";
    if (response.chunked)
        head += "Transfer-Encoding: chunked\r\n";
    else if (!response.closeDelimited)
        head += "Content-Length: " + std::to_string(response.contentLength.value_or(response.body.size())) +
                "\r\n";
    for (const auto& [name, value] : response.headers)
        head += name + ": " + value + "\r\n";
    head += response.closeAfter ? "Connection: close\r\n" : "Connection: keep-alive\r\n";
    head += "\r\n";
    return head;
}

std::string GHttpTestServer::Pattern(size_t size)
{
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>('a' + (i * 7 + i / 4096) % 26);
    return bytes;
}

// ---------------------------------------------------------------- server

namespace
{

int ListenOnLoopback(int backlog, uint16_t& port)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener < 0)
        throw std::runtime_error("socket failed");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        (backlog >= 0 && ::listen(listener, backlog) != 0) ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    {
        ::close(listener);
        throw std::runtime_error("bind/listen failed");
    }
    port = ntohs(address.sin_port);
    return listener;
}

} // namespace

class GHttpTestServer::TImpl
{
public:
    TImpl()
    {
        // If the eventfd or the thread fails after this point, the constructor throws and the
        // destructor never runs.
        m_listener = ListenOnLoopback(64, m_port);
        m_wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (m_wake < 0)
            throw std::runtime_error("eventfd failed");
        m_acceptor = std::thread([this] { AcceptLoop(); });
    }

    ~TImpl() { Stop(); }

    void Stop()
    {
        // exchange makes Stop run once only, whether it is called explicitly or from the
        // destructor.
        if (m_stopping.exchange(true))
            return;
        const uint64_t one = 1;
        // The eventfd is never read, so it stays readable and every current and later poll on it
        // wakes at once.
        [[maybe_unused]] auto ignored = ::write(m_wake, &one, sizeof one);
        // The acceptor is joined before the worker list is taken, so no new worker can be added
        // after the swap.
        if (m_acceptor.joinable())
            m_acceptor.join();
        std::vector<std::thread> workers;
        {
            std::lock_guard lock(m_mutex);
            // Unblocks workers stuck in a send to a client that stopped reading.
            for (int client : m_clients)
                ::shutdown(client, SHUT_RDWR);
            // Workers are joined outside the lock because Serve takes m_mutex on its way out, and
            // holding it here would deadlock.
            workers.swap(m_workers);
        }
        for (auto& worker : workers)
            worker.join();
        ::close(m_listener);
        ::close(m_wake);
    }

    /// Waits until the client socket is ready for `events`, the server stops
    /// or the time-out (ms, -1 for none) passes. True when ready.
    bool WaitFor(int client, short events, int timeoutMs)
    {
        // Any time-out restarts in full after EINTR. A readable wake fd reports false even when
        // the client is also ready, so stopping always wins.
        pollfd fds[2] = {{client, events, 0}, {m_wake, POLLIN, 0}};
        while (true)
        {
            const int ready = ::poll(fds, 2, timeoutMs);
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready <= 0 || (fds[1].revents & POLLIN) != 0)
                return false;
            return true;
        }
    }

    /// Sleeps for ms unless the server stops first. False when stopping.
    bool Pause(int ms)
    {
        pollfd wake{m_wake, POLLIN, 0};
        // poll returns 0 only on time-out. Readiness of the wake fd, or an error, ends the pause
        // with false.
        return ::poll(&wake, 1, ms) == 0 && !m_stopping;
    }

    bool SendAll(int client, const char* data, size_t size)
    {
        while (size > 0)
        {
            if (m_stopping)
                return false;
            // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of SIGPIPE.
            // Partial sends advance data and size, and each pass checks m_stopping. After Stop's
            // shutdown this send fails.
            const ssize_t sent = ::send(client, data, size, MSG_NOSIGNAL);
            if (sent < 0 && errno == EINTR)
                continue;
            if (sent <= 0)
                return false;
            data += sent;
            size -= static_cast<size_t>(sent);
        }
        return true;
    }

    bool SendFile(int client, const std::string& path, uint64_t size)
    {
        const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (file < 0)
            return false;
        off_t offset = 0;
        bool ok = true;
        while (ok && static_cast<uint64_t>(offset) < size)
        {
            // sendfile advances offset itself. Each call is capped at 1 GiB, and a result of 0,
            // for example from a file shorter than size, ends the loop with false.
            const ssize_t sent = ::sendfile(client, file, &offset,
                                            static_cast<size_t>(std::min<uint64_t>(size - offset, 1u << 30)));
            if (sent < 0 && errno == EINTR)
                continue;
            ok = sent > 0 && !m_stopping;
        }
        ::close(file);
        return ok;
    }

    /// Stays on the connection without a word until the client leaves or
    /// the server stops.
    void StayQuiet(int client)
    {
        char scratch[512];
        // Incoming bytes are read and thrown away so the client is never blocked. Only a close or
        // error from the peer, or the wake fd, ends the wait.
        while (WaitFor(client, POLLIN, -1))
        {
            if (::recv(client, scratch, sizeof scratch, 0) <= 0)
                return;
        }
    }

    /// Sends one answer; false when the connection is to end afterwards.
    bool Answer(int client, const TResponse& response)
    {
        // The modes are checked in a fixed order (silent, file, chunked, stall, trickle, then all
        // at once), so when several fields are set the first match wins and the rest are ignored.
        if (response.stallBeforeHeaders)
        {
            StayQuiet(client);
            return false;
        }
        std::string head = HeadOf(response);
        if (!response.filePath.empty())
            return SendAll(client, head.data(), head.size()) &&
                   SendFile(client, response.filePath, response.contentLength.value_or(0));
        if (response.chunked)
        {
            std::string out = head;
            // Splits the body into chunks of at most 1000 bytes with hex sizes. A 1500-byte body
            // gives "3e8" then "1f4". An empty body sends only the terminating "0\r\n\r\n".
            for (size_t at = 0; at < response.body.size(); at += 1000)
            {
                const size_t piece = std::min<size_t>(1000, response.body.size() - at);
                char size[32];
                std::snprintf(size, sizeof size, "%zx\r\n", piece);
                out += size;
                out.append(response.body, at, piece);
                out += "\r\n";
            }
            out += "0\r\n\r\n";
            return SendAll(client, out.data(), out.size()) && !response.closeAfter;
        }
        if (response.stallAfter)
        {
            // A stall longer than the body sends the whole body. Either way the connection ends
            // after the silence, because this branch always returns false.
            const size_t sent = std::min(*response.stallAfter, response.body.size());
            if (SendAll(client, head.data(), head.size()) && SendAll(client, response.body.data(), sent))
                StayQuiet(client);
            return false;
        }
        if (response.pieceSize > 0)
        {
            if (!SendAll(client, head.data(), head.size()))
                return false;
            // The pause comes only between pieces. A 10-byte body with pieceSize 4 goes out as 4,
            // 4 and 2 bytes with two pauses, and a stop during a pause abandons the answer.
            for (size_t at = 0; at < response.body.size(); at += response.pieceSize)
            {
                if (at > 0 && !Pause(response.pieceDelayMs))
                    return false;
                const size_t piece = std::min(response.pieceSize, response.body.size() - at);
                if (!SendAll(client, response.body.data() + at, piece))
                    return false;
            }
            return !response.closeAfter;
        }
        // Everything in one go, so that extra bytes travel with the body.
        std::string out = head + response.body + response.extra;
        if (!SendAll(client, out.data(), out.size()))
            return false;
        // The late bytes go out only if the pause ran its full length without a stop.
        if (!response.lateExtra.empty())
            return Pause(response.lateExtraDelayMs) &&
                   SendAll(client, response.lateExtra.data(), response.lateExtra.size()) &&
                   !response.closeAfter;
        return !response.closeAfter;
    }

    /// Reads one request head; false when the client left or sent garbage.
    bool ReadRequest(int client, std::string& pending, TRequest& request)
    {
        size_t end;
        // pending keeps bytes read past one head for the next call, so pipelined requests on one
        // connection are not lost. A head that grows beyond 64 KiB without a blank line is
        // rejected.
        while ((end = pending.find("\r\n\r\n")) == std::string::npos)
        {
            if (pending.size() > 65536 || !WaitFor(client, POLLIN, -1))
                return false;
            char buffer[4096];
            const ssize_t got = ::recv(client, buffer, sizeof buffer, 0);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                return false;
            pending.append(buffer, static_cast<size_t>(got));
        }
        const std::string head = pending.substr(0, end);
        // Only the head is consumed. A request body, if any, would be read as the start of the
        // next head.
        pending.erase(0, end + 4);
        const size_t lineEnd = head.find("\r\n");
        const std::string line = head.substr(0, lineEnd);
        const size_t first = line.find(' ');
        // The request line needs two spaces; the path lies between them and the version after them
        // is not checked.
        const size_t second = line.find(' ', first + 1);
        if (first == std::string::npos || second == std::string::npos)
            return false;
        request.method = line.substr(0, first);
        request.path = line.substr(first + 1, second - first - 1);
        // at points at the "\r\n" before each header line, starting with the one that ends the
        // request line. A head with only a request line has lineEnd at npos and skips the loop.
        for (size_t at = lineEnd; at != std::string::npos && at < head.size();)
        {
            const size_t next = head.find("\r\n", at + 2);
            const std::string field =
                head.substr(at + 2, next == std::string::npos ? std::string::npos : next - at - 2);
            const size_t colon = field.find(':');
            if (colon != std::string::npos)
            {
                std::string name = field.substr(0, colon);
                std::transform(name.begin(), name.end(), name.begin(),
                               [](unsigned char c) { return std::tolower(c); });
                if (name == "host")
                    request.host = field.substr(field.find_first_not_of(' ', colon + 1));
                // Matches "close" anywhere in the value, so "Connection: keep-alive, close" also
                // counts. The match is case-sensitive.
                if (name == "connection" && field.find("close", colon) != std::string::npos)
                    request.close = true;
            }
            at = next;
        }
        return true;
    }

    void Serve(int client)
    {
        std::string pending;
        while (!m_stopping)
        {
            TRequest request;
            if (!ReadRequest(client, pending, request))
                break;
            TResponse response;
            {
                std::lock_guard lock(m_mutex);
                m_requests.push_back(request);
                auto found = m_routes.find(request.path);
                // The answer is copied under the lock so that a concurrent Serve() on the server
                // can replace the route without racing the sending.
                response = found != m_routes.end() ? found->second : TResponse::NotFound();
            }
            if (!Answer(client, response))
                break;
            // A client's Connection: close ends the loop unless the answer sets ignoreClose.
            if (request.close && !response.ignoreClose)
                break;
        }
        // The socket is removed and closed under the lock, so Stop never shuts down a descriptor
        // number that has already been closed or reused.
        std::lock_guard lock(m_mutex);
        m_clients.erase(client);
        ::close(client);
    }

    void AcceptLoop()
    {
        while (!m_stopping)
        {
            // Returns once the wake fd fires; failed accepts are simply retried.
            if (!WaitFor(m_listener, POLLIN, -1))
                return;
            const int client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0)
                continue;
            std::lock_guard lock(m_mutex);
            // Checked again under the lock so that no worker starts once stopping has begun.
            if (m_stopping)
            {
                ::close(client);
                return;
            }
            // Counts every accepted connection and is never decremented, unlike m_clients, which
            // holds only the ones still open.
            ++m_connections;
            m_clients.insert(client);
            m_workers.emplace_back([this, client] { Serve(client); });
        }
    }

    int m_listener = -1;
    int m_wake = -1;
    uint16_t m_port = 0;
    std::atomic<bool> m_stopping{false};
    std::thread m_acceptor;
    mutable std::mutex m_mutex;
    std::map<std::string, TResponse> m_routes;
    std::vector<TRequest> m_requests;
    std::set<int> m_clients;
    std::vector<std::thread> m_workers;
    size_t m_connections = 0;
};

GHttpTestServer::GHttpTestServer() : m_impl(std::make_unique<TImpl>()) {}

GHttpTestServer::~GHttpTestServer() = default;

uint16_t GHttpTestServer::Port() const
{
    return m_impl->m_port;
}

std::string GHttpTestServer::Url(const std::string& path) const
{
    return UrlOnHost("127.0.0.1", path);
}

std::string GHttpTestServer::UrlOnHost(const std::string& host, const std::string& path) const
{
    return "http://" + host + ":" + std::to_string(m_impl->m_port) + path;
}

void GHttpTestServer::Serve(const std::string& path, TResponse response)
{
    std::lock_guard lock(m_impl->m_mutex);
    // Replaces any earlier answer for the exact path, and takes effect for requests read
    // afterwards. There is no prefix or query matching.
    m_impl->m_routes[path] = std::move(response);
}

std::vector<TRequest> GHttpTestServer::Requests() const
{
    std::lock_guard lock(m_impl->m_mutex);
    // Returns a copy, in the order workers recorded the requests.
    return m_impl->m_requests;
}

size_t GHttpTestServer::ConnectionCount() const
{
    std::lock_guard lock(m_impl->m_mutex);
    return m_impl->m_connections;
}

void GHttpTestServer::Stop()
{
    m_impl->Stop();
}

// ---------------------------------------------------------------- ports

GClosedPort::GClosedPort()
{
    // Bound but not listening, so a connection attempt to this port is refused.
    m_socket = ListenOnLoopback(-1, m_port);
}

GClosedPort::~GClosedPort()
{
    ::close(m_socket);
}

GUnansweredPort::GUnansweredPort()
{
    // Backlog 0 makes the accept queue as small as the system allows.
    m_listener = ListenOnLoopback(0, m_port);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(m_port);
    // Fill the accept queue (never accepted); further handshakes are dropped.
    for (int i = 0; i < 4; ++i)
    {
        // Non-blocking, so connect returns at once and its result is not checked; the handshake
        // completes in the background.
        const int filler = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (filler < 0)
            break;
        ::connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof address);
        m_fillers.push_back(filler);
    }
    // Gives the filler handshakes time to reach the queue before a test connects to the port.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

GUnansweredPort::~GUnansweredPort()
{
    for (int filler : m_fillers)
        ::close(filler);
    ::close(m_listener);
}

} // namespace qm::test
