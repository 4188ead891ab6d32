/*
 * Checks ComputeLayout, which places the main bar's tab buttons from the left edge and the keyword
 * box, type list and submit button against the right edge of a client rectangle. Each test passes
 * the entries' widths and heights and reads back one TPlacement per entry, holding its rect and
 * its visible and skipped flags. The width tables trace the order in which room is given up. First
 * the keyword box shrinks from 120 to 60. Then the rightmost tabs go one by one. Below three tabs
 * and a 60-pixel box the search area vanishes and tabs come back.
 */
#include "ui/bars/MainBarLayout.h"

#include <gtest/gtest.h>

namespace
{

using namespace qm::mainbar;

// Tab entries as width and height; laid side by side they end at 64*4+65 = 321 pixels.
const std::vector<TEntry> kTabs = {{64, 27}, {64, 27}, {64, 27}, {64, 27}, {65, 27}};
// Keyword box, type list and submit button. With the three 5-pixel gaps the search area needs
// 5+60+5+80+5+43 = 198 pixels at the keyword box's minimum of 60, and 258 at its full 120.
const std::vector<TEntry> kSearch = {{120, 20}, {80, 20}, {43, 20}};

// Counts tabs marked visible; hidden or skipped tabs add nothing.
int VisibleTabs(const TLayout& layout)
{
    int count = 0;
    for (const TPlacement& tab : layout.tabs)
    {
        count += tab.visible ? 1 : 0;
    }
    return count;
}

// True only when all three search controls were placed and shown, so an empty layout counts as not
// shown.
bool SearchShown(const TLayout& layout)
{
    return layout.search.size() == 3 && layout.search[0].visible && layout.search[1].visible &&
           layout.search[2].visible;
}

TEST(MainBarLayoutTest, WidthDecidesTabsAndKeywordBox)
{
    struct TCase
    {
        int width;
        int tabs;
        bool search;
        int keyword; // width of the keyword box when the search area shows
    };
    // Five tabs end at 321, so 321+258 = 579 is the last width with a full 120 box and 321+198 =
    // 519 the last with 60. At 518 the fifth tab goes and four tabs end at 256, leaving
    // 518-256-138 = 124, capped at 120. Three tabs end at 192, so 192+198 = 390 is the narrowest
    // width with the search area.
    const TCase cases[] = {
        {900, 5, true, 120},
        {590, 5, true, 120},
        {579, 5, true, 120},
        {578, 5, true, 119},
        {520, 5, true, 61},
        {519, 5, true, 60},
        {518, 4, true, 120},
        {455, 4, true, 61},
        {454, 4, true, 60},
        {453, 3, true, 120},
        {391, 3, true, 61},
        {390, 3, true, 60},
        // The search area goes; tabs 4 and 5 come back as far as they fit.
        {389, 5, false, 0},
        {321, 5, false, 0},
        {320, 4, false, 0},
        {256, 4, false, 0},
        {255, 3, false, 0},
        {192, 3, false, 0},
        {191, 2, false, 0},
        {100, 1, false, 0},
        {64, 1, false, 0},
        {63, 0, false, 0},
    };
    for (const TCase& c : cases)
    {
        SCOPED_TRACE(c.width);
        const TLayout layout = ComputeLayout(QRect(0, 0, c.width, 27), kTabs, kSearch);
        ASSERT_EQ(layout.tabs.size(), 5u);
        EXPECT_EQ(VisibleTabs(layout), c.tabs);
        EXPECT_EQ(SearchShown(layout), c.search);
        if (c.search)
        {
            EXPECT_EQ(layout.search[0].rect.width(), c.keyword);
        }
        else
        {
            // Controls dropped for lack of room are neither visible nor skipped; skipped is the
            // flag the last test uses for missing windows.
            for (const TPlacement& control : layout.search)
            {
                EXPECT_FALSE(control.visible);
                EXPECT_FALSE(control.skipped);
            }
        }
    }
}

TEST(MainBarLayoutTest, PlacementInAMainColumnOf590)
{
    // At 590 all five tabs fit, and 590-321 = 269 leaves 11 pixels beyond the 258 the full-size
    // search area needs.
    const TLayout layout = ComputeLayout(QRect(0, 0, 590, 27), kTabs, kSearch);
    const QRect tabs[] = {
        {0, 0, 64, 27}, {64, 0, 64, 27}, {128, 0, 64, 27}, {192, 0, 64, 27}, {256, 0, 65, 27}};
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ(layout.tabs[i].rect, tabs[i]) << i;
    }
    // The room above 120 pixels goes before the keyword box.
    EXPECT_EQ(layout.search[0].rect, QRect(337, 3, 120, 20));
    // Each control starts 5 pixels after the previous one: 337+120+5 = 462 and 462+80+5 = 547, and
    // 547+43 = 590 reaches the edge.
    EXPECT_EQ(layout.search[1].rect, QRect(462, 3, 80, 20));
    EXPECT_EQ(layout.search[2].rect, QRect(547, 3, 43, 20));
}

TEST(MainBarLayoutTest, SubmitButtonAlwaysEndsAtTheRightEdge)
{
    // The second rectangle starts at x 10 and y 2, so the right-edge check must add that offset
    // rather than assume x 0. The zero width is replaced by each width tried.
    for (const QRect client : {QRect(0, 0, 0, 27), QRect(10, 2, 0, 27)})
    {
        for (int width = 300; width <= 1200; ++width)
        {
            const QRect area(client.x(), client.y(), width, 27);
            const TLayout layout = ComputeLayout(area, kTabs, kSearch);
            // Widths at which the search area is hidden have nothing to check.
            if (!SearchShown(layout))
            {
                continue;
            }
            SCOPED_TRACE(width);
            EXPECT_EQ(layout.search[2].rect.x() + layout.search[2].rect.width(), area.x() + width);
            const int keyword = layout.search[0].rect.width();
            EXPECT_GE(keyword, 60);
            EXPECT_LE(keyword, 120);
            // Gaps of 5 between the controls and before the search area.
            EXPECT_EQ(layout.search[1].rect.x(), layout.search[0].rect.x() + keyword + 5);
            EXPECT_EQ(layout.search[2].rect.x(), layout.search[1].rect.x() + 80 + 5);
            // Stays at the client's left edge when no tab is visible; otherwise it ends up at the
            // right side of the last visible tab.
            int tabsEnd = area.x();
            for (const TPlacement& tab : layout.tabs)
            {
                if (tab.visible)
                {
                    tabsEnd = tab.rect.x() + tab.rect.width();
                }
            }
            // The 5-pixel gap before the search area must hold against the last visible tab at
            // every width.
            EXPECT_GE(layout.search[0].rect.x(), tabsEnd + 5);
        }
    }
}

TEST(MainBarLayoutTest, SearchRowIsCentredWhenTheBarIsHigherThanTwenty)
{
    struct TCase
    {
        int top;
        int height;
        int y;
    };
    // The 20-pixel search row is centred by integer halving: (27-20)/2 = 3, (28-20)/2 = 4 and
    // (21-20)/2 = 0. Bars of 20 pixels or less put the row at their top, and a bar at y 7 with
    // height 40 gives 7+10 = 17. Tabs start at the bar's top in every case.
    const TCase cases[] = {{0, 27, 3}, {0, 28, 4}, {0, 21, 0}, {0, 20, 0}, {0, 12, 0}, {7, 40, 17}};
    for (const TCase& c : cases)
    {
        SCOPED_TRACE(c.height);
        const TLayout layout = ComputeLayout(QRect(0, c.top, 700, c.height), kTabs, kSearch);
        for (const TPlacement& control : layout.search)
        {
            EXPECT_EQ(control.rect.y(), c.y);
        }
        for (const TPlacement& tab : layout.tabs)
        {
            EXPECT_EQ(tab.rect.y(), c.top);
        }
    }
}

TEST(MainBarLayoutTest, EmptyClientAreaChangesNothing)
{
    // Zero width, zero height and negative width all count as empty and yield no placements at
    // all, rather than hidden ones.
    for (const QRect client : {QRect(0, 0, 0, 27), QRect(0, 0, 590, 0), QRect(0, 0, -5, 27)})
    {
        const TLayout layout = ComputeLayout(client, kTabs, kSearch);
        EXPECT_TRUE(layout.tabs.empty());
        EXPECT_TRUE(layout.search.empty());
    }
}

TEST(MainBarLayoutTest, OnceATabIsHiddenEveryTabToItsRightIsHidden)
{
    // At width 200 the 300-wide second tab cannot fit after 64. The next 64-wide tab would fit in
    // the 136 pixels left, but it stays hidden. The search area, which needs 64+198 = 262, is gone
    // as well.
    const std::vector<TEntry> tabs = {{64, 27}, {300, 27}, {64, 27}, {64, 27}, {65, 27}};
    const TLayout layout = ComputeLayout(QRect(0, 0, 200, 27), tabs, kSearch);
    EXPECT_TRUE(layout.tabs[0].visible);
    for (int i = 1; i < 5; ++i)
    {
        EXPECT_FALSE(layout.tabs[i].visible) << i;
    }
}

TEST(MainBarLayoutTest, MissingWindowsAreSkipped)
{
    // An entry whose exists flag is false stands for a control without a window.
    std::vector<TEntry> tabs = kTabs;
    tabs[1].exists = false;
    std::vector<TEntry> search = kSearch;
    search[0].exists = false;
    const TLayout layout = ComputeLayout(QRect(0, 0, 590, 27), tabs, search);
    EXPECT_TRUE(layout.tabs[1].skipped);
    EXPECT_EQ(layout.tabs[2].rect.x(), 64); // the missing tab takes no room
    EXPECT_TRUE(layout.search[0].skipped);
    // The keyword box keeps its room: the submit button still ends at the edge.
    EXPECT_EQ(layout.search[2].rect.x() + layout.search[2].rect.width(), 590);

    // A missing type list is skipped as well, and the submit button still ends at 590, the same as
    // with a missing keyword box.
    std::vector<TEntry> noList = kSearch;
    noList[1].exists = false;
    const TLayout withoutList = ComputeLayout(QRect(0, 0, 590, 27), kTabs, noList);
    EXPECT_TRUE(withoutList.search[1].skipped);
    EXPECT_EQ(withoutList.search[2].rect.x() + withoutList.search[2].rect.width(), 590);
}

} // namespace
