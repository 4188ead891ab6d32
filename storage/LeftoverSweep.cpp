/*
 * Removes the config folder's INI temporaries first, then each game folder's unlocked partial
 * movies and INI temporaries, adding the counts into one result.
 */
#include "storage/LeftoverSweep.h"

#include "platform/FileSystem.h"
#include "platform/IniFile.h"
#include "storage/StorageLayout.h"

#include <string>
#include <string_view>

namespace qm::storage
{
namespace
{

constexpr std::u16string_view kPartialMovieSuffix = u".swf.tmp";

bool IsPartialMovieName(std::u16string_view name)
{
    // The name must be longer than the suffix: "12.swf.tmp" matches, while a file named exactly
    // ".swf.tmp" is kept.
    return name.size() > kPartialMovieSuffix.size() &&
           name.substr(name.size() - kPartialMovieSuffix.size()) == kPartialMovieSuffix;
}

} // namespace

TSweepResult SweepLeftovers()
{
    TSweepResult result;
    result.temporaries += ini::RemoveStaleTemporaries(ConfigFolder());
    const std::u16string data = DataFolder();
    for (const std::u16string& game : fs::ListFolders(data))
    {
        // The folder names from ListFolders are joined to the data folder with a closing "/" so
        // that file names append.
        const std::u16string folder = data + game + u"/";
        for (const std::u16string& name : fs::ListFiles(folder))
        {
            if (IsPartialMovieName(name) && fs::RemoveUnlockedFile(folder + name))
                ++result.movies;
        }
        result.temporaries += ini::RemoveStaleTemporaries(folder);
    }
    return result;
}

} // namespace qm::storage
