/*
 * Tests how the shared data folder is found from the program's folder. Each layout case builds
 * folders and files under a fresh temporary root, calls FindSharedFolder on the program folder,
 * and compares the result with the expected path, or with an empty string when nothing should be
 * found. Further tests check that ProgramFolder gives an absolute folder path holding this test
 * binary, and that relative or empty starts find nothing.
 */
#include "platform/SharedFiles.h"

#include "platform/FileSystem.h"
#include "platform/Text.h"
#include "support/TempFolder.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{

using namespace qm;

// One directory layout and the result FindSharedFolder should give for it.
struct TLayoutCase
{
    const char* what;
    std::vector<std::string> folders;    // made below the temporary root
    std::string program;                 // the program's folder below the root
    std::string expected;                // below the root; empty: not found
    std::vector<std::string> files = {}; // empty files made below the root
};

TEST(SharedFilesTest, FindsTheNearestShareFolderOfTheProgramsLayout)
{
    // The cases show the search rules. It looks for share/ followed by the requested subpath in
    // the program folder and up to three parents. The nearest match wins, only a folder counts,
    // and the subpath must match exactly.
    const std::vector<TLayoutCase> cases = {
        {"installed prefix",
         {"usr/bin", "usr/share/quillmoor/html"},
         "usr/bin/",
         "usr/share/quillmoor/html/"},
        {"build tree", {"build/share/quillmoor/html"}, "build/", "build/share/quillmoor/html/"},
        {"test program in the build tree",
         {"build/share/quillmoor/html", "build/tests/storage"},
         "build/tests/storage/",
         "build/share/quillmoor/html/"},
        {"three levels up is the farthest",
         {"b/share/quillmoor/html", "b/t/u/v"},
         "b/t/u/v/",
         "b/share/quillmoor/html/"},
        {"four levels up is too far", {"b/share/quillmoor/html", "b/t/u/v/w"}, "b/t/u/v/w/", ""},
        {"the nearest wins",
         {"p/share/quillmoor/html", "p/bin/share/quillmoor/html"},
         "p/bin/",
         "p/bin/share/quillmoor/html/"},
        {"a file of that name is no folder", {"p/bin"}, "p/bin/", "", {"p/share/quillmoor/html"}},
        {"another program's files are not taken", {"p/bin", "p/share/other/html"}, "p/bin/", ""},
    };
    for (const TLayoutCase& layout : cases)
    {
        // A fresh temporary folder per case keeps one layout from leaking into the next.
        qm::test::GTempFolder temp;
        for (const std::string& folder : layout.folders)
            std::filesystem::create_directories(temp.Path() + folder);
        for (const std::string& file : layout.files)
            temp.Write(file, "");
        const std::u16string found =
            FindSharedFolder(temp.Path16() + Utf8ToUtf16(layout.program), u"quillmoor/html");
        const std::u16string expected =
            layout.expected.empty() ? u"" : temp.Path16() + Utf8ToUtf16(layout.expected);
        EXPECT_EQ(found, expected) << layout.what;
    }
}

TEST(SharedFilesTest, ProgramFolderHoldsTheRunningProgram)
{
    const std::u16string folder = ProgramFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.front(), u'/');
    EXPECT_EQ(folder.back(), u'/');
    // Looks for this test program's own binary name in the returned folder.
    EXPECT_TRUE(fs::Exists(folder + u"platform_SharedFilesTest"));
}

TEST(SharedFilesTest, RelativeOrEmptyStartsFindNothing)
{
    // Only absolute starting folders are searched, and an empty subpath also finds nothing.
    EXPECT_EQ(FindSharedFolder(u"", u"quillmoor/html"), u"");
    EXPECT_EQ(FindSharedFolder(u"build/", u"quillmoor/html"), u"");
    EXPECT_EQ(FindSharedFolder(u"/", u""), u"");
}

} // namespace
