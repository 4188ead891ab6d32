/*
 * Checks whether a host answers: by an ICMP echo over a ping socket, then over a raw socket, and
 * otherwise by a TCP connection to a port. ProbeHost resolves the name (numeric first, then
 * localhost names, then the system resolver), picks the first method that can be opened and
 * reports which one decided. Echo sends a request from BuildEchoRequest and passes every datagram
 * it receives to JudgeDatagram until one is accepted or rejected or the budget runs out. A host
 * with IPv6 addresses only skips the echo and is judged by a TCP connection.
 */
#include "net/IcmpProbe.h"

#include "platform/Clock.h"
#include "platform/Text.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace qm::net
{

namespace
{

using TClock = std::chrono::steady_clock;

constexpr uint8_t kEchoReply = 0;
constexpr uint8_t kUnreachable = 3;
constexpr uint8_t kEchoRequest = 8;
constexpr uint8_t kTimeExceeded = 11;
constexpr uint8_t kParameterProblem = 12;

/// Whether an ICMP echo message carries the identifier (bytes 4 and 5).
bool Carries(const uint8_t* message, uint16_t identifier)
{
    // memcpy because the message may sit at any alignment; both sides are compared in raw byte
    // order, the same order in which BuildEchoRequest stores the identifier.
    uint16_t carried;
    std::memcpy(&carried, message + 4, sizeof carried);
    return carried == identifier;
}

/// Milliseconds left until the deadline, never negative.
int Remaining(TClock::time_point deadline)
{
    // poll treats a negative timeout as an endless wait, so a passed deadline becomes 0: one last
    // non-blocking look.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - TClock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

/// Closes a descriptor when the scope ends.
struct TSocket
{
    int fd = -1;
    ~TSocket()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

sockaddr_in ToAddress(uint32_t address, uint16_t port)
{
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_addr.s_addr = address;
    target.sin_port = htons(port);
    return target;
}

/// One echo request over an open ICMP socket, deciding on the first datagram
/// that is not our own request.
bool Echo(int socket, bool raw, uint32_t address, int budgetMs)
{
    // The budget is split into seconds and microseconds: 2500 ms gives {2, 500000}.
    timeval limit{budgetMs / 1000, (budgetMs % 1000) * 1000};
    if (::setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit) != 0 ||
        ::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit) != 0)
        return false;

    // A raw socket sends our identifier as it is; a ping socket replaces it
    // with its own and hands us only the replies that carry it.
    uint16_t identifier = static_cast<uint16_t>(::getpid() & 0xFFFF);
    // ICMP has no ports; port 0 only fills the address structure.
    const sockaddr_in target = ToAddress(address, 0);
    const TEchoRequest request = BuildEchoRequest(identifier, 0, GClock::TickMilliseconds());
    if (::sendto(socket, request.data(), request.size(), 0, reinterpret_cast<const sockaddr*>(&target),
                 sizeof target) != static_cast<ssize_t>(request.size()))
        return false;
    if (!raw)
    {
        sockaddr_in bound{};
        socklen_t length = sizeof bound;
        if (::getsockname(socket, reinterpret_cast<sockaddr*>(&bound), &length) != 0)
            return false;
        // A ping socket reports the identifier it chose as its bound port. It is copied as raw
        // bytes so that it matches bytes 4 and 5 of a reply without any byte-order conversion.
        std::memcpy(&identifier, &bound.sin_port, sizeof identifier);
    }

    const auto deadline = TClock::now() + std::chrono::milliseconds(budgetMs);
    uint8_t datagram[1024];
    while (true)
    {
        pollfd ready{socket, POLLIN, 0};
        // The wait is recomputed from the deadline on each pass, so retries after EINTR and
        // skipped datagrams never stretch the budget.
        const int polled = ::poll(&ready, 1, Remaining(deadline));
        if (polled < 0 && errno == EINTR)
            continue;
        // 0 means the deadline passed with no deciding datagram: the host counts as unreachable.
        if (polled <= 0)
            return false;
        const ssize_t got = ::recv(socket, datagram, sizeof datagram, 0);
        if (got < 0)
            return false;
        // Skip loops back for the next datagram. Only an echo reply or an error report about this
        // request ends the wait.
        switch (JudgeDatagram(datagram, static_cast<size_t>(got), raw, identifier))
        {
        case TDatagramVerdict::Accept:
            return true;
        case TDatagramVerdict::Reject:
            return false;
        case TDatagramVerdict::Skip:
            break;
        }
    }
}

/// The first IPv6 address of a host (numeric, such as "::1", or by the
/// system's resolver) with the port.
std::optional<sockaddr_in6> ResolveHost6(const std::string& host, uint16_t port)
{
    if (host.empty())
        return std::nullopt;
    addrinfo hints{};
    hints.ai_family = AF_INET6;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr)
        return std::nullopt;
    sockaddr_in6 target{};
    // Copies at most the size of sockaddr_in6, whatever length the resolver reports.
    std::memcpy(&target, found->ai_addr, std::min<size_t>(sizeof target, found->ai_addrlen));
    ::freeaddrinfo(found);
    target.sin6_port = htons(port);
    return target;
}

/// Whether a TCP connection to the address is accepted within the budget.
bool Connect(const sockaddr* target, socklen_t targetSize, int budgetMs)
{
    // The socket is non-blocking so that connect returns EINPROGRESS and the wait stays bounded by
    // poll.
    TSocket socket{::socket(target->sa_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0)};
    if (socket.fd < 0)
        return false;
    if (::connect(socket.fd, target, targetSize) == 0)
        return true;
    if (errno != EINPROGRESS)
        return false;
    const auto deadline = TClock::now() + std::chrono::milliseconds(budgetMs);
    while (true)
    {
        pollfd ready{socket.fd, POLLOUT, 0};
        const int polled = ::poll(&ready, 1, Remaining(deadline));
        if (polled < 0 && errno == EINTR)
            continue;
        if (polled <= 0)
            return false;
        int error = 0;
        socklen_t length = sizeof error;
        // POLLOUT is raised both when the connection succeeds and when it fails; SO_ERROR tells
        // the two apart, for example a refused connection. The loop repeats only after EINTR.
        return ::getsockopt(socket.fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
    }
}

} // namespace

// Adds 16-bit words in memory order, pads an odd last byte with zero, folds the carries back in
// twice and complements the result. For example, a sum of 0x1FFFE folds to 0xFFFF, which gives 0.
uint16_t InternetChecksum(const uint8_t* data, size_t size)
{
    uint32_t sum = 0;
    size_t at = 0;
    for (; at + 1 < size; at += 2)
    {
        uint16_t word;
        std::memcpy(&word, data + at, sizeof word);
        sum += word;
    }
    if (at < size)
    {
        const uint8_t last[2] = {data[at], 0};
        uint16_t word;
        std::memcpy(&word, last, sizeof word);
        sum += word;
    }
    sum = (sum >> 16) + (sum & 0xFFFF);
    sum += sum >> 16;
    return static_cast<uint16_t>(~sum & 0xFFFF);
}

TEchoRequest BuildEchoRequest(uint16_t identifier, uint16_t sequence, uint32_t timestamp)
{
    // Value-initialised, so the checksum field (bytes 2 and 3) is still zero while the checksum is
    // computed over the whole packet.
    TEchoRequest packet{};
    packet[0] = kEchoRequest;
    packet[1] = 0;
    std::memcpy(&packet[4], &identifier, sizeof identifier);
    std::memcpy(&packet[6], &sequence, sizeof sequence);
    std::memcpy(&packet[8], &timestamp, sizeof timestamp);
    // Bytes from 12 to kEchoRequestSize are filled with a fixed byte.
    std::memset(&packet[12], 0x45, kEchoRequestSize - 12);
    const uint16_t checksum = InternetChecksum(packet.data(), packet.size());
    std::memcpy(&packet[2], &checksum, sizeof checksum);
    return packet;
}

TDatagramVerdict JudgeDatagram(const uint8_t* data, size_t size, bool withIpHeader, uint16_t identifier)
{
    size_t header = 0;
    if (withIpHeader)
    {
        if (size < 1)
            return TDatagramVerdict::Skip;
        // The low nibble of the first IPv4 byte counts 32-bit words: 0x45 gives a 20-byte header.
        // Datagrams from a ping socket carry no IP header.
        header = 4u * (data[0] & 0x0F);
    }
    if (size < header + 8)
        return TDatagramVerdict::Skip;
    const uint8_t* message = data + header;
    const uint8_t type = message[0];
    if (type == kEchoReply)
        return Carries(message, identifier) ? TDatagramVerdict::Accept : TDatagramVerdict::Skip;
    if (type == kUnreachable || type == kTimeExceeded || type == kParameterProblem)
    {
        // An error report quotes the IP header and the first 8 bytes of the
        // datagram it is about: it decides only when that was our request.
        const uint8_t* quoted = message + 8;
        // Cannot underflow, because the check above guarantees size >= header + 8.
        const size_t quotedSize = size - header - 8;
        if (quotedSize < 1)
            return TDatagramVerdict::Skip;
        const size_t quotedHeader = 4u * (quoted[0] & 0x0F);
        // quotedHeader >= 20 keeps the protocol byte (index 9) inside the quoted header. Without
        // an IP header (a ping socket) the quoted identifier is not compared.
        if (quotedSize >= quotedHeader + 8 && quotedHeader >= 20 && quoted[9] == IPPROTO_ICMP &&
            quoted[quotedHeader] == kEchoRequest &&
            (!withIpHeader || Carries(quoted + quotedHeader, identifier)))
            return TDatagramVerdict::Reject;
    }
    // Our own request seen on loopback, other programs' echo traffic and
    // unrelated messages say nothing about our host.
    return TDatagramVerdict::Skip;
}

std::optional<uint32_t> ResolveLocalhostName(std::string_view host)
{
    // A trailing dot is dropped, so "LOCALHOST." matches as "localhost". "a.localhost" counts as
    // local; ".localhost" and "a..localhost" do not.
    if (!host.empty() && host.back() == '.')
        host.remove_suffix(1);
    const std::string name = ToLowerAscii(host);
    constexpr std::string_view suffix = ".localhost";
    const bool local = name == "localhost" || (name.size() > suffix.size() && name.ends_with(suffix) &&
                                               name[name.size() - suffix.size() - 1] != '.');
    if (!local)
        return std::nullopt;
    return htonl(INADDR_LOOPBACK);
}

std::optional<uint32_t> ResolveHost(const std::string& host)
{
    if (host.empty())
        return std::nullopt;
    in_addr numeric{};
    // inet_aton returns nonzero for valid text; the address is already in network order.
    if (::inet_aton(host.c_str(), &numeric) != 0)
        return numeric.s_addr;
    if (auto local = ResolveLocalhostName(host))
        return local;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr)
        return std::nullopt;
    // Only the first IPv4 result from the resolver is probed.
    const uint32_t address = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
    ::freeaddrinfo(found);
    return address;
}

TProbeResult ProbeHost(const std::string& host, uint16_t port, const TProbeOptions& options)
{
    TProbeResult result;
    const auto address = ResolveHost(host);
    if (!address)
    {
        // A host with IPv6 addresses only (such as [::1]): the echo is an
        // IPv4 affair, so a TCP connection to the port decides.
        if (const auto target = ResolveHost6(host, port))
        {
            result.method = TProbeMethod::Tcp;
            result.reachable =
                Connect(reinterpret_cast<const sockaddr*>(&*target), sizeof *target, options.budgetMs);
        }
        return result;
    }
    // Once an ICMP socket opens, its echo alone decides. A failed echo does not fall back to TCP;
    // the TCP connection is made only when neither socket can be opened or ICMP sockets are not
    // allowed.
    if (options.allowIcmpSockets)
    {
        TSocket ping{::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP)};
        if (ping.fd >= 0)
        {
            result.method = TProbeMethod::PingSocket;
            result.reachable = Echo(ping.fd, false, *address, options.budgetMs);
            return result;
        }
        TSocket raw{::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP)};
        if (raw.fd >= 0)
        {
            result.method = TProbeMethod::RawSocket;
            result.reachable = Echo(raw.fd, true, *address, options.budgetMs);
            return result;
        }
    }
    result.method = TProbeMethod::Tcp;
    const sockaddr_in target = ToAddress(*address, port);
    result.reachable = Connect(reinterpret_cast<const sockaddr*>(&target), sizeof target, options.budgetMs);
    return result;
}

} // namespace qm::net
