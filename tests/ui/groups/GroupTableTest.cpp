/*
 * Tests GGroupTable, which takes a command number and shows that command's group of views from
 * MakeStandardGroups, one view per pane. The fixture builds twelve recording views, each with its
 * pane and reload flag from kShapes. All of them append "first" and "load" events to one shared
 * log. The GGroupTable owns the views, and the fixture keeps raw pointers to them. CreateViews
 * must run before ShowGroup. Take empties the log, so each check sees exactly the calls made by
 * one ShowGroup. The command callback records each window handed to a pane, in order, as
 * PaneWindows.
 */
#include "ui/groups/GroupTable.h"

#include "tests/support/ViewTestSupport.h"
#include "tests/support/WidgetTestSupport.h"
#include "ui/groups/Groups.h"
#include "ui/views/ViewBase.h"
#include "ui/views/ViewTable.h"

#include <QWidget>
#include <gtest/gtest.h>

namespace
{

using namespace qm;
using qm::test::GRecordingCommandCallback;
using Args = std::vector<std::u16string>;

/// What a recording view was asked to do.
struct TEvent
{
    // view is the view's id; arguments and number are what Load received, and "first" events carry
    // none.
    int view = 0;
    std::string what; ///< "first" or "load"
    Args arguments;
    int32_t number = 0;

    // The defaulted comparison lets EXPECT_EQ compare whole logs; the operator<< below prints them
    // on a mismatch.
    bool operator==(const TEvent&) const = default;
};

std::ostream& operator<<(std::ostream& out, const TEvent& e)
{
    out << e.view << ":" << e.what << "[";
    for (const std::u16string& a : e.arguments)
        out << std::string(a.begin(), a.end()) << ",";
    return out << "]" << e.number;
}

/// A view with the number, pane and reload flag of a real one, recording its
/// first-show layouts and loads.
class GRecordingView : public GViewBase
{
public:
    GRecordingView(GCommandCallback* commands, std::vector<TEvent>& log, int id, int pane, bool always)
        : GViewBase(commands), m_log(log), m_id(id), m_pane(pane), m_always(always)
    {
    }
    int GetId() const override { return m_id; }
    int GetPane() const override { return m_pane; }
    bool AlwaysReload() const override { return m_always; }
    void OnFirstShow() override { m_log.push_back({m_id, "first", {}, 0}); }
    QWidget* Create(QWidget* parent) override
    {
        // With failCreate set, Create returns null and the view has no window.
        if (failCreate)
            return nullptr;
        auto* window = new QWidget(parent);
        // Windows start hidden, so creating views makes none visible.
        window->hide();
        return window;
    }
    void Load(const Args& arguments, int32_t number) override
    {
        m_log.push_back({m_id, "load", arguments, number});
    }

    bool failCreate = false;

private:
    std::vector<TEvent>& m_log;
    int m_id;
    int m_pane;
    bool m_always;
};

/// Panes of the twelve views; the settings, local games and search views
/// always reload.
struct TViewShape
{
    int pane;
    bool always;
};
// Entry id - 1 describes view id: pane 1 is left, 2 main, 3 side. Views 3, 9 and 12 always reload.
const TViewShape kShapes[view::kCount] = {{2, false}, {1, false}, {2, true},  {2, false},
                                          {2, false}, {3, false}, {3, false}, {2, false},
                                          {2, true},  {2, false}, {2, false}, {2, true}};

class GroupTableTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::vector<std::unique_ptr<GViewBase>> views;
        // Ownership passes to GViewTable through views, while m_views keeps raw pointers that stay
        // valid as long as m_table lives.
        for (int id = 1; id <= view::kCount; ++id)
        {
            auto v = std::make_unique<GRecordingView>(&m_commands, m_log, id, kShapes[id - 1].pane,
                                                      kShapes[id - 1].always);
            m_views.push_back(v.get());
            views.push_back(std::move(v));
        }
        m_table = std::make_unique<GGroupTable>(MakeStandardGroups(),
                                                std::make_unique<GViewTable>(std::move(views)));
    }

    // The containers are passed as left, main, side, matching pane numbers 1 to 3.
    bool Create() { return m_table->CreateViews(&m_left, &m_main, &m_side); }

    /// The events since the last call.
    std::vector<TEvent> Take()
    {
        std::vector<TEvent> events = std::move(m_log);
        // A moved-from vector is valid but unspecified, so clear makes the next Take see only new
        // events.
        m_log.clear();
        return events;
    }

    // isHidden is used rather than isVisible because the containers are never shown, so no view
    // would count as visible.
    bool Shown(int id) const { return !m_views[static_cast<size_t>(id - 1)]->Window()->isHidden(); }

    // Members are initialized in declaration order, so this comma expression runs
    // EnsureApplication before m_left, m_main and m_side are built.
    const bool m_app = (qm::test::EnsureApplication(), true); // before any widget
    GRecordingCommandCallback m_commands;
    std::vector<TEvent> m_log;
    std::vector<GRecordingView*> m_views;
    QWidget m_left;
    QWidget m_main;
    QWidget m_side;
    std::unique_ptr<GGroupTable> m_table;
};

TEST_F(GroupTableTest, CreatesEveryViewHiddenInItsPane)
{
    ASSERT_TRUE(Create());
    QWidget* containers[] = {&m_left, &m_main, &m_side};
    for (GRecordingView* v : m_views)
    {
        ASSERT_NE(v->Window(), nullptr) << v->GetId();
        EXPECT_EQ(v->Window()->parentWidget(), containers[v->GetPane() - 1]) << v->GetId();
        EXPECT_TRUE(v->Window()->isHidden()) << v->GetId();
    }
    // Creating the views sends neither first show nor load.
    EXPECT_TRUE(Take().empty());
}

TEST_F(GroupTableTest, FailedCreateIsReportedAfterEveryViewWasTried)
{
    // Index 2 is view 3.
    m_views[2]->failCreate = true;
    EXPECT_FALSE(Create());
    for (GRecordingView* v : m_views)
    {
        if (v->GetId() == 3)
            EXPECT_EQ(v->Window(), nullptr);
        else
            EXPECT_NE(v->Window(), nullptr) << v->GetId();
    }
    // A view without a window still loads when its group is shown.
    m_table->ShowGroup(2, {}, 0);
    // Group 2 shows views 2, 3 and 7 in left, main, side order, each with first then load; view 3
    // is logged though it has no window.
    EXPECT_EQ(Take(), (std::vector<TEvent>{{2, "first", {}, 0},
                                           {2, "load", {}, 0},
                                           {3, "first", {}, 0},
                                           {3, "load", {}, 0},
                                           {7, "first", {}, 0},
                                           {7, "load", {}, 0}}));
}

TEST_F(GroupTableTest, FirstCommandShowsTheCatalogueWhichLoadsOnce)
{
    ASSERT_TRUE(Create());
    m_table->ShowGroup(7, {}, 0);
    // Group 7 shows view 2 left, view 10 main and view 7 side.
    EXPECT_EQ(Take(), (std::vector<TEvent>{{2, "first", {}, 0},
                                           {2, "load", {}, 0},
                                           {10, "first", {}, 0},
                                           {10, "load", {}, 0},
                                           {7, "first", {}, 0},
                                           {7, "load", {}, 0}}));
    EXPECT_TRUE(Shown(2));
    EXPECT_TRUE(Shown(10));
    EXPECT_TRUE(Shown(7));
    // The panes adopt each view as it becomes visible: left, main, side.
    ASSERT_EQ(m_commands.PaneWindows().size(), 3u);
    EXPECT_EQ(m_commands.PaneWindows()[0], std::make_pair(1, m_views[1]->Window()));
    EXPECT_EQ(m_commands.PaneWindows()[1], std::make_pair(2, m_views[9]->Window()));
    EXPECT_EQ(m_commands.PaneWindows()[2], std::make_pair(3, m_views[6]->Window()));

    // View 2 does not always reload, and none of groups 1 to 9 sends it another event, even with
    // new arguments.
    for (int command = 1; command <= 9; ++command)
        m_table->ShowGroup(command, {u"x"}, 1);
    for (const TEvent& e : Take())
        EXPECT_NE(e.view, 2) << e;
}

TEST_F(GroupTableTest, EverydayGivesTheChartsViewItsArgumentAndReloadsIt)
{
    ASSERT_TRUE(Create());
    m_table->ShowGroup(7, {}, 0);
    Take();
    m_table->ShowGroup(4, {}, 0);
    // Group 4 puts view 5 in the main pane in place of 10. View 7 reloads with the argument the
    // group supplies, not with the empty list given to ShowGroup.
    EXPECT_EQ(Take(), (std::vector<TEvent>{
                          {5, "first", {}, 0}, {5, "load", {}, 0}, {7, "load", {u"0_0_most_1"}, 0}}));
    EXPECT_FALSE(Shown(10));
    EXPECT_TRUE(Shown(5));
    // Back to the newest group: the charts view keeps its content.
    m_table->ShowGroup(7, {}, 0);
    EXPECT_TRUE(Take().empty());
    m_table->ShowGroup(4, {}, 0);
    EXPECT_TRUE(Take().empty());
}

TEST_F(GroupTableTest, RepeatedListCommandReloadsOnlyWhatItMust)
{
    ASSERT_TRUE(Create());
    m_table->ShowGroup(7, {}, 0);
    Take();
    m_table->ShowGroup(5, {u"3"}, 0);
    // The list view 8 opens with [3], and the charts view 7 reloads with the same arguments.
    EXPECT_EQ(Take(),
              (std::vector<TEvent>{{8, "first", {}, 0}, {8, "load", {u"3"}, 0}, {7, "load", {u"3"}, 0}}));
    // The list view's first show did not remember [3]: one more reload.
    m_table->ShowGroup(5, {u"3"}, 0);
    EXPECT_EQ(Take(), (std::vector<TEvent>{{8, "load", {u"3"}, 0}}));
    // Both have been shown with [3] now: nothing reloads.
    m_table->ShowGroup(5, {u"3"}, 0);
    EXPECT_TRUE(Take().empty());
    // An empty list shows the list view's earlier page unchanged.
    m_table->ShowGroup(5, {}, 0);
    EXPECT_TRUE(Take().empty());
    // New arguments reload both views.
    m_table->ShowGroup(5, {u"4"}, 0);
    EXPECT_EQ(Take(), (std::vector<TEvent>{{8, "load", {u"4"}, 0}, {7, "load", {u"4"}, 0}}));
}

TEST_F(GroupTableTest, SearchReloadsOnEverySearch)
{
    ASSERT_TRUE(Create());
    m_table->ShowGroup(9, {u"abc"}, 2);
    Take();
    for (int i = 0; i < 3; ++i)
    {
        // View 12 always reloads, even with the same arguments and number.
        m_table->ShowGroup(9, {u"abc"}, 2);
        EXPECT_EQ(Take(), (std::vector<TEvent>{{12, "load", {u"abc"}, 2}})) << i;
    }
    // Away and back with no keyword: the search view still reloads.
    m_table->ShowGroup(1, {}, 0);
    Take();
    m_table->ShowGroup(9, {}, 0);
    EXPECT_EQ(Take(), (std::vector<TEvent>{{12, "load", {}, 0}}));
}

TEST_F(GroupTableTest, LocalGroupPassesOnlyItsPageName)
{
    ASSERT_TRUE(Create());
    m_table->ShowGroup(6, {u"old"}, 9);
    // View 9 receives ["old"] with number 0 rather than 9, while views 2 and 7 get empty
    // arguments.
    EXPECT_EQ(Take(), (std::vector<TEvent>{{2, "first", {}, 0},
                                           {2, "load", {}, 0},
                                           {9, "first", {}, 0},
                                           {9, "load", {u"old"}, 0},
                                           {7, "first", {}, 0},
                                           {7, "load", {}, 0}}));
    // The local view always reloads; whether it navigates is its own rule.
    m_table->ShowGroup(6, {}, 0);
    EXPECT_EQ(Take(), (std::vector<TEvent>{{9, "load", {}, 0}}));
}

TEST_F(GroupTableTest, PlayToDownloadSwapsOnlyTheMainPane)
{
    ASSERT_TRUE(Create());
    m_table->ShowGroup(8, {u"game"}, 12);
    EXPECT_TRUE(Shown(11));
    EXPECT_TRUE(Shown(6));
    EXPECT_EQ(Take(), (std::vector<TEvent>{{2, "first", {}, 0},
                                           {2, "load", {}, 0},
                                           {11, "first", {}, 0},
                                           {11, "load", {u"game"}, 12},
                                           {6, "first", {}, 0},
                                           {6, "load", {u"game"}, 12}}));
    const size_t adopted = m_commands.PaneWindows().size();
    // Group 3 with the same arguments swaps the main pane from view 11 to view 4, while view 6
    // stays in the side pane.
    m_table->ShowGroup(3, {u"game"}, 12);
    EXPECT_FALSE(Shown(11));
    EXPECT_TRUE(Shown(4));
    EXPECT_TRUE(Shown(6));
    // Only the download view was handed to a pane; the explanation stayed.
    ASSERT_EQ(m_commands.PaneWindows().size(), adopted + 1);
    EXPECT_EQ(m_commands.PaneWindows().back(), std::make_pair(2, m_views[3]->Window()));
    // The explanation's first show did not remember the game: it reloads once.
    EXPECT_EQ(Take(), (std::vector<TEvent>{
                          {4, "first", {}, 0}, {4, "load", {u"game"}, 12}, {6, "load", {u"game"}, 12}}));
    // ShownIn gives the view now visible in a pane: m_views[5] is view 6 and m_views[3] is view 4.
    EXPECT_EQ(m_table->Views().ShownIn(3), m_views[5]);
    EXPECT_EQ(m_table->Views().ShownIn(2), m_views[3]);
}

TEST_F(GroupTableTest, OneViewPerPaneIsVisible)
{
    ASSERT_TRUE(Create());
    // The sequence returns to 5, 3 and 1 after 9, so hiding views on the way back is checked too.
    for (int command : {1, 2, 3, 4, 5, 6, 7, 8, 9, 5, 3, 1})
    {
        m_table->ShowGroup(command, {u"a"}, 1);
        for (int pane = 1; pane <= 3; ++pane)
        {
            int visible = 0;
            for (GRecordingView* v : m_views)
                visible += (v->GetPane() == pane && !v->Window()->isHidden()) ? 1 : 0;
            EXPECT_EQ(visible, 1) << "command " << command << " pane " << pane;
            ASSERT_NE(m_table->Views().ShownIn(pane), nullptr);
            EXPECT_FALSE(m_table->Views().ShownIn(pane)->Window()->isHidden());
        }
    }
}

TEST_F(GroupTableTest, CommandWithoutGroupChangesNothing)
{
    ASSERT_TRUE(Create());
    m_table->ShowGroup(1, {}, 0);
    Take();
    const size_t adopted = m_commands.PaneWindows().size();
    // Commands 0, 10, 11 and -1 have no group: no events, no new pane windows, and view 1 stays
    // shown.
    for (int command : {0, 10, 11, -1})
        m_table->ShowGroup(command, {u"x"}, 3);
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(m_commands.PaneWindows().size(), adopted);
    EXPECT_TRUE(Shown(1));
}

TEST_F(GroupTableTest, WithoutCommandInterfaceViewsStillShow)
{
    std::vector<TEvent> log;
    std::vector<std::unique_ptr<GViewBase>> views;
    // With a null command interface no pane windows are recorded, yet the views are created and
    // shown. The table holds only views 10, 2 and 7.
    views.push_back(std::make_unique<GRecordingView>(nullptr, log, 10, 2, false));
    views.push_back(std::make_unique<GRecordingView>(nullptr, log, 2, 1, false));
    views.push_back(std::make_unique<GRecordingView>(nullptr, log, 7, 3, false));
    GGroupTable table(MakeStandardGroups(), std::make_unique<GViewTable>(std::move(views)));
    ASSERT_TRUE(table.CreateViews(&m_left, &m_main, &m_side));
    table.ShowGroup(7, {}, 0);
    // Six events: first and load for each of views 2, 10 and 7.
    EXPECT_EQ(log.size(), 6u);
    EXPECT_FALSE(table.Views().Find(10)->Window()->isHidden());
    // A group whose view is not in the table shows the others.
    table.ShowGroup(1, {}, 0);
    EXPECT_FALSE(table.Views().Find(10)->Window()->isHidden());
    // View 1 is absent from the table, and group 1 still runs without changing view 10.
    EXPECT_EQ(table.Views().Find(1), nullptr);
}

} // namespace
