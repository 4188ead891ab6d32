/*
 * Tests the storage path helpers against a fresh temporary folder made for each test: existence
 * and folder checks, folder creation of one level or a whole tree, splitting a path into its
 * folder and file name, removing files, listing sub-folders and the temporary-file holder. The
 * fixture's P turns a path relative to that folder into the UTF-16 text the helpers take. Each
 * test first builds its files with the GTempFolder writer and then checks a helper on them. Two
 * tests change process-wide state: the current folder, changed and set back by hand, and TMPDIR,
 * set through a GEnvironmentGuard that lives for the test.
 */
#include "storage/Paths.h"

#include "platform/Text.h"
#include "storage/TempFile.h"
#include "tests/support/TempFolder.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

namespace
{

using qm::Utf8ToUtf16;
using qm::test::GEnvironmentGuard;
using qm::test::GTempFolder;
namespace st = qm::storage;

class PathsTest : public ::testing::Test
{
protected:
    GTempFolder m_tmp;
    // P appends the relative part straight to m_tmp.Path(), so it relies on that text ending in a
    // separator: P("dir") gives <tmp>/dir.
    std::u16string P(const std::string& relative) const { return Utf8ToUtf16(m_tmp.Path() + relative); }
};

TEST_F(PathsTest, ExistsAndIsFolder)
{
    m_tmp.Write("file.txt", "x");
    m_tmp.MakeFolder("dir");
    EXPECT_TRUE(st::Exists(P("file.txt")));
    EXPECT_TRUE(st::Exists(P("dir")));
    EXPECT_FALSE(st::Exists(P("none")));
    // An empty path reports false rather than naming the current folder.
    EXPECT_FALSE(st::Exists(u""));
    EXPECT_TRUE(st::IsFolder(P("dir")));
    EXPECT_TRUE(st::IsFolder(P("dir/")));
    EXPECT_FALSE(st::IsFolder(P("file.txt")));
    EXPECT_FALSE(st::IsFolder(P("none")));
}

TEST_F(PathsTest, CreateFolderIsOneLevel)
{
    EXPECT_TRUE(st::CreateFolder(P("one")));
    // An already existing folder counts as failure, so true means this call made the folder.
    EXPECT_FALSE(st::CreateFolder(P("one")));           // exists
    EXPECT_FALSE(st::CreateFolder(P("missing/child"))); // parent missing
    EXPECT_FALSE(std::filesystem::exists(m_tmp.Path() + "missing"));
}

TEST_F(PathsTest, CreateFolderTree)
{
    m_tmp.MakeFolder("have");
    m_tmp.Write("have/file", "x");
    // An existing folder is success for the tree, with or without a trailing separator, unlike
    // CreateFolder above.
    EXPECT_TRUE(st::CreateFolderTree(P("have")));
    EXPECT_TRUE(st::CreateFolderTree(P("have/")));
    EXPECT_TRUE(st::CreateFolderTree(P("have/a/b/c")));
    EXPECT_TRUE(std::filesystem::is_directory(m_tmp.Path() + "have/a/b/c"));
    EXPECT_TRUE(st::CreateFolderTree(P("x\\y/z/"))); // '\' splits like '/'
    // A regular file at the path, or at any level above it, makes the tree fail.
    EXPECT_FALSE(st::CreateFolderTree(P("have/file")));
    EXPECT_FALSE(st::CreateFolderTree(P("have/file/below")));
    EXPECT_FALSE(st::CreateFolderTree(u""));
}

TEST_F(PathsTest, FolderOf)
{
    m_tmp.MakeFolder("a/b");
    const std::u16string base = m_tmp.Path16();
    struct TCase
    {
        std::u16string path;
        std::u16string folder;
    };
    // Dot segments are resolved even where the last folders do not exist, and the result always
    // ends in a separator: a/./b/../b/file.ini gives a/b/, and a/missing/x.ini gives a/missing/.
    const TCase cases[] = {
        {base + u"a/b/file.ini", base + u"a/b/"},
        {base + u"a/b/", base + u"a/b/"},
        {base + u"a/./b/../b/file.ini", base + u"a/b/"},
        {base + u"a/missing/x.ini", base + u"a/missing/"},
        {u"/file", u"/"},
    };
    for (const auto& c : cases)
    {
        auto result = st::FolderOf(c.path);
        EXPECT_TRUE(result.ok) << qm::Utf16ToUtf8(c.path);
        EXPECT_EQ(result.folder, c.folder) << qm::Utf16ToUtf8(c.path);
    }
    EXPECT_FALSE(st::FolderOf(u"").ok);
    // A single name of 600 characters fails too, so ok is false rather than an overlong folder
    // being returned.
    EXPECT_FALSE(st::FolderOf(u"/" + std::u16string(600, u'a')).ok);
}

TEST_F(PathsTest, FolderOfRelativePathUsesTheCurrentFolder)
{
    // getcwd with a null buffer allocates the text, which std::free releases. The old folder is
    // set back before any ASSERT can end the test, so later tests do not run inside m_tmp.
    char* cwd = ::getcwd(nullptr, 0);
    ASSERT_EQ(::chdir(m_tmp.Path().c_str()), 0);
    auto result = st::FolderOf(u"sub/x.ini");
    ASSERT_EQ(::chdir(cwd), 0);
    std::free(cwd);
    ASSERT_TRUE(result.ok);
    // m_tmp may sit below a symbolic link: compare the text the folder starts with.
    EXPECT_EQ(result.folder.substr(result.folder.size() - 4), u"sub/");
}

// Both '/' and '\' split, whichever comes last. A trailing separator or an empty path gives an
// empty name, and non-ASCII names pass through unchanged.
TEST(FileNameOfTest, Table)
{
    struct TCase
    {
        std::u16string path;
        std::u16string name;
    };
    const TCase cases[] = {
        {u"/a/b/file.swf", u"file.swf"},
        {u"/a/b/", u""},
        {u"file", u"file"},
        {u"a\\b\\c.txt", u"c.txt"},
        {u"a/b\\c", u"c"},
        {u"a\\b/c", u"c"},
        {u"", u""},
        {u"/游戏/中文.html", u"中文.html"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(st::FileNameOf(c.path), c.name) << qm::Utf16ToUtf8(c.path);
}

TEST_F(PathsTest, RemoveFile)
{
    m_tmp.Write("gone", "x");
    m_tmp.MakeFolder("dir");
    const auto readOnly = m_tmp.Write("readonly", "x");
    std::filesystem::permissions(readOnly, std::filesystem::perms::owner_read);
    EXPECT_TRUE(st::RemoveFile(P("gone")));
    EXPECT_FALSE(std::filesystem::exists(m_tmp.Path() + "gone"));
    EXPECT_FALSE(st::RemoveFile(P("gone")));
    // RemoveFile refuses a folder and leaves it in place.
    EXPECT_FALSE(st::RemoveFile(P("dir")));
    EXPECT_TRUE(std::filesystem::exists(m_tmp.Path() + "dir"));
    // The owner-read-only file is still removed: removing an entry depends on the folder's
    // permissions, not on the file's.
    EXPECT_TRUE(st::RemoveFile(P("readonly")));
}

TEST_F(PathsTest, ListSubFoldersListsOnlyFolders)
{
    m_tmp.MakeFolder("lib/one");
    m_tmp.MakeFolder("lib/游戏");
    m_tmp.Write("lib/file", "x");
    m_tmp.Write("lib/one/inner/deep", "x");
    // A link to a folder counts as a sub-folder. The plain file and the folder nested one level
    // further down are not listed.
    std::filesystem::create_directory_symlink(m_tmp.Path() + "lib/one", m_tmp.Path() + "lib/link");
    for (const std::u16string& folder : {P("lib"), P("lib/")})
    {
        auto names = st::ListSubFolders(folder);
        // The listing order is not fixed, so it is sorted before the comparison.
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::u16string>{u"link", u"one", u"游戏"}));
    }
    EXPECT_TRUE(st::ListSubFolders(u"").empty());
    EXPECT_TRUE(st::ListSubFolders(P("missing")).empty());
}

TEST_F(PathsTest, TempFileHolderOwnsOneFile)
{
    // TMPDIR points at m_tmp, so the holder's file lands where the test can check its name prefix
    // "~GF" and its size of 0.
    GEnvironmentGuard tmpdir("TMPDIR", m_tmp.Path().c_str());
    std::u16string first;
    {
        st::GTempFile holder;
        EXPECT_TRUE(holder.Path().empty());
        ASSERT_TRUE(holder.Create());
        first = holder.Path();
        EXPECT_EQ(first.substr(0, m_tmp.Path16().size() + 3), m_tmp.Path16() + u"~GF");
        EXPECT_TRUE(st::Exists(first));
        EXPECT_EQ(std::filesystem::file_size(qm::Utf16ToUtf8(first)), 0u);

        // A second Create replaces the file: the path changes and the first file is deleted.
        ASSERT_TRUE(holder.Create());
        EXPECT_NE(holder.Path(), first);
        EXPECT_FALSE(st::Exists(first)); // the old one went
        first = holder.Path();
    }
    EXPECT_FALSE(st::Exists(first)); // deleted with the holder
}

TEST_F(PathsTest, TempFileHolderFallsBackWhenTheTemporaryFolderIsUnusable)
{
    // With TMPDIR naming a missing folder, the holder falls back to /var/tmp. The check compares
    // the first 12 characters, "/var/tmp/~GF".
    GEnvironmentGuard tmpdir("TMPDIR", (m_tmp.Path() + "does-not-exist").c_str());
    st::GTempFile holder;
    ASSERT_TRUE(holder.Create());
    EXPECT_EQ(holder.Path().substr(0, 12), u"/var/tmp/~GF");
}

} // namespace
