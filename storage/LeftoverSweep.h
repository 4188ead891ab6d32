#pragma once

#include <cstddef>

namespace qm::storage
{

/// What a sweep deleted.
struct TSweepResult
{
    size_t movies = 0;      ///< "N.swf.tmp" files of the game folders
    size_t temporaries = 0; ///< INI write temporaries of the config and game folders
};

/// Deletes what a crash or a kill left behind below the root folder: the
/// partial movies ("<name>.swf.tmp") of the game folders that no running
/// download holds (downloads keep a lock on the file they write, in any
/// process), and the temporaries of INI writes that never got renamed, in the
/// config folder and the game folders (under the writers' own lock). Nothing
/// else is touched. Run once at start, before any download.
TSweepResult SweepLeftovers();

} // namespace qm::storage
