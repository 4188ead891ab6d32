/*
 * Tests the rule that decides whether showing a view loads its content, and the table of which
 * view each pane holds. DecideShow takes a TViewState, whether the view always reloads, and the
 * requested arguments and number, and returns whether this is the first show and whether to load.
 * It keeps the last changed request in the state, and the tests read that back. GPaneSlots::Take
 * records the view now in a pane and returns the earlier one for the caller to hide, or 0 when
 * there is none to hide.
 */
#include "ui/views/ViewState.h"

#include <gtest/gtest.h>

namespace
{

using qm::DecideShow;
using qm::GPaneSlots;
using qm::TShowDecision;
using qm::TViewState;
using Args = std::vector<std::u16string>;

// One call to DecideShow: the request passed in and the two flags it must return.
struct TShow
{
    Args arguments;
    int32_t number;
    bool expectFirst;
    bool expectLoad;
};

// A named sequence of shows; alwaysReload is passed to every call of the sequence.
struct TShowCase
{
    const char* name;
    bool alwaysReload;
    std::vector<TShow> shows;
};

// Each case is a sequence of shows of one view, from its creation.
const TShowCase kShowCases[] = {
    {"first show loads even without input", false, {{{}, 0, true, true}, {{}, 0, false, false}}},
    {"empty request keeps the content",
     false,
     {{{u"3"}, 0, true, true}, {{}, 0, false, false}, {{}, 0, false, false}}},
    {"first show does not remember: second same request reloads once",
     false,
     {{{u"3"}, 0, true, true},
      {{u"3"}, 0, false, true},
      {{u"3"}, 0, false, false},
      {{u"3"}, 0, false, false}}},
    {"changed argument reloads",
     false,
     {{{}, 0, true, true}, {{u"3"}, 0, false, true}, {{u"4"}, 0, false, true}}},
    {"changed number alone reloads",
     false,
     {{{}, 0, true, true}, {{u"g"}, 1, false, true}, {{u"g"}, 2, false, true}, {{u"g"}, 2, false, false}}},
    {"number without arguments counts as a request",
     false,
     {{{}, 0, true, true}, {{}, 5, false, true}, {{}, 5, false, false}}},
    {"longer list differs",
     false,
     {{{}, 0, true, true}, {{u"a"}, 0, false, true}, {{u"a", u"b"}, 0, false, true}}},
    {"empty request does not forget the remembered one",
     false,
     {{{}, 0, true, true}, {{u"a"}, 0, false, true}, {{}, 0, false, false}, {{u"a"}, 0, false, false}}},
    {"always reloading view reloads every time",
     true,
     {{{u"k"}, 2, true, true}, {{u"k"}, 2, false, true}, {{}, 0, false, true}, {{u"k"}, 2, false, true}}},
};

// Every case starts from a fresh state, so step 0 is the first show. Trace of "first show does not
// remember": step 0 with {"3"} loads but stores nothing, step 1 with {"3"} differs from the empty
// stored request and loads, step 2 matches the stored {"3"} and does not.
TEST(ViewStateTest, ReloadRuleOverSequencesOfShows)
{
    for (const TShowCase& c : kShowCases)
    {
        TViewState state;
        // Counts the shows of one case so a failure names its step.
        int step = 0;
        for (const TShow& show : c.shows)
        {
            TShowDecision d = DecideShow(state, c.alwaysReload, show.arguments, show.number);
            EXPECT_EQ(d.firstShow, show.expectFirst) << c.name << " step " << step;
            EXPECT_EQ(d.load, show.expectLoad) << c.name << " step " << step;
            // The state's own first-show flag is cleared by the first call and stays cleared.
            EXPECT_FALSE(state.firstShow) << c.name << " step " << step;
            ++step;
        }
    }
}

TEST(ViewStateTest, RemembersOnlyChangedRequestsOfViewsThatDoNotAlwaysReload)
{
    TViewState state;
    // The first show loads, but it leaves lastArguments empty and lastNumber at 0.
    DecideShow(state, false, {u"a"}, 1); // first show: not remembered
    EXPECT_TRUE(state.lastArguments.empty());
    EXPECT_EQ(state.lastNumber, 0);
    // {"b"}, 2 differs from the empty stored request, so it is stored.
    DecideShow(state, false, {u"b"}, 2);
    EXPECT_EQ(state.lastArguments, Args{u"b"});
    EXPECT_EQ(state.lastNumber, 2);

    // A view that always reloads stores no request, whatever it is shown with.
    TViewState always;
    DecideShow(always, true, {u"a"}, 1);
    DecideShow(always, true, {u"b"}, 2);
    EXPECT_TRUE(always.lastArguments.empty());
    EXPECT_EQ(always.lastNumber, 0);
}

TEST(ViewStateTest, PaneSlotsNameTheViewToHide)
{
    // Take(pane, view, tableSize) returns the view that held the pane before; At reads a pane
    // without changing it.
    GPaneSlots slots;
    const int tableSize = 12;
    // Nothing was in pane 2, so nothing is returned.
    EXPECT_EQ(slots.Take(2, 5, tableSize), 0); // nothing shown yet
    EXPECT_EQ(slots.At(2), 5);
    EXPECT_EQ(slots.Take(2, 5, tableSize), 0); // same view: nothing to hide
    // 8 replaces 5, so 5 is named for hiding.
    EXPECT_EQ(slots.Take(2, 8, tableSize), 5);
    EXPECT_EQ(slots.At(2), 8);
    EXPECT_EQ(slots.Take(3, 7, tableSize), 0); // panes are independent
    EXPECT_EQ(slots.Take(3, 6, tableSize), 7);
    // Pane 1 has not been touched, so it still reads 0.
    EXPECT_EQ(slots.At(1), 0);
    EXPECT_EQ(slots.Take(1, 2, tableSize), 0);

    // Pane numbers outside 1..3 have no slot.
    EXPECT_EQ(slots.Take(0, 3, tableSize), 0);
    // An out-of-range pane stores nothing either: At(4) still reads 0.
    EXPECT_EQ(slots.Take(4, 3, tableSize), 0);
    EXPECT_EQ(slots.At(4), 0);
    EXPECT_EQ(slots.At(0), 0);

    // An old value beyond the table is not hidden.
    GPaneSlots small;
    // With a table of 12, view 9 is stored in pane 2.
    small.Take(2, 9, tableSize);
    // With a table of size 4, the stored 9 lies beyond it, so 0 is returned instead of 9.
    EXPECT_EQ(small.Take(2, 1, 4), 0);
}

} // namespace
