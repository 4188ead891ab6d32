#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qm
{

/// Thin POSIX layer over the file system. Paths are UTF-16 here and UTF-8 on
/// disk. Nothing throws; failures are false or empty results.
namespace fs
{

/// True when a file or folder of that name exists.
bool Exists(const std::u16string& path);

/// True when the path names an existing folder.
bool IsFolder(const std::u16string& path);

/// One mkdir; fails when the parent is missing or the name exists.
bool MakeFolder(const std::u16string& path);

/// Deletes a file (not a folder); false when it is missing or cannot go.
bool RemoveFile(const std::u16string& path);

/// Renames a file, replacing an existing target.
bool Rename(const std::u16string& from, const std::u16string& to);

/// The path made absolute against the current folder, with "." and ".."
/// resolved as text (no symbolic links followed); empty when the current
/// folder cannot be read or the path is empty.
std::u16string FullPath(const std::u16string& path);

/// Names of the folders directly inside a folder, in the order the file
/// system delivers them, never "." or "..".
std::vector<std::u16string> ListFolders(const std::u16string& folder);

/// Creates a new empty file with a unique name "<prefix>XXXXXX" in the folder
/// and returns its path; std::nullopt when none could be made. With `held`,
/// the file stays open for reading and writing and *held receives its
/// descriptor (the caller closes it); else it is closed.
std::optional<std::u16string> MakeTempFile(const std::u16string& folder, std::u16string_view prefix,
                                           int* held = nullptr);

/// The whole content of a file; std::nullopt when it cannot be read.
std::optional<std::string> ReadFile(const std::u16string& path);

/// Replaces a file's content atomically: the bytes go to a new file in the same
/// folder, are flushed to disk and renamed over the target, so readers see the
/// old or the new content, never a torn one. False (and the target untouched)
/// when any step fails, including a missing folder.
bool ReplaceFile(const std::u16string& path, std::string_view bytes);

/// Creates a new, empty file for writing at path and holds an exclusive lock
/// (flock) on it for as long as the returned descriptor stays open, so that
/// RemoveUnlockedFile of another process leaves it alone. Whatever stands at
/// the path is deleted first; the file is then made with O_EXCL|O_NOFOLLOW,
/// so a name planted meanwhile (a symbolic link) makes this fail instead of
/// being written through. -1 on failure.
int CreateLockedFile(const std::u16string& path, int mode = 0644);

/// Deletes a regular file unless some open descriptor holds a lock on it
/// (CreateLockedFile). Symbolic links are not followed. True when deleted.
bool RemoveUnlockedFile(const std::u16string& path);

/// True while a writer still holds the exclusive lock of CreateLockedFile on
/// the file, that is while its content is still arriving. False for a
/// missing file, a file nobody locks, and one whose writer has finished and
/// keeps only a shared lock.
bool IsBeingWritten(const std::u16string& path);

/// Names of the regular files directly inside a folder, in the order the
/// file system delivers them.
std::vector<std::u16string> ListFiles(const std::u16string& folder);

/// The size of a file in bytes; std::nullopt when it is missing.
std::optional<uint64_t> FileSize(const std::u16string& path);

} // namespace fs
} // namespace qm
