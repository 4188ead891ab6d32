#include "games/Reachability.h"

#include "games/IcmpProbe.h"

namespace qm::games
{

bool IsCatalogueReachable()
{
    // Probed by the first call only; the answer holds for the whole run.
    static const bool reachable = []
    {
        const THostPort catalogue = SplitHostPort(QUILLMOOR_CATALOGUE_HOST);
        return ProbeHost(catalogue.host, catalogue.port).reachable;
    }();
    return reachable;
}

} // namespace qm::games
