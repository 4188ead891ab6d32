/*
 * A blocking loopback TCP client that lets tests send and read raw bytes. The constructor
 * connects, and m_fd is -1 when that fails, so most later calls fail at once. Received bytes build
 * up in m_input, which Receive, ReadReply, ReadStream and Flood all share. Bytes read past one
 * reply stay there for the next call. ProcessStatusKb reads a single number from a process's /proc
 * status file.
 */
#include "RawConnection.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cctype>
#include <cerrno>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace qm::test
{

GRawConnection::GRawConnection(int port)
{
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A socket that was created but could not connect is closed, and m_fd is reset to -1.
    if (m_fd >= 0 && ::connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
    {
        ::close(m_fd);
        m_fd = -1;
    }
}

GRawConnection::~GRawConnection()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

// send may take only part of the buffer, so the loop drops what was sent and retries on EINTR.
// MSG_NOSIGNAL turns a closed peer into an error instead of SIGPIPE. The result is true only when
// everything was sent.
bool GRawConnection::Send(std::string_view bytes)
{
    while (!bytes.empty() && m_fd >= 0)
    {
        ssize_t n = ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return m_fd >= 0;
}

// Half-closes the writing side so the server sees end of input while replies can still be read.
void GRawConnection::EndSending()
{
    if (m_fd >= 0)
        ::shutdown(m_fd, SHUT_WR);
}

// Waits only for the time left until the deadline, clamped to 0 so a past deadline polls once
// without waiting. Returns false on timeout, on error, or when the peer has closed (recv gives 0).
bool GRawConnection::Receive(std::chrono::steady_clock::time_point until)
{
    auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    pollfd p{m_fd, POLLIN, 0};
    if (m_fd < 0 || ::poll(&p, 1, static_cast<int>(std::max<int64_t>(0, left.count()))) <= 0)
        return false;
    char buffer[65536];
    ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
    if (n <= 0)
        return false;
    m_input.append(buffer, static_cast<size_t>(n));
    return true;
}

// The status comes from characters 9 to 11, so "HTTP/1.1 404 Not Found" gives 404. Header names
// are lowercased, values lose leading spaces, and a repeated name keeps its last value. The body
// is exactly content-length bytes, or empty without that header. headOnly is for HEAD replies,
// which announce a length but send no body.
std::optional<TRawReply> GRawConnection::ReadReply(std::chrono::milliseconds wait, bool headOnly)
{
    auto until = std::chrono::steady_clock::now() + wait;
    size_t end = std::string::npos;
    while ((end = m_input.find("\r\n\r\n")) == std::string::npos)
        if (!Receive(until))
            return std::nullopt;
    TRawReply reply;
    // The head keeps the CRLF of its last header line, so each header line ends in CRLF for the
    // loop below.
    std::string head = m_input.substr(0, end + 2);
    size_t lineEnd = head.find("\r\n");
    std::string statusLine = head.substr(0, lineEnd);
    if (statusLine.rfind("HTTP/1.", 0) != 0 || statusLine.size() < 12)
        return std::nullopt;
    reply.status = std::stoi(statusLine.substr(9, 3));
    for (size_t at = lineEnd + 2; at < head.size();)
    {
        size_t next = head.find("\r\n", at);
        std::string line = head.substr(at, next - at);
        at = next + 2;
        size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        std::string name = line.substr(0, colon);
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        size_t valueStart = line.find_first_not_of(' ', colon + 1);
        reply.headers[name] = valueStart == std::string::npos ? "" : line.substr(valueStart);
    }
    // Removes the head and the blank line; any body bytes already read stay at the front of
    // m_input.
    m_input.erase(0, end + 4);
    size_t length =
        headOnly ? 0
                 : std::stoul(reply.headers.count("content-length") ? reply.headers["content-length"] : "0");
    while (m_input.size() < length)
        if (!Receive(until))
            return std::nullopt;
    reply.body = m_input.substr(0, length);
    m_input.erase(0, length);
    return reply;
}

// Hands exactly length bytes to take, piece by piece as they arrive, using buffered bytes first,
// so a large body is never held whole. False if the deadline passes first.
bool GRawConnection::ReadStream(uint64_t length, const std::function<void(std::string_view)>& take,
                                std::chrono::milliseconds wait)
{
    auto until = std::chrono::steady_clock::now() + wait;
    while (length > 0)
    {
        if (m_input.empty() && !Receive(until))
            return false;
        size_t piece = static_cast<size_t>(std::min<uint64_t>(length, m_input.size()));
        take(std::string_view(m_input).substr(0, piece));
        m_input.erase(0, piece);
        length -= piece;
    }
    return true;
}

// True once the peer closes (recv gives 0) or a hard error occurs; any data read is discarded, and
// each poll waits 50 ms.
bool GRawConnection::WaitClosed(std::chrono::milliseconds wait)
{
    auto until = std::chrono::steady_clock::now() + wait;
    while (std::chrono::steady_clock::now() < until)
    {
        pollfd p{m_fd, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0)
            continue;
        char buffer[65536];
        ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
        if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN))
            return true;
    }
    return false;
}

// Sends filler until at least limit bytes are out, so the total can overshoot: filler of 4 bytes
// and limit 10 gives 12. The first readable data is kept in m_input, and after that only
// writability is watched. Returns the bytes sent.
uint64_t GRawConnection::Flood(const std::string& filler, uint64_t limit)
{
    uint64_t sent = 0;
    bool answered = false;
    while (sent < limit && m_fd >= 0)
    {
        pollfd p{m_fd, static_cast<short>(POLLOUT | (answered ? 0 : POLLIN)), 0};
        if (::poll(&p, 1, 5000) <= 0)
            break; // neither reads nor takes anything: it holds the connection open
        if ((p.revents & POLLIN) != 0)
        {
            char buffer[65536];
            ssize_t n = ::recv(m_fd, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n > 0)
                m_input.append(buffer, static_cast<size_t>(n));
            answered = true;
            continue;
        }
        if ((p.revents & (POLLERR | POLLHUP)) != 0)
            break;
        ssize_t n = ::send(m_fd, filler.data(), filler.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            continue;
        if (n <= 0)
            break;
        sent += static_cast<uint64_t>(n);
    }
    return sent;
}

// Looks for the line starting with name and a colon; stoll skips the whitespace and stops at the
// unit, so "VmRSS:\t 1234 kB" gives 1234. Returns -1 when there is no such line or the file cannot
// be opened.
int64_t ProcessStatusKb(int pid, const std::string& name)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(name + ":", 0) == 0)
            return std::stoll(line.substr(name.size() + 1));
    return -1;
}

} // namespace qm::test
