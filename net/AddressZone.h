#pragma once

#include <cstdint>
#include <string>

namespace qm
{

/// Where an address a connection goes to lies, from nearest to farthest. A
/// redirect may lead outwards or stay where it is, never inwards: a host
/// elsewhere cannot send the client to a service of this machine or of its
/// private network.
enum class EAddressZone
{
    ThisMachine =
        0,       ///< loopback, unspecified (0.0.0.0, ::) or an address of one of this machine's interfaces
    Private = 1, ///< private, shared, link-local and unique-local networks
    Public = 2,  ///< everything else
};

/// The zone of a numeric IPv4 or IPv6 address (IPv4-mapped IPv6 addresses
/// count as their IPv4 address). Text that is not an address counts as this
/// machine, the most guarded zone.
EAddressZone AddressZone(const std::string& ip);

/// The zone as a transfer sees it; the program uses AddressZone, tests may
/// place their loopback servers in other zones by port.
using TAddressZoneFunction = EAddressZone (*)(const std::string& ip, uint16_t port, void* context);

} // namespace qm
