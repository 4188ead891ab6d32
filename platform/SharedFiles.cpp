/*
 * Finds the running program's folder through /proc/self/exe and searches it and its parents for a
 * "share/<name>/" folder.
 */
#include "platform/SharedFiles.h"

#include "platform/FileSystem.h"
#include "platform/Text.h"

#include <climits>
#include <unistd.h>

namespace qm
{

namespace
{

/// How many parents above the program's folder are searched.
constexpr int kParentLevels = 3;

std::u16string ParentFolder(const std::u16string& folder)
{
    // folder ends in '/'; its parent is everything up to the previous '/'.
    if (folder.size() < 2)
        return {};
    // "/a/b/" gives "/a/", "/a/" gives "/", and "/" gives empty, which ends the search in
    // FindSharedFolder.
    const size_t slash = folder.find_last_of(u'/', folder.size() - 2);
    return slash == std::u16string::npos ? std::u16string() : folder.substr(0, slash + 1);
}

} // namespace

std::u16string ProgramFolder()
{
    char buffer[PATH_MAX];
    // readlink adds no terminator, so the returned length bounds the path; one byte of the buffer
    // is kept spare.
    const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0)
        return {};
    const std::string path(buffer, static_cast<size_t>(length));
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return {};
    return Utf8ToUtf16(path.substr(0, slash + 1));
}

std::u16string FindSharedFolder(const std::u16string& programFolder, std::u16string_view name)
{
    std::u16string folder = programFolder;
    // Only absolute folders are searched.
    if (folder.empty() || folder.front() != u'/' || name.empty())
        return {};
    if (folder.back() != u'/')
        folder += u'/';
    // Levels 0 to 3 test at most four candidates, nearest first.
    for (int level = 0; level <= kParentLevels && !folder.empty(); ++level)
    {
        std::u16string candidate = folder + u"share/" + std::u16string(name) + u'/';
        if (fs::IsFolder(candidate))
            return candidate;
        folder = ParentFolder(folder);
    }
    return {};
}

std::u16string SharedFolder(std::u16string_view name)
{
    return FindSharedFolder(ProgramFolder(), name);
}

} // namespace qm
