/*
 * Wraps the platform file calls with the storage layer's path rules. Folder trees are built one
 * prefix at a time, folder parts are cut from full paths, and file names are cut at either
 * separator.
 */
#include "storage/Paths.h"

#include "platform/FileSystem.h"

namespace qm::storage
{
namespace
{
// The Windows full-path call is made with 520 characters; a longer full form
// is a failure there, and so it is here.
constexpr size_t kFullPathBuffer = 520;

bool IsSeparator(char16_t c)
{
    return c == u'/' || c == u'\\';
}
} // namespace

bool Exists(const std::u16string& path)
{
    return fs::Exists(path);
}

bool IsFolder(const std::u16string& path)
{
    return fs::IsFolder(path);
}

bool CreateFolder(const std::u16string& path)
{
    return fs::MakeFolder(path);
}

bool CreateFolderTree(const std::u16string& path)
{
    if (path.empty())
        return false;
    for (size_t i = 0; i < path.size(); ++i)
    {
        if (!IsSeparator(path[i]))
            continue;
        // Each prefix ends just before a separator: for "a/b/c" the loop tries "a" and then "a/b".
        // A leading "/" gives an empty prefix, which is skipped.
        std::u16string prefix = path.substr(0, i);
        if (!prefix.empty() && !fs::Exists(prefix))
            fs::MakeFolder(prefix); // result ignored: the final test decides
    }
    if (!fs::Exists(path) && !fs::MakeFolder(path))
        return false;
    return fs::IsFolder(path);
}

TFolderOf FolderOf(const std::u16string& path)
{
    std::u16string full = fs::FullPath(path);
    if (full.empty() || full.size() >= kFullPathBuffer)
        return {};
    size_t last = full.find_last_of(u"/");
    // For a full form such as "/home/u/x.ini", the cut keeps "/home/u/".
    return {true, full.substr(0, last + 1)};
}

std::u16string FileNameOf(const std::u16string& path)
{
    size_t last = path.find_last_of(u"/\\");
    if (last == std::u16string::npos)
        return path;
    return path.substr(last + 1);
}

bool RemoveFile(const std::u16string& path)
{
    // The checks come first so that a folder is never passed to the platform remove call, and a
    // missing file gives false without any call.
    if (!fs::Exists(path) || fs::IsFolder(path))
        return false;
    return fs::RemoveFile(path);
}

std::vector<std::u16string> ListSubFolders(const std::u16string& folder)
{
    if (folder.empty())
        return {};
    return fs::ListFolders(folder);
}

} // namespace qm::storage
