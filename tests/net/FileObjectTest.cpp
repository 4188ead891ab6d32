#include "net/FileObject.h"

#include "platform/FileSystem.h"
#include "platform/Text.h"
#include "tests/support/HttpTestServer.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>
#include <mutex>
#include <vector>

namespace qm
{
namespace
{

using TAccess = GFileObject::TAccess;
using TDisposition = GFileObject::TDisposition;
constexpr size_t kMiB = 1024 * 1024;

/// Records the size asked of every read and write call.
std::mutex g_callsMutex;
std::vector<size_t> g_calls;

void RecordCall(size_t asked)
{
    std::lock_guard lock(g_callsMutex);
    g_calls.push_back(asked);
}

class FileObjectTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_calls.clear();
        GFileObject::SetCallObserverForTest(&RecordCall);
    }
    void TearDown() override { GFileObject::SetCallObserverForTest(nullptr); }

    std::u16string PathOf(const std::string& name) const { return m_folder.Path16() + Utf8ToUtf16(name); }

    test::GTempFolder m_folder;
};

TEST_F(FileObjectTest, ReadAllMovesAtMostFourMiBPerCall)
{
    const std::string content = test::GHttpTestServer::Pattern(10 * kMiB);
    m_folder.Write("big.bin", content);
    GFileObject file;
    ASSERT_TRUE(file.Open(PathOf("big.bin"), TAccess::Read, TDisposition::OpenExisting));
    std::string buffer(content.size(), '\0');
    size_t read = 0;
    EXPECT_TRUE(file.ReadAll(buffer.data(), buffer.size(), read));
    EXPECT_EQ(read, 10 * kMiB);
    EXPECT_EQ(g_calls, (std::vector<size_t>{4 * kMiB, 4 * kMiB, 2 * kMiB}));
    EXPECT_TRUE(buffer == content);
}

TEST_F(FileObjectTest, ReadAllOfMoreThanTheFileHoldsGivesTheFileSize)
{
    m_folder.Write("small.txt", "twelve bytes");
    GFileObject file;
    ASSERT_TRUE(file.Open(PathOf("small.txt"), TAccess::Read, TDisposition::OpenExisting));
    uint64_t size = 0;
    ASSERT_TRUE(file.Size(size));
    EXPECT_EQ(size, 12u);
    std::string buffer(4096, '\0');
    size_t read = 0;
    EXPECT_TRUE(file.ReadAll(buffer.data(), buffer.size(), read));
    EXPECT_EQ(read, 12u);
    EXPECT_EQ(buffer.substr(0, read), "twelve bytes");
}

TEST_F(FileObjectTest, WriteAllMovesAtMostFourMiBPerCall)
{
    const std::string content = test::GHttpTestServer::Pattern(9 * kMiB);
    GFileObject file;
    ASSERT_TRUE(file.OpenForWritingWithNotice(PathOf("out.bin"), TDisposition::CreateAlways));
    size_t written = 0;
    EXPECT_TRUE(file.WriteAll(content.data(), content.size(), written));
    EXPECT_EQ(written, 9 * kMiB);
    EXPECT_EQ(g_calls, (std::vector<size_t>{4 * kMiB, 4 * kMiB, 1 * kMiB}));
    EXPECT_TRUE(file.Close());
    EXPECT_TRUE(m_folder.Read("out.bin") == content);
}

TEST_F(FileObjectTest, FailedCallsAreReportedWithTheBytesReached)
{
    m_folder.Write("readonly.txt", "content");
    GFileObject file;
    ASSERT_TRUE(file.Open(PathOf("readonly.txt"), TAccess::Read, TDisposition::OpenExisting));
    size_t written = 99;
    EXPECT_FALSE(file.WriteAll("more", 4, written));
    EXPECT_EQ(written, 0u);

    GFileObject full;
    ASSERT_TRUE(full.Open(u"/dev/full", TAccess::Write, TDisposition::OpenExisting));
    EXPECT_FALSE(full.WriteAll("data", 4, written));
    EXPECT_EQ(written, 0u);

    GFileObject closed;
    size_t read = 99;
    char buffer[4];
    EXPECT_FALSE(closed.ReadAll(buffer, sizeof buffer, read));
    EXPECT_EQ(read, 0u);
    uint64_t size = 0;
    EXPECT_FALSE(closed.Size(size));
}

TEST_F(FileObjectTest, OpenCloseAndThePathKept)
{
    GFileObject file;
    EXPECT_TRUE(file.Close()); // nothing held
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(file.Path(), u"");

    // A failed open keeps the path until the next open or close.
    EXPECT_FALSE(file.Open(PathOf("missing.txt"), TAccess::Read, TDisposition::OpenExisting));
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(file.Path(), PathOf("missing.txt"));

    m_folder.Write("a.txt", "A");
    m_folder.Write("b.txt", "BB");
    ASSERT_TRUE(file.Open(PathOf("a.txt"), TAccess::Read, TDisposition::OpenExisting));
    EXPECT_EQ(file.Path(), PathOf("a.txt"));
    // A second open closes the first file.
    ASSERT_TRUE(file.Open(PathOf("b.txt"), TAccess::Read, TDisposition::OpenExisting));
    EXPECT_EQ(file.Path(), PathOf("b.txt"));
    uint64_t size = 0;
    ASSERT_TRUE(file.Size(size));
    EXPECT_EQ(size, 2u);
    EXPECT_TRUE(file.Close());
    EXPECT_EQ(file.Path(), u"");
    EXPECT_FALSE(file.IsOpen());

    // A folder is not a file.
    EXPECT_FALSE(file.Open(m_folder.Path16(), TAccess::Read, TDisposition::OpenExisting));
}

TEST_F(FileObjectTest, DispositionsOnExistingAndMissingFiles)
{
    struct TCase
    {
        TDisposition disposition;
        bool exists;
        bool opens;
        const char* content; ///< afterwards; nullptr: no file
    };
    const TCase cases[] = {
        {TDisposition::CreateNew, false, true, ""},
        {TDisposition::CreateNew, true, false, "old"},
        {TDisposition::CreateAlways, false, true, ""},
        {TDisposition::CreateAlways, true, true, ""},
        {TDisposition::OpenExisting, false, false, nullptr},
        {TDisposition::OpenExisting, true, true, "old"},
        {TDisposition::OpenAlways, false, true, ""},
        {TDisposition::OpenAlways, true, true, "old"},
        {TDisposition::TruncateExisting, false, false, nullptr},
        {TDisposition::TruncateExisting, true, true, ""},
    };
    int n = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(n);
        const std::string name = "case" + std::to_string(n++) + ".txt";
        if (c.exists)
            m_folder.Write(name, "old");
        GFileObject file;
        EXPECT_EQ(file.OpenForWritingWithNotice(PathOf(name), c.disposition), c.opens);
        EXPECT_TRUE(file.Close());
        EXPECT_EQ(fs::Exists(PathOf(name)), c.content != nullptr);
        EXPECT_EQ(m_folder.Read(name), c.content != nullptr ? c.content : "");
    }
}

TEST_F(FileObjectTest, WritingStartsAtTheCurrentPosition)
{
    m_folder.Write("log.txt", "first ");
    GFileObject file;
    ASSERT_TRUE(file.Open(PathOf("log.txt"), TAccess::ReadWrite, TDisposition::OpenAlways));
    char skip[6];
    size_t read = 0;
    ASSERT_TRUE(file.ReadAll(skip, sizeof skip, read));
    size_t written = 0;
    EXPECT_TRUE(file.WriteAll("second", 6, written));
    EXPECT_EQ(written, 6u);
    file.Close();
    EXPECT_EQ(m_folder.Read("log.txt"), "first second");
}

} // namespace
} // namespace qm
