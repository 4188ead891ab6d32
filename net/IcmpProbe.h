#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qm::net
{

/// Size of the echo request sent: 8 bytes of header, a 4-byte time stamp and
/// 32 bytes of data.
inline constexpr size_t kEchoRequestSize = 44;
/// Time allowed for sending and for waiting for the answer (each), and for
/// the TCP connection where no ICMP socket can be had.
inline constexpr int kProbeBudgetMs = 400;

using TEchoRequest = std::array<uint8_t, kEchoRequestSize>;

/// The Internet checksum (RFC 1071) of the bytes: one's complement of the
/// one's complement sum of their 16-bit words (in memory order; an odd last
/// byte is padded with zero).
uint16_t InternetChecksum(const uint8_t* data, size_t size);

/// The echo request: type 8, code 0, checksum, identifier, sequence number,
/// time stamp, then 32 bytes of 0x45; multi-byte fields in machine order.
TEchoRequest BuildEchoRequest(uint16_t identifier, uint16_t sequence, uint32_t timestamp);

/// What one received datagram means for the probe.
enum class TDatagramVerdict
{
    Accept, ///< the echo reply to our request
    Skip,   ///< not about our request; wait for the next datagram
    Reject, ///< an error report about our request: not reachable
};

/// Judges a datagram from an ICMP socket. A raw socket delivers the IPv4
/// header first (its length in the low four bits of the first byte, in
/// 32-bit words) and sees every ICMP message of the machine: our own request
/// on loopback, other programs' echo traffic. A ping socket delivers only
/// the ICMP messages of its own identifier, without the IP header.
TDatagramVerdict JudgeDatagram(const uint8_t* data, size_t size, bool withIpHeader, uint16_t identifier);

/// 127.0.0.1 (in network byte order) for "localhost" and every name ending
/// in ".localhost" (any case, one trailing dot allowed), as RFC 6761 asks;
/// std::nullopt for other names.
std::optional<uint32_t> ResolveLocalhostName(std::string_view host);

/// The IPv4 address (network byte order) of a host: a numeric address, a
/// ".localhost" name, else the system's resolver (first IPv4 address).
std::optional<uint32_t> ResolveHost(const std::string& host);

enum class TProbeMethod
{
    None,       ///< the host could not be resolved
    PingSocket, ///< unprivileged ICMP socket
    RawSocket,  ///< raw ICMP socket (root or CAP_NET_RAW)
    Tcp,        ///< no ICMP socket could be opened: a TCP connection to the port
};

struct TProbeOptions
{
    int budgetMs = kProbeBudgetMs;
    bool allowIcmpSockets = true; ///< false: go straight to the TCP connection
};

struct TProbeResult
{
    bool reachable = false;
    TProbeMethod method = TProbeMethod::None;
};

/// Sends one ICMP echo request to the host and waits for its reply: through
/// a ping socket, else a raw socket; where neither may be opened, tries a TCP
/// connection to the port instead. A host with no IPv4 address (a numeric
/// IPv6 address, an IPv6-only name) is probed by a TCP connection over IPv6.
/// Blocks for at most the name resolution plus twice the budget.
TProbeResult ProbeHost(const std::string& host, uint16_t port, const TProbeOptions& options = {});

} // namespace qm::net
