#include "games/Reachability.h"

#include "net/Endpoints.h"
#include "platform/Text.h"

#include <arpa/inet.h>

namespace qm::games
{

net::TProbeResult ProbeCatalogue(const std::string& host, uint16_t port, const net::TProbeOptions& options)
{
    const auto address = net::ResolveHost(host);
    if (address && (ntohl(*address) >> 24) == 127)
    {
        net::TProbeOptions onPort = options;
        onPort.allowIcmpSockets = false;
        return net::ProbeHost(host, port, onPort);
    }
    return net::ProbeHost(host, port, options);
}

bool IsCatalogueReachable()
{
    // Probed by the first call only; the answer holds for the whole run.
    static const bool reachable = []
    { return ProbeCatalogue(Utf16ToUtf8(net::ProbeHostName()), net::CataloguePort()).reachable; }();
    return reachable;
}

} // namespace qm::games
