/*
 * Keeps one process-wide atomic flag that starts set; the exchange in TakeLocalPagesStale lets
 * only one caller take each set state.
 */
#include "storage/LocalPagesFlag.h"

#include <atomic>

namespace qm::storage
{
namespace
{
std::atomic<bool> g_stale{true};
} // namespace

void MarkLocalPagesStale()
{
    g_stale.store(true);
}

bool TakeLocalPagesStale()
{
    return g_stale.exchange(false);
}

bool LocalPagesStale()
{
    return g_stale.load();
}

} // namespace qm::storage
