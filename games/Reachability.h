#pragma once

#include <cstdint>
#include <string>

namespace qm::games
{

/// Whether the catalogue host answered one ICMP echo within the probe's
/// budget (with the fallbacks of the Linux layer). Computed once per process;
/// later calls return the first result.
bool IsCatalogueReachable();

} // namespace qm::games
