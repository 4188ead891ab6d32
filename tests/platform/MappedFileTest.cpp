/*
 * Checks that a file maps only when it is a regular file. Empty files map too, while folders,
 * missing paths and paths ending in a separator do not.
 */
#include "platform/MappedFile.h"

#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

namespace
{

using qm::GMappedFile;
using qm::test::GTempFolder;

TEST(MappedFileTest, MapsRegularFilesOnly)
{
    GTempFolder folder;
    // The embedded zero byte shows that the mapped length comes from Size() and not from a
    // terminator.
    const std::string bytes("ab\0cd", 5);
    folder.Write("file.bin", bytes);
    folder.Write("empty", "");
    folder.MakeFolder("sub");
    GMappedFile file(folder.Path16() + u"file.bin");
    ASSERT_TRUE(file.Ok());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.Data()), file.Size()), bytes);
    GMappedFile empty(folder.Path16() + u"empty");
    EXPECT_TRUE(empty.Ok());
    EXPECT_EQ(empty.Size(), 0u);
    // An empty file still maps with a non-null Data().
    EXPECT_NE(empty.Data(), nullptr);
    for (const char16_t* name : {u"sub", u"missing", u"sub/"})
        EXPECT_FALSE(GMappedFile(folder.Path16() + name).Ok());
}

} // namespace
