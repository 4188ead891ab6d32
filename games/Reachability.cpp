#include "games/Reachability.h"

#include "net/Endpoints.h"
#include "platform/Text.h"

#include <arpa/inet.h>

namespace qm::games
{

TProbeResult ProbeCatalogue(const std::string& host, uint16_t port, const TProbeOptions& options)
{
    const auto address = ResolveHost(host);
    if (address && (ntohl(*address) >> 24) == 127)
    {
        TProbeOptions onPort = options;
        onPort.allowIcmpSockets = false;
        return ProbeHost(host, port, onPort);
    }
    return ProbeHost(host, port, options);
}

bool IsCatalogueReachable()
{
    // Probed by the first call only; the answer holds for the whole run.
    static const bool reachable = []
    { return ProbeCatalogue(Utf16ToUtf8(net::ProbeHostName()), net::CataloguePort()).reachable; }();
    return reachable;
}

} // namespace qm::games
