// The start-up sweep of what a killed run left below the root folder: partial
// movies nobody writes and INI write temporaries go; everything else stays,
// and so does a partial movie a running download (of any process) holds.

#include "storage/LeftoverSweep.h"

#include "platform/FileSystem.h"
#include "platform/IniFile.h"
#include "platform/Text.h"
#include "storage/StorageLayout.h"
#include "tests/support/TempFolder.h"

#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

namespace qm
{
namespace
{

class LeftoverSweepTest : public ::testing::Test
{
protected:
    void SetUp() override { storage::SetRootFolderForTest(m_root.Path16()); }
    void TearDown() override { storage::SetRootFolderForTest(std::nullopt); }

    bool Exists(const std::string& relative) const
    {
        return std::filesystem::exists(std::filesystem::symlink_status(m_root.Path() + relative));
    }

    test::GTempFolder m_root;
};

TEST_F(LeftoverSweepTest, RemovesStaleTemporariesOnlyAndKeepsWhatADownloadHolds)
{
    struct TFile
    {
        const char* path;
        bool swept;
    };
    const TFile files[] = {
        {"data/5/5.swf.tmp", true},
        {"data/6/6.swf.tmp", true},
        {"data/6/.config.ini.Ab12Cd", true},
        {"config/.play.ini.x1Y2z3", true},
        {"config/.config.ini.QQQQQQ", true},
        {"data/5/5.swf", false},
        {"data/5/config.ini", false},
        {"data/5/5.html", false},
        {"data/5/5", false},
        {"data/5/notes.tmp", false},
        {"data/5.swf.tmp", false},
        {"config/play.ini", false},
        {"config/server.js", false},
        {"config/.play.ini.abc", false},
        {"config/.play.ini.ab-cd!", false},
        {"config/.notes.txt.Ab12Cd", false},
        {"config/update/.play.ini.Ab12Cd", false},
        {"html/.local_new.html.Ab12Cd", false},
    };
    for (const TFile& file : files)
        m_root.Write(file.path, "x");
    // A partial movie a download is writing right now.
    const std::u16string held = m_root.Path16() + u"data/7/7.swf.tmp";
    m_root.MakeFolder("data/7");
    const int handle = fs::CreateLockedFile(held);
    ASSERT_GE(handle, 0);
    // A partial movie that is a link leads nowhere else.
    m_root.Write("outside/keep.swf", "keep");
    std::filesystem::create_symlink(m_root.Path() + "outside/keep.swf", m_root.Path() + "data/7/8.swf.tmp");

    const storage::TSweepResult result = storage::SweepLeftovers();
    EXPECT_EQ(result.movies, 2u);
    EXPECT_EQ(result.temporaries, 3u);
    for (const TFile& file : files)
        EXPECT_EQ(Exists(file.path), !file.swept) << file.path;
    EXPECT_TRUE(Exists("data/7/7.swf.tmp"));
    EXPECT_TRUE(Exists("data/7/8.swf.tmp"));
    EXPECT_EQ(m_root.Read("outside/keep.swf"), "keep");

    // Once the download lets go, the next start sweeps it.
    ::close(handle);
    EXPECT_EQ(storage::SweepLeftovers().movies, 1u);
    EXPECT_FALSE(Exists("data/7/7.swf.tmp"));
}

TEST_F(LeftoverSweepTest, AnEmptyOrMissingRootIsFine)
{
    const storage::TSweepResult result = storage::SweepLeftovers();
    EXPECT_EQ(result.movies, 0u);
    EXPECT_EQ(result.temporaries, 0u);
}

TEST(LockedFileTest, ALockedFileIsMadeAfreshAndNeverThroughAPlantedLink)
{
    test::GTempFolder folder;
    const std::string victim = folder.Write("victim", "precious");
    const std::u16string target = folder.Path16() + u"target";

    // Whatever stood at the name goes first, a link included.
    std::filesystem::create_symlink(victim, folder.Path() + "target");
    int handle = fs::CreateLockedFile(target);
    ASSERT_GE(handle, 0);
    ASSERT_EQ(::write(handle, "new", 3), 3);
    EXPECT_EQ(folder.Read("victim"), "precious");
    EXPECT_FALSE(std::filesystem::is_symlink(folder.Path() + "target"));
    EXPECT_EQ(folder.Read("target"), "new");
    // Held: neither a sweep nor another lock gets it.
    EXPECT_FALSE(fs::RemoveUnlockedFile(target));
    const int other = ::open((folder.Path() + "target").c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_NE(::flock(other, LOCK_EX | LOCK_NB), 0);
    ::close(other);
    ::close(handle);
    EXPECT_TRUE(fs::RemoveUnlockedFile(target));
    EXPECT_FALSE(fs::RemoveUnlockedFile(target));
}

TEST(LockedFileTest, AFileIsBeingWrittenOnlyWhileItsWriterHoldsTheExclusiveLock)
{
    test::GTempFolder folder;
    const std::u16string target = folder.Path16() + u"target";
    EXPECT_FALSE(fs::IsBeingWritten(target)); // missing
    EXPECT_FALSE(fs::IsBeingWritten(u""));
    folder.Write("plain", "nobody locks it");
    EXPECT_FALSE(fs::IsBeingWritten(folder.Path16() + u"plain"));

    const int handle = fs::CreateLockedFile(target);
    ASSERT_GE(handle, 0);
    ASSERT_EQ(::write(handle, "half", 4), 4);
    EXPECT_TRUE(fs::IsBeingWritten(target));
    // A finished download keeps only a shared lock until its owner took it.
    ASSERT_EQ(::flock(handle, LOCK_SH), 0);
    EXPECT_FALSE(fs::IsBeingWritten(target));
    ::close(handle);
    EXPECT_FALSE(fs::IsBeingWritten(target));
    EXPECT_EQ(folder.Read("target"), "half");
}

TEST(IniTemporaryNameTest, OnlyTheWritersOwnTemporariesMatch)
{
    const std::pair<std::u16string, bool> cases[] = {
        {u".play.ini.Ab12Cd", true},   {u".config.ini.000000", true}, {u".PLAY.INI.abcdef", true},
        {u"play.ini.Ab12Cd", false},   {u".play.ini.Ab12C", false},   {u".play.ini.Ab12Cde", false},
        {u".play.ini.Ab-2Cd", false},  {u".play.ini-Ab12Cd", false},  {u".ini.Ab12Cd", false},
        {u".notes.txt.Ab12Cd", false}, {u".swf.tmp", false},          {u"", false},
    };
    for (const auto& [name, match] : cases)
        EXPECT_EQ(ini::IsWriteTemporaryName(name), match) << Utf16ToUtf8(name);
}

} // namespace
} // namespace qm
