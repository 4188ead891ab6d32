/*
 * Tests the settings that are read from and written to INI files below a root folder made for each
 * test. It checks where SettingsFile and UpdateStateFile point, the defaults for missing keys, how
 * the values the settings page shows are clamped, the settings a navigation query stores, and
 * writes that fail. SetUp points the storage layout at the fixture's temporary folder and TearDown
 * clears it, so SettingsFile, which makes the config folder, never touches the real root.
 * ApplySettingsQuery answers with TAppliedSettings: the count of settings stored, then the count
 * that could not be stored.
 */
#include "storage/Settings.h"

#include "platform/Text.h"
#include "storage/SettingsKeys.h"
#include "storage/SettingsPage.h"
#include "storage/StorageLayout.h"
#include "tests/support/FullDisk.h"
#include "tests/support/TempFolder.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace
{

using namespace qm::settings;
using qm::test::GTempFolder;

class SettingsTest : public ::testing::Test
{
protected:
    GTempFolder m_root;
    void SetUp() override { qm::storage::SetRootFolderForTest(m_root.Path16()); }
    void TearDown() override { qm::storage::SetRootFolderForTest(std::nullopt); }

    // Each call overwrites all of config/play.ini, so a case in a loop starts from its own content
    // only.
    void StorePlayIni(const std::string& content) { m_root.Write("config/play.ini", content); }
};

TEST_F(SettingsTest, OpeningCreatesTheFolderButNotTheFile)
{
    // SettingsFile only names the file, yet it makes the config folder on the way; a missing file
    // is left to the readers, which return defaults.
    const std::u16string file = SettingsFile();
    EXPECT_EQ(file, m_root.Path16() + u"config/play.ini");
    EXPECT_TRUE(std::filesystem::is_directory(m_root.Path() + "config"));
    EXPECT_FALSE(std::filesystem::exists(m_root.Path() + "config/play.ini"));
    EXPECT_EQ(UpdateStateFile(), m_root.Path16() + u"config/config.ini");
}

TEST_F(SettingsTest, DefaultsWithoutPlayIni)
{
    const auto file = SettingsFile();
    EXPECT_EQ(ReadNumber(file, kMainSection, kServerType, kServerTypeDefault), 0);
    EXPECT_EQ(ReadNumber(file, kMainSection, kFastClose, kFastCloseDefault), 1);
    EXPECT_EQ(ReadSetting(file, kMainSection, kServerConfig, kServerConfigDefault), u"b,a,g|h");
    EXPECT_TRUE(FastCloseEnabled());
    const auto shown = ReadShownSettings(file);
    EXPECT_EQ(shown.serverType, 0);
    EXPECT_EQ(shown.fastClose, 1);
}

TEST_F(SettingsTest, StoredEmptyValueIsNotReplacedByTheDefault)
{
    // Both keys are present but empty. ReadSetting returns the empty text, not the default, and an
    // empty fast_close turns fast close off. ReadNumber on the empty server_type gives 0.
    StorePlayIni("[main]\r\nfast_close=\r\nserver_type=\r\n");
    const auto file = SettingsFile();
    EXPECT_EQ(ReadSetting(file, kMainSection, kFastClose, kFastCloseDefault), u"");
    EXPECT_FALSE(FastCloseEnabled());
    EXPECT_EQ(ReadNumber(file, kMainSection, kServerType, kServerTypeDefault), 0);
}

TEST_F(SettingsTest, ShownValuesAreClamped)
{
    struct TCase
    {
        const char* content;
        int serverType;
        int fastClose;
        bool f1Closes;
    };
    // An out-of-range value gives the default rather than the nearest bound: fast_close=5 and -3
    // show 1, and server_type=-1 and 2 show 0. fast_close=" 0x" reads as 0 rather than the
    // default, so fast close goes off.
    const TCase cases[] = {
        {"[main]\r\nserver_type=1\r\nfast_close=0\r\n", 1, 0, false},
        {"[main]\r\nfast_close=5\r\n", 0, 1, true},
        {"[main]\r\nserver_type=-1\r\n", 0, 1, true},
        {"[main]\r\nserver_type=2\r\nfast_close=-3\r\n", 0, 1, true},
        {"[main]\r\nserver_type=abc\r\nfast_close= 0x\r\n", 0, 0, false},
    };
    for (const auto& c : cases)
    {
        StorePlayIni(c.content);
        const auto shown = ReadShownSettings(SettingsFile());
        EXPECT_EQ(shown.serverType, c.serverType) << c.content;
        EXPECT_EQ(shown.fastClose, c.fastClose) << c.content;
        EXPECT_EQ(FastCloseEnabled(), c.f1Closes) << c.content;
    }
}

TEST_F(SettingsTest, NavigationQueryWritesTheTwoSettings)
{
    struct TCase
    {
        std::u16string address;
        int written;
        std::u16string serverType; // "-" when the key must stay missing
        std::u16string fastClose;
    };
    // The text after the first '?' is split on '_' into name=value items. Only serverType and
    // fastClose are stored, and written counts them. Reading with "-" as the default shows which
    // keys stayed missing.
    const TCase cases[] = {
        {u"file:///h/config.html?serverType=1_fastClose=0_x=9", 2, u"1", u"0"},
        {u"file:///h/config.html", 0, u"-", u"-"},
        {u"config.html?servertype=1_FastClose=0", 0, u"-", u"-"}, // names are case-sensitive
        {u"config.html?serverType_fastClose=7", 1, u"-", u"7"},   // an item without '=' is ignored
        {u"config.html?a=b?serverType=3=4", 0, u"-", u"-"},       // only the first '?' starts the query
        {u"x?fastClose=on_serverType=", 2, u"", u"on"},           // values are not checked
    };
    for (const auto& c : cases)
    {
        // The file is removed on each pass, so a key that a case does not write stays missing.
        std::filesystem::remove(m_root.Path() + "config/play.ini");
        const auto file = SettingsFile();
        EXPECT_EQ(ApplySettingsQuery(file, c.address), (TAppliedSettings{c.written, 0}))
            << qm::Utf16ToUtf8(c.address);
        EXPECT_EQ(ReadSetting(file, kMainSection, kServerType, u"-"), c.serverType)
            << qm::Utf16ToUtf8(c.address);
        EXPECT_EQ(ReadSetting(file, kMainSection, kFastClose, u"-"), c.fastClose)
            << qm::Utf16ToUtf8(c.address);
    }
}

TEST_F(SettingsTest, QueryValueCannotInjectLines)
{
    const auto file = SettingsFile();
    // The CR LF inside the value must not start a new line in the file, so server_config still
    // reads back as its default.
    ApplySettingsQuery(file, u"config.html?serverType=1\r\nserver_config=z|z");
    EXPECT_EQ(ReadSetting(file, kMainSection, kServerConfig, kServerConfigDefault), u"b,a,g|h");
}

TEST_F(SettingsTest, WritesAndReadsNumbers)
{
    // Numbers go to the update-state file config.ini, separate from play.ini. A key that was never
    // written reads back as the default passed in, here an empty text.
    const auto file = UpdateStateFile();
    ASSERT_TRUE(WriteNumber(file, kVersionUpdateSection, kLastLoadTime, 1765000000));
    EXPECT_EQ(ReadNumber(file, kVersionUpdateSection, kLastLoadTime, kTimeDefault), 1765000000);
    EXPECT_EQ(ReadSetting(file, kVersionUpdateSection, kSetupFullPath, kSetupFullPathDefault), u"");
}

TEST_F(SettingsTest, UnwritableConfigFolderGivesDefaultsAndFailedWrites)
{
    // A file where the config folder should be: the folder cannot be made.
    m_root.Write("config", "not a folder");
    const auto file = SettingsFile();
    // Reads fall back to the default and writes report false.
    EXPECT_EQ(ReadNumber(file, kMainSection, kFastClose, kFastCloseDefault), 1);
    EXPECT_FALSE(WriteSetting(file, kMainSection, kFastClose, u"0"));
}

} // namespace

namespace
{

// A second unnamed namespace in the same file is the same namespace, so the SettingsTest fixture
// is still in scope.
TEST_F(SettingsTest, NavigationQueryReportsSettingsThatCouldNotBeStored)
{
    // A full disk, and a config folder where no file can be made (a folder
    // of the kernel's: not even root writes there).
    StorePlayIni("[main]\r\nserver_type=0\r\nfast_close=1\r\n");
    const auto file = SettingsFile();
    {
        // While the file size limit is 0, both settings fail ({0, 2}) and x=1 counts in neither.
        // The file keeps its old text byte for byte, so a failed write leaves no partial play.ini
        // behind.
        qm::test::GFullDiskGuard full;
        EXPECT_EQ(ApplySettingsQuery(file, u"config.html?serverType=1_fastClose=0_x=1"),
                  (TAppliedSettings{0, 2}));
    }
    EXPECT_EQ(ReadSetting(file, kMainSection, kServerType, u"-"), u"0");
    EXPECT_EQ(ReadSetting(file, kMainSection, kFastClose, u"-"), u"1");
    EXPECT_EQ(m_root.Read("config/play.ini"), "[main]\r\nserver_type=0\r\nfast_close=1\r\n");
    // Once the guard is gone, writing works again.
    EXPECT_EQ(ApplySettingsQuery(file, u"config.html?serverType=1"), (TAppliedSettings{1, 0}));

    std::filesystem::remove_all(m_root.Path() + "config");
    // config becomes a link to that folder, so both settings fail and fast_close reads as its
    // default of 1.
    std::filesystem::create_directory_symlink("/proc/self/fdinfo", m_root.Path() + "config");
    EXPECT_EQ(ApplySettingsQuery(SettingsFile(), u"config.html?fastClose=0_serverType=1"),
              (TAppliedSettings{0, 2}));
    EXPECT_EQ(ReadNumber(SettingsFile(), kMainSection, kFastClose, kFastCloseDefault), 1);
}

} // namespace
