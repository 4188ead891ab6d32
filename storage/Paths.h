#pragma once

#include <string>
#include <vector>

namespace qm::storage
{

/// True when a file or folder of that name exists.
bool Exists(const std::u16string& path);

/// True when the path names an existing folder.
bool IsFolder(const std::u16string& path);

/// Creates one folder; false when the parent is missing or the name exists.
bool CreateFolder(const std::u16string& path);

/// Creates every missing folder along the path. True when the whole path is a
/// folder afterwards (so a path naming an existing file gives false).
bool CreateFolderTree(const std::u16string& path);

struct TFolderOf
{
    bool ok = false;
    std::u16string folder; ///< ends in a separator; empty when !ok
};

/// The full form of the path (absolute, "." and ".." resolved) cut just after
/// the separator before its file-name part. A path ending in a separator is
/// its own folder. Fails for an empty path or a full form of 520 characters
/// or more.
TFolderOf FolderOf(const std::u16string& path);

/// The text after the last "/" or "\": the whole path without a separator, the
/// empty text when the path ends in one.
std::u16string FileNameOf(const std::u16string& path);

/// Deletes a file; false when it is missing (nothing is then attempted) or
/// cannot be deleted.
bool RemoveFile(const std::u16string& path);

/// Names (not paths) of the folders directly inside a folder, never "." or
/// "..", in file-system order. An empty folder string gives an empty list.
std::vector<std::u16string> ListSubFolders(const std::u16string& folder);

} // namespace qm::storage
