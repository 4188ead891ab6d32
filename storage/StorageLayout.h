#pragma once

#include <optional>
#include <string>

namespace qm::storage
{

/// The root folder below which every file of the client lives, ending in "/".
/// Computed on the first request from "APPDATA" (1 to 259 characters, a
/// separator appended when missing) or, when that is unusable, from the
/// user's data folder ($XDG_DATA_HOME, else $HOME/.local/share), followed by
/// "Quillmoor/". Kept for the rest of the run.
std::u16string RootFolder();

/// config/: play.ini, config.ini (update state), server.js.
std::u16string ConfigFolder();
/// config/update/: downloaded setup package and player installer.
std::u16string UpdateFolder();
/// data/: one game folder per game id.
std::u16string DataFolder();
/// html/: the local pages and their templates.
std::u16string HtmlFolder();

/// Computes the root folder from the environment as it is now (no caching).
std::u16string ComputeRootFolder();

/// Test seam: replaces the kept root folder (std::nullopt forgets it, so the
/// next request computes it again from the environment).
void SetRootFolderForTest(std::optional<std::u16string> folder);

} // namespace qm::storage
