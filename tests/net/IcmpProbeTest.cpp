/*
 * Checks the ICMP reachability probe from the packet level up to whole probes on loopback. The
 * packet tests build byte vectors by hand with Datagram, ErrorAbout and Slice, then ask
 * JudgeDatagram whether each one answers the caller's identifier. The name tests cover the
 * .localhost shortcut and the numeric forms ResolveHost takes. The probe tests open real TCP ports
 * on loopback and check both the reachability and the method ProbeHost used. The expected method
 * depends on IcmpSocketAvailable, and one test forks a child that drops root so that the TCP
 * fallback is forced.
 */
#include "net/IcmpProbe.h"

#include "net/Endpoints.h"
#include "platform/Number.h"
#include "platform/Text.h"
#include "tests/support/HttpTestServer.h"

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace qm::net
{
namespace
{

using namespace std::chrono_literals;
using TClock = std::chrono::steady_clock;

const uint32_t kLoopback = htonl(INADDR_LOOPBACK);

// Reads two bytes exactly as they lie in memory, with no byte-order conversion, so an expected
// 0x1234 matches only a field stored in host order. memcpy avoids an unaligned read from the
// packet buffer.
uint16_t Word(const uint8_t* at)
{
    uint16_t value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

// ---------------------------------------------------------------- packet

TEST(IcmpProbeTest, ChecksumFollowsRfc1071)
{
    // The example of RFC 1071: the checksum bytes are 22 0d whatever the
    // machine's byte order.
    const uint8_t example[] = {0x00, 0x01, 0xf2, 0x03, 0xf4, 0xf5, 0xf6, 0xf7};
    // The sum is compared byte by byte, not as a number, because its in-memory bytes are what goes
    // on the wire.
    const uint16_t sum = InternetChecksum(example, sizeof example);
    uint8_t bytes[2];
    std::memcpy(bytes, &sum, sizeof bytes);
    EXPECT_EQ(bytes[0], 0x22);
    EXPECT_EQ(bytes[1], 0x0d);

    // Carries are folded back in: all-ones words sum to all ones, whose
    // complement is 0.
    const uint8_t ones[] = {0xff, 0xff, 0xff, 0xff, 0xff, 0xff};
    // Three words of 0xffff fold to 0xffff, and the complement of that is 0.
    EXPECT_EQ(InternetChecksum(ones, sizeof ones), 0);
    // An odd last byte counts as padded with zero.
    const uint8_t odd[] = {0x12, 0x34, 0x56};
    const uint8_t padded[] = {0x12, 0x34, 0x56, 0x00};
    // Three bytes must sum as 0x1234 + 0x5600, the same as the padded four bytes.
    EXPECT_EQ(InternetChecksum(odd, sizeof odd), InternetChecksum(padded, sizeof padded));
}

TEST(IcmpProbeTest, EchoRequestLayout)
{
    // Identifier 0x1234, sequence 0 and stamp 0xA1B2C3D4 make a 44-byte message: an 8-byte header
    // (type, code, checksum, identifier, sequence), the 4-byte stamp at offset 8, then 32 filler
    // bytes of 0x45.
    const TEchoRequest packet = BuildEchoRequest(0x1234, 0, 0xA1B2C3D4u);
    ASSERT_EQ(packet.size(), 44u);
    EXPECT_EQ(packet[0], 8); // echo request
    EXPECT_EQ(packet[1], 0);
    EXPECT_EQ(Word(&packet[4]), 0x1234);
    EXPECT_EQ(Word(&packet[6]), 0);
    uint32_t stamp;
    std::memcpy(&stamp, &packet[8], sizeof stamp);
    EXPECT_EQ(stamp, 0xA1B2C3D4u);
    for (size_t i = 12; i < 44; ++i)
        EXPECT_EQ(packet[i], 0x45) << i;
    // The checksum makes the whole message sum to zero.
    EXPECT_EQ(InternetChecksum(packet.data(), packet.size()), 0);
    // With the checksum field zeroed, recomputing gives the stored value: the checksum is taken
    // over the message with its own field at zero.
    TEchoRequest zeroed = packet;
    zeroed[2] = zeroed[3] = 0;
    EXPECT_EQ(Word(&packet[2]), InternetChecksum(zeroed.data(), zeroed.size()));
    // Another sequence number gives another checksum.
    EXPECT_NE(Word(&BuildEchoRequest(0x1234, 1, 0xA1B2C3D4u)[2]), Word(&packet[2]));
}

/// A datagram as a raw socket delivers it: an IPv4 header of `ipWords`
/// 32-bit words, then the ICMP message.
std::vector<uint8_t> Datagram(uint8_t type, uint16_t identifier, int ipWords = 5)
{
    // Zeroed IPv4 header whose first byte holds version 4 and the header length in words, 0x45 for
    // the usual 5 words. Byte 9 is the protocol.
    std::vector<uint8_t> bytes(static_cast<size_t>(ipWords) * 4, 0);
    bytes[0] = static_cast<uint8_t>(0x40 | ipWords);
    bytes[9] = IPPROTO_ICMP;
    const TEchoRequest message = BuildEchoRequest(identifier, 0, 0);
    bytes.insert(bytes.end(), message.begin(), message.end());
    // The first ICMP byte follows the header. Its type is overwritten after the echo request is
    // built, so the identifier stays at ICMP offset 4.
    bytes[static_cast<size_t>(ipWords) * 4] = type;
    return bytes;
}

/// An error report (type 3, 11, 12) about a datagram.
std::vector<uint8_t> ErrorAbout(uint8_t type, const std::vector<uint8_t>& original)
{
    // Keeps the 20-byte IP header and the 8-byte ICMP header of a new datagram, then quotes the
    // first 28 bytes of the original. For a 5-word original that is its whole IP header plus the
    // ICMP header that carries the identifier, so `original` needs at least 28 bytes.
    std::vector<uint8_t> bytes = Datagram(type, 0);
    bytes.resize(20 + 8);
    bytes.insert(bytes.end(), original.begin(), original.begin() + 28);
    return bytes;
}

// Clamps `to` to the size but not `from`. Slice(…, 20, 100) strips a 20-byte IP header the way a
// ping socket delivers a message, and Slice(…, 0, 27) stops one byte short of IP plus ICMP
// headers.
std::vector<uint8_t> Slice(const std::vector<uint8_t>& bytes, size_t from, size_t to)
{
    return std::vector<uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(from),
                                bytes.begin() + static_cast<std::ptrdiff_t>(std::min(to, bytes.size())));
}

TEST(IcmpProbeTest, DatagramsAreJudged)
{
    constexpr uint16_t ours = 0x4321;
    std::vector<uint8_t> udp = Datagram(8, ours);
    // An echo request relabelled as UDP, so an error quoting it quotes a datagram that is not
    // ICMP.
    udp[9] = IPPROTO_UDP;
    struct TCase
    {
        const char* name;
        std::vector<uint8_t> datagram;
        bool withIpHeader;
        TDatagramVerdict verdict;
    };
    // Accept is expected only for a type 0 reply carrying our identifier. Reject is expected for a
    // type 3 or 11 report quoting our ICMP request. Every other case must be Skip, including our
    // own request echoed on loopback and reports about other identifiers or protocols.
    // withIpHeader false means the bytes start at the ICMP header.
    const std::vector<TCase> cases = {
        {"our reply", Datagram(0, ours), true, TDatagramVerdict::Accept},
        {"our reply after IP options", Datagram(0, ours, 6), true, TDatagramVerdict::Accept},
        {"our own request on loopback", Datagram(8, ours), true, TDatagramVerdict::Skip},
        {"another program's request", Datagram(8, 0x1111), true, TDatagramVerdict::Skip},
        {"another program's reply", Datagram(0, 0x1111), true, TDatagramVerdict::Skip},
        {"unreachable about our request", ErrorAbout(3, Datagram(8, ours)), true, TDatagramVerdict::Reject},
        {"time exceeded about our request", ErrorAbout(11, Datagram(8, ours)), true,
         TDatagramVerdict::Reject},
        {"unreachable about another request", ErrorAbout(3, Datagram(8, 0x1111)), true,
         TDatagramVerdict::Skip},
        {"unreachable about a UDP datagram", ErrorAbout(3, udp), true, TDatagramVerdict::Skip},
        {"too short", Slice(Datagram(0, ours), 0, 27), true, TDatagramVerdict::Skip},
        {"ping socket reply", Slice(Datagram(0, ours), 20, 100), false, TDatagramVerdict::Accept},
        {"ping socket, another identifier", Slice(Datagram(0, 0x1111), 20, 100), false,
         TDatagramVerdict::Skip},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(JudgeDatagram(c.datagram.data(), c.datagram.size(), c.withIpHeader, ours), c.verdict);
    }
}

// ---------------------------------------------------------------- names

TEST(IcmpProbeTest, LocalhostNamesResolveToLoopbackWithoutAResolver)
{
    // The accepted names end in "localhost" in any letter case, with an optional trailing dot. The
    // rejected ones have a different suffix, no dot before the suffix, or an empty label.
    for (const char* name :
         {"localhost", "LOCALHOST", "www.quillmoor.localhost", "Mirror7.LocalHost", "a.b.localhost."})
    {
        SCOPED_TRACE(name);
        EXPECT_EQ(ResolveLocalhostName(name), kLoopback);
        EXPECT_EQ(ResolveHost(name), kLoopback);
    }
    for (const char* name :
         {"", "localhost.com", "notlocalhost", ".localhost", "x..localhost", "www.example.org"})
    {
        SCOPED_TRACE(name);
        EXPECT_EQ(ResolveLocalhostName(name), std::nullopt);
    }
    EXPECT_EQ(ResolveHost("127.0.0.1"), kLoopback);
    // A shortened dotted form whose last part fills the remaining bytes, giving 127.0.0.1.
    EXPECT_EQ(ResolveHost("127.1"), kLoopback); // the forms inet_addr takes
    EXPECT_EQ(ResolveHost(""), std::nullopt);
}

// ---------------------------------------------------------------- probe

/// A real listening socket on loopback that nobody accepts from (the kernel
/// completes the connections).
class GListeningPort
{
public:
    // The address is zero-initialised, so it binds to port 0 and the kernel picks a free port;
    // getsockname reads that port back. Connections complete into the backlog of 16 without anyone
    // calling accept. A failure only records a test failure, and the port may then be 0.
    GListeningPort()
    {
        m_socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = kLoopback;
        socklen_t length = sizeof address;
        if (::bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(m_socket, 16) != 0 ||
            ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            ADD_FAILURE() << "cannot listen";
        m_port = ntohs(address.sin_port);
    }
    ~GListeningPort() { ::close(m_socket); }
    uint16_t Port() const { return m_port; }

private:
    int m_socket = -1;
    uint16_t m_port = 0;
};

/// Whether this process may open an ICMP socket of either kind.
bool IcmpSocketAvailable()
{
    // Tries the unprivileged ping socket (datagram with IPPROTO_ICMP) first, then the raw socket,
    // closing whichever opens at once.
    for (int type : {SOCK_DGRAM, SOCK_RAW})
    {
        const int s = ::socket(AF_INET, type | SOCK_CLOEXEC, IPPROTO_ICMP);
        if (s >= 0)
        {
            ::close(s);
            return true;
        }
    }
    return false;
}

TEST(IcmpProbeTest, LoopbackAnswers)
{
    GListeningPort listening; // for the TCP way, where no ICMP socket can be had
    // Covers both an address literal and a .localhost name, each of which must answer within a
    // second.
    for (const char* host : {"127.0.0.1", "www.quillmoor.localhost"})
    {
        SCOPED_TRACE(host);
        const auto started = TClock::now();
        const TProbeResult result = ProbeHost(host, listening.Port());
        EXPECT_TRUE(result.reachable);
        EXPECT_LT(TClock::now() - started, 1s);
        if (IcmpSocketAvailable())
            EXPECT_TRUE(result.method == TProbeMethod::PingSocket ||
                        result.method == TProbeMethod::RawSocket);
        else
            EXPECT_EQ(result.method, TProbeMethod::Tcp);
    }
}

TEST(IcmpProbeTest, WithoutIcmpSocketsATcpConnectionDecides)
{
    GListeningPort listening;
    test::GClosedPort closed;
    test::GUnansweredPort unanswered;
    // With ICMP sockets forbidden, every case must report Tcp, whatever this process is allowed.
    TProbeOptions tcpOnly;
    tcpOnly.allowIcmpSockets = false;
    struct TCase
    {
        const char* name;
        std::string host;
        uint16_t port;
        bool reachable;
        std::chrono::milliseconds atLeast;
    };
    // Only the unanswered port has a lower bound: the probe must wait out most of its budget
    // before giving up there, while the refused and accepted connections may finish at once.
    const TCase cases[] = {
        {"listening", "127.0.0.1", listening.Port(), true, 0ms},
        {"listening, .localhost name", "catalogue.localhost", listening.Port(), true, 0ms},
        {"closed port", "127.0.0.1", closed.Port(), false, 0ms},
        {"no answer within the budget", "127.0.0.1", unanswered.Port(), false, 350ms},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto started = TClock::now();
        const TProbeResult result = ProbeHost(c.host, c.port, tcpOnly);
        const auto took = TClock::now() - started;
        EXPECT_EQ(result.reachable, c.reachable);
        EXPECT_EQ(result.method, TProbeMethod::Tcp);
        EXPECT_GE(took, c.atLeast);
        EXPECT_LT(took, 1500ms); // 400 ms budget, generous margin
    }
}

TEST(IcmpProbeTest, AnOrdinaryUserFallsBackToTcp)
{
    // Without root, privileges cannot be dropped in a child, so only the plain probe is checked
    // before skipping.
    if (::geteuid() != 0)
    {
        // Already an ordinary user: the probe must find its way as it is.
        GListeningPort listening;
        EXPECT_TRUE(ProbeHost("127.0.0.1", listening.Port()).reachable);
        GTEST_SKIP() << "not root: cannot drop privileges to test both ways";
    }
    GListeningPort listening;
    test::GClosedPort closed;
    // The child gives up root (and with it CAP_NET_RAW) and probes; its exit
    // code carries the result.
    auto probeAsNobody = [](uint16_t port) -> int
    {
        // The group is changed before the user because after setuid to 65534 the process can no
        // longer change its group. _exit skips the test framework's exit handlers in the child.
        // Exit code 90 marks a failed drop; otherwise the code is reachable (0 or 1) plus ten
        // times the method.
        const pid_t child = ::fork();
        if (child == 0)
        {
            if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                ::_exit(90);
            const TProbeResult result = ProbeHost("127.0.0.1", port);
            ::_exit((result.reachable ? 1 : 0) + 10 * static_cast<int>(result.method));
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        // A child killed by a signal gives -1, which matches neither expectation.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    // Expected codes: ten times Tcp plus 1 for the listening port, plus 0 for the closed one.
    const int tcp = 10 * static_cast<int>(TProbeMethod::Tcp);
    EXPECT_EQ(probeAsNobody(listening.Port()), tcp + 1);
    EXPECT_EQ(probeAsNobody(closed.Port()), tcp + 0);
}

/// A TCP port on the IPv6 loopback: listening, or bound and closed again
/// (nothing answers there); port 0 when this machine has no IPv6 loopback.
uint16_t Ipv6LoopbackPort(int& socket, bool listening)
{
    // Binds port 0 on ::1 and reads back the kernel's choice. Any failure returns 0 and may leave
    // `socket` open. When `listening` is false, the socket is closed once the port is known, so
    // nothing is bound there any more.
    socket = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in6 address{};
    address.sin6_family = AF_INET6;
    address.sin6_addr = in6addr_loopback;
    socklen_t length = sizeof address;
    if (socket < 0 || ::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        (listening && ::listen(socket, 16) != 0) ||
        ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return 0;
    const uint16_t port = ntohs(address.sin6_port);
    if (!listening)
    {
        ::close(socket);
        // Tells the caller there is nothing left to close.
        socket = -1;
    }
    return port;
}

TEST(IcmpProbeTest, AnIpv6OnlyHostIsProbedOverTcp)
{
    int listening = -1;
    int closed = -1;
    const uint16_t open = Ipv6LoopbackPort(listening, true);
    const uint16_t shut = Ipv6LoopbackPort(closed, false);
    // On the skip path only the listening socket can still be open, because the closed one was
    // shut inside the helper.
    if (open == 0 || shut == 0)
    {
        if (listening >= 0)
            ::close(listening);
        GTEST_SKIP() << "no IPv6 loopback on this machine";
    }
    // The catalogue host "[::1]:port" reaches the probe as its host name.
    const std::string host = Utf16ToUtf8(HostNameOf(u"[::1]:" + ToDecimal(open)));
    ASSERT_EQ(host, "::1");
    // "::1" is not an IPv4 address, so no ICMP socket applies and both probes must go over TCP.
    const TProbeResult up = ProbeHost(host, open);
    EXPECT_TRUE(up.reachable);
    EXPECT_EQ(up.method, TProbeMethod::Tcp);
    const TProbeResult down = ProbeHost(host, shut);
    EXPECT_FALSE(down.reachable);
    EXPECT_EQ(down.method, TProbeMethod::Tcp);
    ::close(listening);
}

TEST(IcmpProbeTest, AnUnknownHostIsNotReachable)
{
    // An empty host resolves to nothing, so no probe runs and the method stays None.
    const TProbeResult result = ProbeHost("", 80);
    EXPECT_FALSE(result.reachable);
    EXPECT_EQ(result.method, TProbeMethod::None);
}

} // namespace
} // namespace qm::net
