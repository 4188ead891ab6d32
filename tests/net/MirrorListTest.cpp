/*
 * Checks the mirror lists stored in settings as "list0|list1". It covers parsing that value,
 * choosing a code by server type and a random number, and loading the lists from the settings file
 * once per process. The pure functions ParseMirrorLists and ChooseMirrorCode are tested with
 * literal data. The fixture tests point storage at a temporary root and clear both the cached
 * lists and the seed around each test. A fixed seed makes PickMirrorCode repeatable: seed 1 yields
 * 41 and seed 0 yields 38.
 */
#include "net/MirrorList.h"

#include "net/Address.h"
#include "net/Endpoints.h"
#include "platform/Text.h"
#include "storage/Settings.h"
#include "storage/SettingsKeys.h"
#include "storage/StorageLayout.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>
#include <set>

namespace
{

using namespace qm::net;
using TCodes = std::vector<std::u16string>;

// Quotes every code, so empty codes stay visible in failure messages.
std::string Show(const TCodes& codes)
{
    std::string out = "[";
    for (const auto& code : codes)
        out += "'" + qm::Utf16ToUtf8(code) + "' ";
    return out + "]";
}

struct TParseCase
{
    std::u16string stored;
    TCodes list0;
    TCodes list1;
};

TEST(MirrorListTest, StoredFormGivesTwoLists)
{
    // Commas split codes and only the first bar splits the lists. Leading empty codes are kept
    // (",,a" gives "", "", "a"), but one trailing empty code is dropped ("a,b," gives a, b). An
    // empty side takes the fallback a, b, g or h, whereas the default with no settings file is b,
    // a, g.
    const TParseCase cases[] = {
        {u"b,a,g|h", {u"b", u"a", u"g"}, {u"h"}},
        {u"x,y|z", {u"x", u"y"}, {u"z"}},
        // Empty sides take the fallback lists, in their own order.
        {u"|", {u"a", u"b", u"g"}, {u"h"}},
        {u"a|", {u"a"}, {u"h"}},
        {u"|q", {u"a", u"b", u"g"}, {u"q"}},
        // Without a bar nothing is read.
        {u"abc", {}, {}},
        {u"", {}, {}},
        {u",,a|k", {u"", u"", u"a"}, {u"k"}},
        {u"a,b,|h", {u"a", u"b"}, {u"h"}},
        // Only the first bar separates the lists.
        {u"a|b|c", {u"a"}, {u"b|c"}},
        {u"a,b|c,", {u"a", u"b"}, {u"c"}},
    };
    for (const auto& c : cases)
    {
        TMirrorLists lists = ParseMirrorLists(c.stored);
        EXPECT_EQ(lists.list0, c.list0) << qm::Utf16ToUtf8(c.stored) << " list 0 " << Show(lists.list0);
        EXPECT_EQ(lists.list1, c.list1) << qm::Utf16ToUtf8(c.stored) << " list 1 " << Show(lists.list1);
    }
}

// With 101 codes the list stops splitting after 99 commas, so the 100th entry keeps the rest
// whole, "c100,c101".
TEST(MirrorListTest, AListTakesAtMostOneHundredCodes)
{
    std::u16string stored;
    for (int i = 1; i <= 101; ++i)
        stored += (i > 1 ? u"," : u"") + qm::Utf8ToUtf16("c" + std::to_string(i));
    stored += u"|h";
    TMirrorLists lists = ParseMirrorLists(stored);
    ASSERT_EQ(lists.list0.size(), 100u);
    EXPECT_EQ(lists.list0.front(), u"c1");
    EXPECT_EQ(lists.list0[98], u"c99");
    EXPECT_EQ(lists.list0.back(), u"c100,c101");
    EXPECT_EQ(lists.list1, TCodes{u"h"});
}

struct TChooseCase
{
    const char* label;
    TMirrorLists lists;
    int32_t serverType;
    int random;
    std::u16string expected;
};

TEST(MirrorListTest, DrawChoosesFromTheListOfTheServerType)
{
    const TMirrorLists standard{{u"b", u"a", u"g"}, {u"h"}};
    // Type 0 draws from list 0 and any other type from list 1, at index random mod size; a
    // negative value counts as 0. For example, 41 mod 3 = 2 gives g and 32767 mod 3 = 1 gives a.
    // An empty chosen list falls back to the other list: 4 mod 3 = 1 gives a, and 3 mod 2 = 1
    // gives k.
    const TChooseCase cases[] = {
        {"type 0, index 0", standard, 0, 0, u"b"},
        {"type 0, index 1", standard, 0, 1, u"a"},
        {"type 0, 41 mod 3", standard, 0, 41, u"g"},
        {"type 0, largest value", standard, 0, 32767, u"a"},
        {"type 1", standard, 1, 5, u"h"},
        {"any other type is type 1", standard, -1, 5, u"h"},
        {"type 7", standard, 7, 2, u"h"},
        {"negative value counts as 0", standard, 0, -3, u"b"},
        {"type 1 with an empty list 1 draws from list 0", {{u"b", u"a", u"g"}, {}}, 1, 4, u"a"},
        {"type 0 with an empty list 0 draws from list 1", {{}, {u"h", u"k"}}, 0, 3, u"k"},
        {"both empty gives the empty code", {{}, {}}, 0, 3, u""},
        {"both empty, type 1", {{}, {}}, 1, 3, u""},
        {"empty codes may be drawn", {{u"", u"", u"a"}, {u"k"}}, 0, 4, u""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ChooseMirrorCode(c.lists, c.serverType, c.random), c.expected) << c.label;
}

/// A fresh root folder with its own settings file for each test; the lists and
/// the seed are reset around it.
class MirrorListSettingsTest : public ::testing::Test
{
protected:
    // The root is set first so that settings are read from the temporary folder. The lists are
    // then reset so the next MirrorLists call reads them again, and an empty seed restores
    // tick-count seeding. TearDown undoes these steps in reverse.
    void SetUp() override
    {
        qm::storage::SetRootFolderForTest(m_root.Path16());
        ResetMirrorListsForTest();
        SetMirrorSeedForTest(std::nullopt);
    }
    void TearDown() override
    {
        ResetMirrorListsForTest();
        SetMirrorSeedForTest(std::nullopt);
        qm::storage::SetRootFolderForTest(std::nullopt);
    }

    // Writes to the main section of the settings file under the current root. A failed ASSERT here
    // ends only this helper, not the test.
    void Store(const char16_t* key, const std::u16string& value)
    {
        ASSERT_TRUE(
            qm::settings::WriteSetting(qm::settings::SettingsFile(), qm::settings::kMainSection, key, value));
    }

    qm::test::GTempFolder m_root;
};

TEST_F(MirrorListSettingsTest, NoSettingsFileGivesTheDefaultLists)
{
    TMirrorLists lists = MirrorLists();
    EXPECT_EQ(lists.list0, (TCodes{u"b", u"a", u"g"}));
    EXPECT_EQ(lists.list1, TCodes{u"h"});
    // Server type 0 by default: seed 1 draws 41, index 41 mod 3 = 2.
    SetMirrorSeedForTest(1);
    EXPECT_EQ(PickMirrorCode(), u"g");
    SetMirrorSeedForTest(0); // draws 38: index 2
    EXPECT_EQ(PickMirrorCode(), u"g");
}

TEST_F(MirrorListSettingsTest, ListsAreLoadedOncePerProcess)
{
    // The first MirrorLists call caches "x,y|z". The later "q|r" is seen only after the reset.
    Store(qm::settings::kServerConfig, u"x,y|z");
    EXPECT_EQ(MirrorLists().list0, (TCodes{u"x", u"y"}));
    Store(qm::settings::kServerConfig, u"q|r");
    EXPECT_EQ(MirrorLists().list0, (TCodes{u"x", u"y"}));
    EXPECT_EQ(MirrorLists().list1, TCodes{u"z"});
    ResetMirrorListsForTest();
    EXPECT_EQ(MirrorLists().list0, TCodes{u"q"});
}

TEST_F(MirrorListSettingsTest, AValueWithoutBarIsNotReadAgain)
{
    // With no bar both lists come out empty and are cached that way, so the later "b|h" is ignored
    // and every pick gives the empty code.
    Store(qm::settings::kServerConfig, u"abc");
    SetMirrorSeedForTest(1);
    EXPECT_EQ(PickMirrorCode(), u"");
    Store(qm::settings::kServerConfig, u"b|h");
    EXPECT_EQ(PickMirrorCode(), u"");
    // Every movie address then carries the empty code.
    EXPECT_EQ(MovieAddress(5), u"http://" + MirrorHost(u"") + u"/game/5.swf");
}

TEST_F(MirrorListSettingsTest, ServerTypeIsReadAtEveryPick)
{
    Store(qm::settings::kServerConfig, u"b,a,g|h,k");
    SetMirrorSeedForTest(1); // 41: list 0 index 2, list 1 index 1
    // Seed 1 yields 41, so list 0 gives index 2 (g) and list 1 gives index 1 (k). Judging by these
    // cases, "1", "-1", "5" and " 1" select list 1, while "0", "" and "abc" select list 0.
    const std::pair<std::u16string, std::u16string> cases[] = {
        {u"0", u"g"}, {u"1", u"k"}, {u"-1", u"k"}, {u"5", u"k"}, {u"", u"g"}, {u"abc", u"g"}, {u" 1", u"k"},
    };
    for (const auto& [type, expected] : cases)
    {
        Store(qm::settings::kServerType, type);
        EXPECT_EQ(PickMirrorCode(), expected) << "server_type '" << qm::Utf16ToUtf8(type) << "'";
    }
}

TEST_F(MirrorListSettingsTest, EveryCodeOfTheListCanBeDrawn)
{
    Store(qm::settings::kServerConfig, u",,a|k");
    std::set<std::u16string> seen;
    // Only list 0 is drawn, because the server type is unset. Across 2000 seeds both "" and "a"
    // must appear and nothing else.
    for (uint32_t seed = 0; seed < 2000; ++seed)
    {
        SetMirrorSeedForTest(seed);
        std::u16string code = PickMirrorCode();
        ASSERT_TRUE(code == u"" || code == u"a") << qm::Utf16ToUtf8(code);
        seen.insert(code);
    }
    EXPECT_EQ(seen.size(), 2u);
}

TEST_F(MirrorListSettingsTest, TheTickCountSeedsTheDrawByDefault)
{
    // Without a fixed seed the draw cannot be predicted, so only membership in the default list 0
    // is checked.
    std::set<std::u16string> allowed{u"b", u"a", u"g"};
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(allowed.count(PickMirrorCode()), 1u);
}

TEST_F(MirrorListSettingsTest, MovieAddressUsesTheDrawnMirror)
{
    // Seed 1 yields 41, and 41 mod 2 = 1 gives y. Each MovieAddress call draws again and rereads
    // the server type, so type 1 then gives z.
    Store(qm::settings::kServerConfig, u"x,y|z");
    SetMirrorSeedForTest(1); // 41 mod 2 = 1
    EXPECT_EQ(MovieAddress(1234), u"http://" + MirrorHost(u"y") + u"/game/1234.swf");
    Store(qm::settings::kServerType, u"1");
    EXPECT_EQ(MovieAddress(1234), u"http://" + MirrorHost(u"z") + u"/game/1234.swf");
}

} // namespace
