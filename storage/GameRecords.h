#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qm::storage
{

/// data folder + id + "/".
std::u16string GameFolder(int32_t id);

/// Download targets: game folder + N + ".swf" / ".html" / N (no extension).
/// Empty when the game folder is not an existing folder.
std::u16string MovieTarget(int32_t id);
std::u16string DescriptionTarget(int32_t id);
std::u16string PictureTarget(int32_t id);

/// The game record file of a game (game folder + "config.ini").
std::u16string GameRecordFile(int32_t id);

/// What a game record keeps of a name, exactly as a read gives it back: line
/// breaks as spaces, what the record's code page cannot hold as '?', and at
/// most 259 characters. Blanks and quotes around the name are kept.
std::u16string RecordedName(const std::u16string& name);

/// True when the record exists, its "name" equals RecordedName of the given
/// name exactly (case-sensitive), and the movie it names exists.
bool IsStored(const std::u16string& name, int32_t id);

/// The record's "name"; empty when the folder or record is missing.
std::u16string StoredName(int32_t id);

/// game folder + "swf" value when that file exists; else empty.
std::u16string MoviePath(int32_t id);

/// game folder + "txt" value when that file exists; else empty.
std::u16string DescriptionPath(int32_t id);

/// One playable game of the library.
struct TLibraryEntry
{
    std::u16string folderName;  ///< the game folder's name, used as the id text
    std::u16string name;        ///< display name from the record
    std::u16string moviePath;   ///< existing movie
    std::u16string picturePath; ///< folder + "gif" value, not required to exist
    std::u16string time;        ///< "time" as stored (empty when missing)
};

/// Every game folder of the data folder whose record names an existing movie,
/// in listing order.
std::vector<TLibraryEntry> ListLibrary();

/// True when a game last played at the stored time belongs to the recently
/// played group at "now": the time is missing, or fewer than 8 whole days
/// (truncated toward zero) lie between it and now. A future time is recent.
bool IsRecentlyPlayed(const std::u16string& storedTime, int64_t now);

struct TLibraryGroups
{
    std::vector<TLibraryEntry> recent;
    std::vector<TLibraryEntry> older;
};

/// Splits entries into the recently played and older groups, keeping order.
TLibraryGroups GroupLibrary(const std::vector<TLibraryEntry>& entries, int64_t now);

/// Start of play for a game: creates its folder when missing, marks the local
/// pages stale when the game moves from the older group into the recent one
/// (or had never been played), writes "time" = now, and returns the movie
/// path (empty when there is no movie).
std::u16string RecordPlayStart(int32_t id, int64_t now);

/// The three files of a game, in the order their downloads start.
enum class EGameFile
{
    Description,
    Picture,
    Movie,
};

/// Start of a download: creates the game folder when missing and writes
/// "name" (so that it reads back as RecordedName of the name); then, for the description, the picture and the
/// movie in turn, writes the target's file name under "txt", "gif" or "swf" and calls startDownload with the
/// target; finally writes "download_time" = now. False (and nothing started) when the game folder cannot be
/// made.
bool RecordDownloadStart(int32_t id, const std::u16string& name, int64_t now,
                         const std::function<void(EGameFile, const std::u16string& target)>& startDownload);

} // namespace qm::storage
