/*
 * Tests how the storage root folder is worked out from the environment. APPDATA is used when it is
 * set, non-empty and short enough; otherwise an absolute XDG_DATA_HOME is used, or else
 * HOME/.local/share. In every case shown, the program's folder name and a trailing separator are
 * appended. Each case sets its variables through GEnvironmentGuard objects scoped to that case.
 * The last test shows that RootFolder keeps its first value for the run, that the sub-folders are
 * built from it, and that SetRootFolderForTest replaces or clears that value.
 */
#include "storage/StorageLayout.h"

#include "platform/Text.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

namespace
{

using qm::test::GEnvironmentGuard;

struct TRootCase
{
    const char* label;
    // nullptr leaves the variable unset, unlike "", which sets it empty; both end at the fallback.
    const char* appData; // nullptr: unset
    std::string expected;
};

TEST(StorageLayoutTest, RootFolderFollowsAppData)
{
    GEnvironmentGuard xdg("XDG_DATA_HOME", "/xdg/data");
    const std::string fallback = "/xdg/data/Quillmoor/";
    // The length limit applies to the APPDATA value alone: 259 characters are still used even
    // though the root grows past 260, while 260 characters fall back to XDG.
    const std::string at259(259, 'a');
    const std::string at260(260, 'a');
    const TRootCase cases[] = {
        {"unset", nullptr, fallback},
        {"empty", "", fallback},
        {"plain", "/home/u/appdata", "/home/u/appdata/Quillmoor/"},
        {"trailing separator not doubled", "/home/u/appdata/", "/home/u/appdata/Quillmoor/"},
        {"259 characters", at259.c_str(), at259 + "/Quillmoor/"},
        {"260 characters is unusable", at260.c_str(), fallback},
        {"non-ASCII", "/home/用户", "/home/用户/Quillmoor/"},
    };
    for (const auto& c : cases)
    {
        GEnvironmentGuard appData("APPDATA", c.appData);
        EXPECT_EQ(qm::Utf16ToUtf8(qm::storage::ComputeRootFolder()), c.expected) << c.label;
    }
}

TEST(StorageLayoutTest, LengthIsCountedInUtf16Units)
{
    GEnvironmentGuard xdg("XDG_DATA_HOME", "/xdg");
    // 130 Chinese characters are 390 UTF-8 bytes but 130 UTF-16 units: usable.
    std::string chinese;
    for (int i = 0; i < 130; ++i)
        chinese += "游";
    GEnvironmentGuard appData("APPDATA", chinese.c_str());
    EXPECT_EQ(qm::Utf16ToUtf8(qm::storage::ComputeRootFolder()), chinese + "/Quillmoor/");
}

TEST(StorageLayoutTest, LinuxFallbackUsesTheUserDataFolder)
{
    // With APPDATA unset, only the XDG and HOME fallback is in play. With XDG_DATA_HOME unset too,
    // HOME/.local/share is used, and a trailing separator on HOME is not doubled.
    GEnvironmentGuard appData("APPDATA", nullptr);
    {
        GEnvironmentGuard xdg("XDG_DATA_HOME", nullptr);
        GEnvironmentGuard home("HOME", "/home/tester");
        EXPECT_EQ(qm::Utf16ToUtf8(qm::storage::ComputeRootFolder()), "/home/tester/.local/share/Quillmoor/");
    }
    {
        // A relative XDG_DATA_HOME is invalid and ignored.
        GEnvironmentGuard xdg("XDG_DATA_HOME", "relative/data");
        GEnvironmentGuard home("HOME", "/home/tester/");
        EXPECT_EQ(qm::Utf16ToUtf8(qm::storage::ComputeRootFolder()), "/home/tester/.local/share/Quillmoor/");
    }
}

TEST(StorageLayoutTest, RootIsKeptForTheRunAndSubFoldersHangBelowIt)
{
    // Clearing the override makes RootFolder compute from the environment. That value is then
    // kept, so the later change of APPDATA has no effect.
    qm::storage::SetRootFolderForTest(std::nullopt);
    GEnvironmentGuard appData("APPDATA", "/first");
    EXPECT_EQ(qm::storage::RootFolder(), u"/first/Quillmoor/");
    {
        GEnvironmentGuard later("APPDATA", "/second");
        EXPECT_EQ(qm::storage::RootFolder(), u"/first/Quillmoor/");
    }
    EXPECT_EQ(qm::storage::ConfigFolder(), u"/first/Quillmoor/config/");
    EXPECT_EQ(qm::storage::UpdateFolder(), u"/first/Quillmoor/config/update/");
    EXPECT_EQ(qm::storage::DataFolder(), u"/first/Quillmoor/data/");
    EXPECT_EQ(qm::storage::HtmlFolder(), u"/first/Quillmoor/html/");

    // The override takes effect at once for the sub-folders. It is cleared at the end so that
    // later tests compute the root again.
    qm::storage::SetRootFolderForTest(u"/tmp/root");
    EXPECT_EQ(qm::storage::DataFolder(), u"/tmp/root/data/");
    qm::storage::SetRootFolderForTest(std::nullopt);
}

} // namespace
