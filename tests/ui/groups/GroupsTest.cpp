/*
 * Checks the groups returned by MakeStandardGroups against a fixed table. For each group it
 * compares the id, the three view ids, and how DistributeArguments splits one set of arguments and
 * a number into left, main and side inputs. A second test ties each position in the vector to its
 * concrete group class and command id. Both tests index by position, so the table's row order must
 * match the vector's order.
 */
#include "ui/groups/Groups.h"

#include "ui/views/ViewBase.h"

#include <gtest/gtest.h>

namespace
{

using namespace qm;
using Args = std::vector<std::u16string>;

// One expected row: the group id, its left, main and side view ids, and the inputs
// DistributeArguments must produce for each of the two calls the test makes.
struct TGroupCase
{
    int id;
    int left;
    int main;
    int side;
    TViewInputs withGame;  ///< for arguments ["name", "extra"] and number 42
    TViewInputs withEmpty; ///< for no arguments and number 42
};

// A value-initialized input, used where a pane gets nothing. An empty {} for withGame or withEmpty
// means all three panes get nothing.
const TViewInput kNone{};

// Row 4 puts {"0_0_most_1"} with number 0 in the side pane, with or without arguments, so it
// ignores the caller's arguments and number. Row 3 passes only "name" and 42 to main and side, and
// drops "extra".
const TGroupCase kGroups[] = {
    {1, view::kCatalog, view::kAbout, view::kHotest, {}, {}},
    {2, view::kCatalog, view::kConfig, view::kHotest, {}, {}},
    {3, view::kCatalog, view::kDownload, view::kExplain, {kNone, {{u"name"}, 42}, {{u"name"}, 42}}, {}},
    {4,
     view::kCatalog,
     view::kEveryday,
     view::kHotest,
     {kNone, kNone, {{u"0_0_most_1"}, 0}},
     {kNone, kNone, {{u"0_0_most_1"}, 0}}},
    {5, view::kCatalog, view::kList, view::kHotest, {kNone, {{u"name"}, 0}, {{u"name"}, 0}}, {}},
    {6, view::kCatalog, view::kLocal, view::kHotest, {kNone, {{u"name"}, 0}, kNone}, {}},
    {7, view::kCatalog, view::kNewest, view::kHotest, {}, {}},
    {8, view::kCatalog, view::kPlay, view::kExplain, {kNone, {{u"name"}, 42}, {{u"name"}, 42}}, {}},
    {9, view::kCatalog, view::kSearch, view::kHotest, {kNone, {{u"name"}, 42}, kNone}, {}},
};

// Each pane is compared on its own, so a failure names the group, the argument set and the pane.
void ExpectInputs(const TViewInputs& got, const TViewInputs& want, int id, const char* what)
{
    EXPECT_EQ(got.left, want.left) << "group " << id << " " << what << " left";
    EXPECT_EQ(got.main, want.main) << "group " << id << " " << what << " main";
    EXPECT_EQ(got.side, want.side) << "group " << id << " " << what << " side";
}

TEST(GroupsTest, NineGroupsInTableOrderWithTheirViewsAndArguments)
{
    std::vector<std::unique_ptr<GGroupBase>> groups = MakeStandardGroups();
    // Stops at once if the counts differ, since the loop reads kGroups at the vector's positions.
    ASSERT_EQ(groups.size(), std::size(kGroups));
    for (size_t i = 0; i < groups.size(); ++i)
    {
        const GGroupBase& g = *groups[i];
        const TGroupCase& c = kGroups[i];
        EXPECT_EQ(g.GetId(), c.id);
        EXPECT_EQ(g.GetLeftView(), c.left) << c.id;
        EXPECT_EQ(g.GetMainView(), c.main) << c.id;
        EXPECT_EQ(g.GetSideView(), c.side) << c.id;

        // Each call gets a fresh TViewInputs, so the empty-argument check cannot see values left
        // by the first call.
        TViewInputs withGame;
        g.DistributeArguments({u"name", u"extra"}, 42, withGame);
        ExpectInputs(withGame, c.withGame, c.id, "with arguments");

        TViewInputs withEmpty;
        g.DistributeArguments({}, 42, withEmpty);
        ExpectInputs(withEmpty, c.withEmpty, c.id, "without arguments");
    }
}

template <class TGroup>
void ExpectGroupAt(const std::vector<std::unique_ptr<GGroupBase>>& groups, size_t index, int command)
{
    ASSERT_LT(index, groups.size());
    // A null result from dynamic_cast means a different group class stands at this place.
    EXPECT_NE(dynamic_cast<const TGroup*>(groups[index].get()), nullptr) << "place " << index;
    // The id is read from a default-constructed TGroup, so each group class must be
    // default-constructible.
    EXPECT_EQ(TGroup().GetId(), command);
}

TEST(GroupsTest, TheNamedGroupsAreTheTablesRowsInOrder)
{
    const std::vector<std::unique_ptr<GGroupBase>> groups = MakeStandardGroups();
    ExpectGroupAt<GAboutGroup>(groups, 0, command::kAbout);
    ExpectGroupAt<GConfigGroup>(groups, 1, command::kConfig);
    ExpectGroupAt<GDownloadGroup>(groups, 2, command::kDownload);
    ExpectGroupAt<GEverydayGroup>(groups, 3, command::kEveryday);
    ExpectGroupAt<GListGroup>(groups, 4, command::kList);
    ExpectGroupAt<GLocalGroup>(groups, 5, command::kLocal);
    ExpectGroupAt<GNewestGroup>(groups, 6, command::kNewest);
    ExpectGroupAt<GPlayGroup>(groups, 7, command::kPlay);
    ExpectGroupAt<GSearchGroup>(groups, 8, command::kSearch);
}

} // namespace
