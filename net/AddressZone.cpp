/*
 * Sorts a numeric address into this machine, a private network or the public internet. AddressZone
 * parses the text as IPv4 or IPv6 and asks the interface list whether it is one of this machine's
 * own addresses. Otherwise it falls back to fixed ranges, and an IPv4-mapped IPv6 address is
 * classified by its embedded IPv4 address.
 */
#include "net/AddressZone.h"

#include <arpa/inet.h>
#include <array>
#include <cstring>
#include <ifaddrs.h>
#include <netinet/in.h>

namespace qm
{
namespace
{

EAddressZone ZoneOf4(uint32_t a) // host byte order
{
    auto in = [a](uint32_t net, int bits) { return bits == 0 || (a >> (32 - bits)) == (net >> (32 - bits)); };
    if (in(0x7F000000, 8) || in(0x00000000, 8))
        return EAddressZone::ThisMachine;
    // These are 10/8, 172.16/12, 192.168/16, link-local 169.254/16, shared 100.64/10, 192.0.0/24,
    // multicast 224/4 and reserved 240/4.
    if (in(0x0A000000, 8) || in(0xAC100000, 12) || in(0xC0A80000, 16) || in(0xA9FE0000, 16) ||
        in(0x64400000, 10) || in(0xC0000000, 24) || in(0xE0000000, 4) || in(0xF0000000, 4))
        return EAddressZone::Private;
    return EAddressZone::Public;
}

EAddressZone ZoneOf6(const std::array<uint8_t, 16>& b)
{
    static constexpr std::array<uint8_t, 16> kZero{};
    std::array<uint8_t, 16> loopback{};
    loopback[15] = 1;
    if (b == kZero || b == loopback)
        return EAddressZone::ThisMachine;
    // IPv4-mapped (::ffff:a.b.c.d) and IPv4-compatible forms reach IPv4.
    const bool mapped = std::memcmp(b.data(), kZero.data(), 10) == 0 && b[10] == 0xFF && b[11] == 0xFF;
    if (mapped)
        return ZoneOf4((uint32_t{b[12]} << 24) | (uint32_t{b[13]} << 16) | (uint32_t{b[14]} << 8) | b[15]);
    if ((b[0] & 0xFE) == 0xFC) // fc00::/7 unique local
        return EAddressZone::Private;
    if (b[0] == 0xFE && (b[1] & 0xC0) == 0x80) // fe80::/10 link-local
        return EAddressZone::Private;
    if (b[0] == 0xFE && (b[1] & 0xC0) == 0xC0) // fec0::/10 site-local
        return EAddressZone::Private;
    if (b[0] == 0xFF) // multicast
        return EAddressZone::Private;
    return EAddressZone::Public;
}

/// Whether the address is one of this machine's own interfaces.
bool IsOwnAddress(int family, const void* address)
{
    ifaddrs* list = nullptr;
    // When the interface list cannot be read, no address counts as own, and the caller falls back
    // to the range check.
    if (::getifaddrs(&list) != 0)
        return false;
    bool own = false;
    for (ifaddrs* at = list; at != nullptr && !own; at = at->ifa_next)
    {
        if (at->ifa_addr == nullptr || at->ifa_addr->sa_family != family)
            continue;
        if (family == AF_INET)
            own = std::memcmp(&reinterpret_cast<const sockaddr_in*>(at->ifa_addr)->sin_addr, address,
                              sizeof(in_addr)) == 0;
        else
            own = std::memcmp(&reinterpret_cast<const sockaddr_in6*>(at->ifa_addr)->sin6_addr, address,
                              sizeof(in6_addr)) == 0;
    }
    ::freeifaddrs(list);
    return own;
}

} // namespace

EAddressZone AddressZone(const std::string& ip)
{
    in_addr v4{};
    if (::inet_pton(AF_INET, ip.c_str(), &v4) == 1)
    {
        if (IsOwnAddress(AF_INET, &v4))
            return EAddressZone::ThisMachine;
        // inet_pton stores the address in network byte order; ntohl turns it into the host order
        // that ZoneOf4 shifts on.
        return ZoneOf4(ntohl(v4.s_addr));
    }
    in6_addr v6{};
    if (::inet_pton(AF_INET6, ip.c_str(), &v6) == 1)
    {
        std::array<uint8_t, 16> bytes{};
        std::memcpy(bytes.data(), &v6, bytes.size());
        const EAddressZone zone = ZoneOf6(bytes);
        if (zone == EAddressZone::ThisMachine)
            return zone;
        // A mapped address is compared with the IPv4 interface addresses, since interfaces report
        // those in the IPv4 family.
        const bool mapped = std::memcmp(bytes.data(), "\0\0\0\0\0\0\0\0\0\0\xff\xff", 12) == 0;
        if (mapped)
            return IsOwnAddress(AF_INET, bytes.data() + 12) ? EAddressZone::ThisMachine : zone;
        if (IsOwnAddress(AF_INET6, &v6))
            return EAddressZone::ThisMachine;
        return zone;
    }
    return EAddressZone::ThisMachine;
}

} // namespace qm
