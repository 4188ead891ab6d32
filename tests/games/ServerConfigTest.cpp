// The mirror-list refresh: what a downloaded "searver.js" leaves in
// "server_config", with a real download from a loopback server.

#include "games/ServerConfig.h"

#include "platform/Text.h"
#include "storage/Settings.h"
#include "storage/SettingsKeys.h"
#include "storage/StorageLayout.h"
#include "tests/support/GameDownloadTestSupport.h"
#include "tests/support/HttpTestServer.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

namespace qm
{
namespace
{

using games::GServerListRefresh;
using test::GHttpTestServer;
using test::GTestServerAddresses;
using test::TResponse;

// Each test gets its own temporary root as the storage root, plus a loopback server. m_addresses
// is built from m_server, so it must stay declared after it: members are constructed in
// declaration order.
class ServerConfigTest : public ::testing::Test
{
protected:
    // Pointing the storage root at the temporary folder makes the settings file and
    // "config/server.js" land there. TearDown clears it again so later tests see the default root.
    void SetUp() override { storage::SetRootFolderForTest(m_root.Path16()); }
    void TearDown() override { storage::SetRootFolderForTest(std::nullopt); }

    std::u16string Stored() const
    {
        return settings::ReadSetting(settings::SettingsFile(), settings::kMainSection,
                                     settings::kServerConfig, u"<none>");
    }
    // Seeds a known value, so a case can tell whether the refresh overwrote it or left it alone.
    void Store(const std::u16string& value)
    {
        settings::WriteSetting(settings::SettingsFile(), settings::kMainSection, settings::kServerConfig,
                               value);
    }

    /// Serves the list and runs one refresh to its end.
    void Refresh(TResponse response)
    {
        // Serve replaces whatever the path answered before, so each case in a loop gets its own
        // body.
        m_server.Serve(GTestServerAddresses::kServerListPath, std::move(response));
        GServerListRefresh refresh;
        // Refresh returns true once the transfer has started. Wait then blocks until it ends, so
        // the reads after Refresh see the final state.
        ASSERT_TRUE(refresh.Refresh(m_addresses.ServerListAddress()));
        refresh.Wait();
        EXPECT_FALSE(refresh.IsRunning());
    }

    test::GTempFolder m_root;
    GHttpTestServer m_server;
    GTestServerAddresses m_addresses{m_server};
};

// The stored value is the longest prefix made only of accepted characters. For example,
// "ab,cj,d|h" stops at the j and stores "ab,c", and an HTML page stores "" because '<' comes
// first. 4096 bytes is still accepted; the next test shows that 4097 is not.
TEST_F(ServerConfigTest, DownloadedListIsStoredUpToTheFirstCharacterNotAccepted)
{
    struct TCase
    {
        const char* what;
        std::string body;
        std::u16string stored;
    };
    const TCase cases[] = {
        {"line break and more", "b,a,g|h\r\nvar x = 1;", u"b,a,g|h"},
        {"plain", "x,y|z", u"x,y|z"},
        {"a j ends it", "ab,cj,d|h", u"ab,c"},
        {"a J ends it", "ab,J|h", u"ab,"},
        {"all accepted punctuation", "a.b-c_d/e\\f|g,h i", u"a.b-c_d/e\\f|g,h i"},
        {"an error page", "<html>oops</html>", u""},
        {"a zero byte", std::string("a,b|c\0d", 7), u"a,b|c"},
        {"a semicolon", "a|b;c", u"a|b"},
        {"a Chinese character",
         "a|\xC4\xE3"
         "b",
         u"a|"},
        {"exactly 4096 bytes", "q,r|s\n" + std::string(4096 - 6, 'x'), u"q,r|s"},
    };
    for (const TCase& c : cases)
    {
        // Storing "before" on every pass keeps a value left by the previous case from passing this
        // one.
        Store(u"before");
        Refresh(TResponse::Ok(c.body));
        EXPECT_EQ(Stored(), c.stored) << c.what;
    }
}

// Each case must keep the seeded "k,l|m": a 404, a body one byte past the 4096 limit, and a
// transfer cut short.
TEST_F(ServerConfigTest, FailedOrOversizedDownloadLeavesTheStoredListAlone)
{
    struct TCase
    {
        const char* what;
        TResponse response;
    };
    const TCase cases[] = {
        {"not found", TResponse::NotFound()},
        {"4097 bytes", TResponse::Ok("q,r|s\n" + std::string(4097 - 6, 'x'))},
        {"cut short", TResponse::Short(100, "a|b")},
    };
    for (const TCase& c : cases)
    {
        Store(u"k,l|m");
        Refresh(c.response);
        EXPECT_EQ(Stored(), u"k,l|m") << c.what;
    }
}

// The body is saved unchanged as "config/server.js", and the filtered list also goes into the
// setting.
TEST_F(ServerConfigTest, TheListFileLandsInTheConfigFolder)
{
    Refresh(TResponse::Ok("b,a|h"));
    EXPECT_EQ(m_root.Read("config/server.js"), "b,a|h");
    EXPECT_EQ(Stored(), u"b,a|h");
}

TEST_F(ServerConfigTest, DestroyingARefreshMidTransferStoresNothing)
{
    Store(u"k|m");
    // About 3 KB is served in slow pieces, so the transfer is still under way when the refresh is
    // destroyed 150 ms later.
    m_server.Serve(GTestServerAddresses::kServerListPath,
                   TResponse::Trickle("a|b" + std::string(3000, 'c'), 100, 50));
    {
        GServerListRefresh refresh;
        ASSERT_TRUE(refresh.Refresh(m_addresses.ServerListAddress()));
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
    }
    // Neither the setting nor the list file may change. The file reads as empty because nothing
    // was written.
    EXPECT_EQ(Stored(), u"k|m");
    EXPECT_EQ(m_root.Read("config/server.js"), "");
}

// The first TakeServerRefreshDue returns true and every later call returns false, until
// ResetServerRefreshForTest re-arms it.
TEST(ServerRefreshDueTest, OncePerRun)
{
    games::ResetServerRefreshForTest();
    EXPECT_TRUE(games::TakeServerRefreshDue());
    EXPECT_FALSE(games::TakeServerRefreshDue());
    EXPECT_FALSE(games::TakeServerRefreshDue());
    games::ResetServerRefreshForTest();
    EXPECT_TRUE(games::TakeServerRefreshDue());
}

TEST(ServerListCharactersTest, TheSeventyAcceptedCharacters)
{
    const std::u16string accepted = u"abcdefghiklmnopqrstuvwxyzABCDEFGHIKLMNOPQRSTUVWXYZ0123456789.-_/\\|, ";
    size_t count = 0;
    // The scan covers every code unit below 0x3000, so a character accepted outside the list would
    // be counted and reported by its number.
    for (char16_t c = 0; c < 0x3000; ++c)
    {
        const bool expected = accepted.find(c) != std::u16string::npos;
        EXPECT_EQ(games::IsServerListCharacter(c), expected) << static_cast<int>(c);
        count += games::IsServerListCharacter(c) ? 1 : 0;
    }
    // 25 + 25 letters (no j, J), 10 digits, 8 others: the seventy of the list
    // less the second g of each case.
    EXPECT_EQ(count, 68u);
}

} // namespace
} // namespace qm
