#pragma once

namespace qm::storage
{

/// The process-wide "local pages are stale" flag: set when the library changes
/// (a download completes, a game moves back to the recent group), cleared by
/// the local games view just before it regenerates its pages. It starts set.
void MarkLocalPagesStale();

/// Clears the flag and returns whether it was set.
bool TakeLocalPagesStale();

/// Reads the flag without changing it.
bool LocalPagesStale();

} // namespace qm::storage
