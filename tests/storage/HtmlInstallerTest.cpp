/*
 * Tests InstallHtmlPages, which copies each page named by HtmlPageNames from a source folder into
 * the html folder of the storage root. The fixture puts the root two levels below a temporary
 * folder and fills source/ with one file per page whose content names that page. That way each
 * installed file can be traced to its source. Existing pages are never replaced. A missing source
 * page or a blocking folder makes the call return false while the other pages are still copied,
 * and a later call completes what was missing.
 */
#include "storage/HtmlInstaller.h"

#include "platform/FileSystem.h"
#include "platform/Text.h"
#include "storage/StorageLayout.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

namespace qm::storage
{
namespace
{

class HtmlInstallerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The root is not created beforehand, so installation must make its folders itself.
        SetRootFolderForTest(m_temp.Path16() + u"root/Quillmoor/");
        for (const std::u16string& name : HtmlPageNames())
            m_temp.Write("source/" + Utf16ToUtf8(name), SourceBytes(name));
    }
    void TearDown() override { SetRootFolderForTest(std::nullopt); }

    // Distinct bytes per page let a wrong or swapped copy show up.
    static std::string SourceBytes(const std::u16string& name)
    {
        return "installed copy of " + Utf16ToUtf8(name);
    }
    std::u16string Source() const { return m_temp.Path16() + u"source/"; }
    std::string HtmlFile(const std::u16string& name) const
    {
        return "root/Quillmoor/html/" + Utf16ToUtf8(name);
    }

    test::GTempFolder m_temp;
};

TEST_F(HtmlInstallerTest, CopiesEveryPageIntoAFreshHtmlFolder)
{
    ASSERT_FALSE(fs::Exists(HtmlFolder()));
    EXPECT_TRUE(InstallHtmlPages(Source()));
    for (const std::u16string& name : HtmlPageNames())
        EXPECT_EQ(m_temp.Read(HtmlFile(name)), SourceBytes(name)) << Utf16ToUtf8(name);
}

TEST_F(HtmlInstallerTest, SourceFolderWithoutTrailingSeparatorWorks)
{
    std::u16string source = Source();
    // The source path is given without its trailing separator.
    source.pop_back();
    EXPECT_TRUE(InstallHtmlPages(source));
    EXPECT_EQ(m_temp.Read(HtmlFile(u"about.html")), SourceBytes(u"about.html"));
}

TEST_F(HtmlInstallerTest, NeverOverwritesAnExistingPage)
{
    // Customised pages, one of them empty: all stay exactly as they are.
    const struct
    {
        const char16_t* name;
        const char* bytes;
    } kCustomised[] = {
        {u"about.html", "<p>our own about page</p>"},
        {u"local_item.html", "<div>_MACRO_VELTRIQUE_SWF_ custom</div>"},
        {u"config.html", ""},
    };
    // Pages written in advance stand for the user's own edits, and the empty one must be kept too
    // rather than treated as missing.
    for (const auto& page : kCustomised)
        m_temp.Write(HtmlFile(page.name), page.bytes);

    EXPECT_TRUE(InstallHtmlPages(Source()));
    EXPECT_TRUE(InstallHtmlPages(Source())); // a second start changes nothing either

    for (const std::u16string& name : HtmlPageNames())
    {
        std::string expected = SourceBytes(name);
        for (const auto& page : kCustomised)
            if (name == page.name)
                expected = page.bytes;
        EXPECT_EQ(m_temp.Read(HtmlFile(name)), expected) << Utf16ToUtf8(name);
    }
}

TEST_F(HtmlInstallerTest, MissingSourcePageIsReportedAndTheRestIsStillCopied)
{
    // Removing one source page makes the call return false while it still copies the others.
    fs::RemoveFile(Source() + u"explain.html");
    EXPECT_FALSE(InstallHtmlPages(Source()));
    EXPECT_FALSE(fs::Exists(HtmlFolder() + u"explain.html"));
    EXPECT_EQ(m_temp.Read(HtmlFile(u"about.html")), SourceBytes(u"about.html"));

    // Once the installed copy is whole again, the next start completes it.
    m_temp.Write("source/explain.html", "explain again");
    EXPECT_TRUE(InstallHtmlPages(Source()));
    EXPECT_EQ(m_temp.Read(HtmlFile(u"explain.html")), "explain again");
}

TEST_F(HtmlInstallerTest, MissingSourceFolderCopiesNothing)
{
    // Both a nonexistent folder and an empty path fail and leave no page behind.
    EXPECT_FALSE(InstallHtmlPages(m_temp.Path16() + u"nowhere/"));
    EXPECT_FALSE(InstallHtmlPages(u""));
    for (const std::u16string& name : HtmlPageNames())
        EXPECT_FALSE(fs::Exists(HtmlFolder() + name)) << Utf16ToUtf8(name);
}

TEST_F(HtmlInstallerTest, FolderInThePlaceOfAPageIsLeftAloneAndReported)
{
    // A folder at a page's path is neither replaced nor removed, and the call reports false after
    // copying the other pages.
    m_temp.MakeFolder(HtmlFile(u"download.html"));
    EXPECT_FALSE(InstallHtmlPages(Source()));
    EXPECT_TRUE(fs::IsFolder(HtmlFolder() + u"download.html"));
    EXPECT_EQ(m_temp.Read(HtmlFile(u"about.html")), SourceBytes(u"about.html"));
}

TEST_F(HtmlInstallerTest, HtmlFolderThatCannotBeMadeFails)
{
    // A file where the root folder should be.
    m_temp.Write("root/Quillmoor", "not a folder");
    // With a file in place of the root, the html folder cannot be made and the call fails.
    EXPECT_FALSE(InstallHtmlPages(Source()));
}

TEST_F(HtmlInstallerTest, InstalledCopyOfThisBuildHoldsEveryPage)
{
    // InstalledHtmlFolder locates the pages of this build. Each installed copy must be non-empty
    // and byte-equal to its source.
    std::u16string installed = InstalledHtmlFolder();
    ASSERT_FALSE(installed.empty());
    EXPECT_EQ(installed.back(), u'/');
    EXPECT_TRUE(InstallHtmlPages(installed));
    for (const std::u16string& name : HtmlPageNames())
    {
        std::optional<std::string> copy = fs::ReadFile(HtmlFolder() + name);
        ASSERT_TRUE(copy) << Utf16ToUtf8(name);
        EXPECT_FALSE(copy->empty()) << Utf16ToUtf8(name);
        EXPECT_EQ(copy, fs::ReadFile(installed + name)) << Utf16ToUtf8(name);
    }
}

} // namespace
} // namespace qm::storage
