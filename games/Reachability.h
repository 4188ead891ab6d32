#pragma once

#include "net/IcmpProbe.h"

#include <cstdint>
#include <string>

namespace qm::games
{

/// Whether the catalogue host answered within the probe's budget. Computed
/// once per process; later calls return the first result.
bool IsCatalogueReachable();

/// The probe of a catalogue at host:port. A catalogue on this machine (a
/// loopback address, such as every ".localhost" name) is asked on its port:
/// an echo from loopback only says that the machine itself is up, never that
/// the catalogue server runs. Any other host gets the ICMP echo with its
/// fallbacks.
net::TProbeResult ProbeCatalogue(const std::string& host, uint16_t port,
                                 const net::TProbeOptions& options = {});

} // namespace qm::games
