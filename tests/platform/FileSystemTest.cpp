// Folder listings on a real temporary folder: which entries count as folders
// and which as files, links included.

#include "platform/FileSystem.h"

#include "platform/Text.h"
#include "tests/support/TempFolder.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>

namespace
{

using qm::test::GTempFolder;

std::vector<std::string> Sorted(const std::vector<std::u16string>& names)
{
    std::vector<std::string> out;
    for (const std::u16string& name : names)
        out.push_back(qm::Utf16ToUtf8(name));
    std::sort(out.begin(), out.end());
    return out;
}

TEST(FileSystemTest, ListingsSeparateFoldersFromRegularFiles)
{
    GTempFolder root;
    root.MakeFolder("games");
    root.MakeFolder("游戏 2");
    root.MakeFolder(".hidden");
    root.Write("a.swf", "FWS");
    root.Write("说明.txt", "text");
    root.Write("games/inner.txt", "not listed: one level only");
    // A link to a folder is a folder to walk into; a link to a file is not a
    // file of the folder (it could point anywhere); a dangling link is neither.
    std::filesystem::create_directory_symlink(root.Path() + "games", root.Path() + "games-link");
    std::filesystem::create_symlink(root.Path() + "a.swf", root.Path() + "a-link.swf");
    std::filesystem::create_symlink(root.Path() + "nowhere", root.Path() + "dangling");

    using TNames = std::vector<std::string>;
    EXPECT_EQ(Sorted(qm::fs::ListFolders(root.Path16())),
              (TNames{".hidden", "games", "games-link", "游戏 2"}));
    EXPECT_EQ(Sorted(qm::fs::ListFiles(root.Path16())), (TNames{"a.swf", "说明.txt"}));
    // The same without the trailing slash.
    const std::u16string bare = root.Path16().substr(0, root.Path16().size() - 1);
    EXPECT_EQ(Sorted(qm::fs::ListFolders(bare)).size(), 4u);
    EXPECT_EQ(Sorted(qm::fs::ListFiles(bare)).size(), 2u);

    EXPECT_TRUE(qm::fs::ListFolders(root.Path16() + u"missing/").empty());
    EXPECT_TRUE(qm::fs::ListFiles(root.Path16() + u"missing/").empty());
    EXPECT_TRUE(qm::fs::ListFiles(root.Path16() + u"a.swf").empty());
}

} // namespace
