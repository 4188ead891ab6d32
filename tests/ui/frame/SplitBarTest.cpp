/*
 * Tests two things: GSplitGeometry, the splitter arithmetic with no widget, and GSplitBar, the
 * widget built on it. GSplitGeometry takes a client length and a requested position, and yields a
 * clamped position, the behaviour on resize, open and closed positions, and the grip band.
 * GSplitBar covers pane layout, dragging with a ghost bar, grip clicks, collapsing, cursors,
 * painting and focus. The widget tests run in a 500 by 300 parent that the callback knows as its
 * frame. The numbers recur throughout: a movable bar is 10 pixels thick and a fixed one 0, an open
 * side pane is 170 pixels, and the grip picture is 6 by 84, centred along the bar.
 */
#include "ui/frame/SplitBar.h"

#include "tests/support/WidgetTestSupport.h"
#include "ui/controls/DrawContext.h"
#include "ui/controls/Resources.h"
#include "ui/frame/SplitGeometry.h"

#include <QLineEdit>
#include <gtest/gtest.h>

namespace qm
{
namespace
{

using test::Pixel;

// ---- Positions without a window -------------------------------------------

struct ClampCase
{
    // size is the client length; fixed selects a zero-thickness bar; asked goes to SetPosition,
    // where -1 asks for the middle.
    int size;
    bool fixed;
    int asked;
    int expected;
};

TEST(SplitGeometryTest, PositionsAreClampedToTheClientArea)
{
    // Movable: max = 500 - 10 = 490, so 600 gives 490, -5 gives 0, and -1 gives 490 / 2 = 245.
    // Fixed: max 500, middle 250. A size of 5 is narrower than the bar, so max is 0. A size of 11
    // has middle (11 - 10) / 2 = 0.
    const ClampCase cases[] = {
        {500, false, 100, 100}, {500, false, 490, 490}, {500, false, 600, 490},
        {500, false, -5, 0},    {500, false, -1, 245}, // the middle
        {500, true, 700, 500},  {500, true, -1, 250},   {500, true, 0, 0},
        {5, false, 3, 0}, // bar wider than the area
        {0, true, 35, 0},       {11, false, -1, 0},
    };
    // Alignment matters only on resize, so each clamp case must give the same result both ways.
    for (bool startAligned : {true, false})
    {
        for (const ClampCase& c : cases)
        {
            GSplitGeometry geom(startAligned, c.fixed);
            geom.Resize(c.size);
            // A fresh geometry reports -1 until SetPosition is called, even after Resize.
            EXPECT_EQ(geom.Position(), -1);
            geom.SetPosition(c.asked);
            EXPECT_EQ(geom.Position(), c.expected) << "size " << c.size << " fixed " << c.fixed << " asked "
                                                   << c.asked << " start " << startAligned;
            EXPECT_GE(geom.Position(), 0);
            EXPECT_LE(geom.Position(), geom.MaxPosition());
        }
    }
}

TEST(SplitGeometryTest, SetPositionReportsChange)
{
    GSplitGeometry geom(true, false);
    geom.Resize(300);
    EXPECT_TRUE(geom.SetPosition(100));
    EXPECT_FALSE(geom.SetPosition(100));
    EXPECT_TRUE(geom.SetPosition(400));
    // 400 and 500 both clamp to 300 - 10 = 290, so the second call moves nothing and returns
    // false.
    EXPECT_FALSE(geom.SetPosition(500)); // clamped to the same maximum
}

struct ResizeCase
{
    int size;
    int expected;
};

TEST(SplitGeometryTest, StartAlignedKeepsItsPositionOnResize)
{
    GSplitGeometry geom(true, false);
    geom.Resize(500);
    geom.SetPosition(100);
    // A start-aligned position is not clamped on resize: at size 50 it stays 100, while
    // FirstPaneEnd and SecondPaneStart are cut to the size, so returning to 500 finds 100 again.
    const ResizeCase steps[] = {{800, 100}, {300, 100}, {50, 100}, {500, 100}};
    for (const ResizeCase& step : steps)
    {
        geom.Resize(step.size);
        EXPECT_EQ(geom.Position(), step.expected) << step.size;
        EXPECT_EQ(geom.FirstPaneEnd(), std::min(100, step.size));
        EXPECT_EQ(geom.SecondPaneStart(), std::min(110, step.size));
    }
}

TEST(SplitGeometryTest, EndAlignedKeepsItsDistanceFromTheEnd)
{
    GSplitGeometry geom(false, false);
    geom.Resize(500);
    geom.SetPosition(320); // the second pane is 170 wide
    // The kept distance from the end is 500 - 320 = 180, pane plus bar: 800 - 180 = 620 and 300 -
    // 180 = 120. At 100, 100 - 180 = -80 shows as 0, but the 180 survives, so 500 gives 320 again.
    const ResizeCase steps[] = {
        {800, 620}, {300, 120}, {100, 0}, // squeezed: clamped, distance kept
        {500, 320},                       // back to where it was
        {962, 782},
    };
    for (const ResizeCase& step : steps)
    {
        geom.Resize(step.size);
        EXPECT_EQ(geom.Position(), step.expected) << step.size;
    }

    GSplitGeometry fixedEnd(false, true); // the frame's right border: 5 pixels
    fixedEnd.Resize(962);
    fixedEnd.SetPosition(957);
    // The fixed bar has no thickness and keeps 962 - 957 = 5 from the end, so 1200 - 5 = 1195.
    fixedEnd.Resize(1200);
    EXPECT_EQ(fixedEnd.Position(), 1195);
}

TEST(SplitGeometryTest, UnsetPositionStaysUnsetOnResize)
{
    for (bool startAligned : {true, false})
    {
        GSplitGeometry geom(startAligned, false);
        geom.Resize(400);
        geom.Resize(600);
        EXPECT_EQ(geom.Position(), -1);
        // EnsurePosition fills an unset position with the middle of the current size, (600 - 10) /
        // 2 = 295, and leaves a set one as it is.
        geom.EnsurePosition();
        EXPECT_EQ(geom.Position(), 295);
        geom.EnsurePosition();
        EXPECT_EQ(geom.Position(), 295);
    }
}

TEST(SplitGeometryTest, OpenAndClosedPositions)
{
    struct Case
    {
        bool startAligned;
        int size;
        int closed;
        int open;
    };
    // Start-aligned closes at 0 and opens at 170, capped by 100 - 10 = 90. End-aligned closes at
    // size - 10 and opens 180 from the end: 500 - 180 = 320 and 962 - 180 = 782, while 100 - 180
    // clamps to 0.
    const Case cases[] = {
        {true, 500, 0, 170}, {false, 500, 490, 320}, {true, 100, 0, 90},
        {false, 100, 90, 0}, {false, 962, 952, 782},
    };
    for (const Case& c : cases)
    {
        GSplitGeometry geom(c.startAligned, false);
        geom.Resize(c.size);
        EXPECT_EQ(geom.ClosedPosition(), c.closed) << c.size;
        EXPECT_EQ(geom.OpenPosition(), c.open) << c.size;
    }
}

TEST(SplitGeometryTest, GripToggleOpensAt170AndCloses)
{
    struct Case
    {
        bool startAligned;
        int from;
        int to;
    };
    // Toggling opens only from the closed position; any other position closes, so start-aligned 50
    // and 400 go to 0 and end-aligned 100 goes to 490.
    const Case cases[] = {
        {true, 0, 170},    {true, 170, 0},    {true, 50, 0},     {true, 400, 0},
        {false, 490, 320}, {false, 320, 490}, {false, 100, 490},
    };
    for (const Case& c : cases)
    {
        GSplitGeometry geom(c.startAligned, false);
        geom.Resize(500);
        geom.SetPosition(c.from);
        geom.ToggleSidePane();
        EXPECT_EQ(geom.Position(), c.to) << c.startAligned << " from " << c.from;
    }
}

TEST(SplitGeometryTest, GripBandAndPicture)
{
    // The 84-row grip is centred in the span: 0 + (400 - 84) / 2 = 158.
    EXPECT_EQ(GSplitGeometry::GripTop(0, 400, 84), 158);
    // Both ends of the band count: it runs from 158 through 158 + 84 = 242.
    const std::pair<int, bool> band[] = {{157, false}, {158, true},  {200, true},
                                         {242, true},  {243, false}, {0, false}};
    for (auto [y, inside] : band)
    {
        EXPECT_EQ(GSplitGeometry::IsInGripBand(y, 0, 400, 84), inside) << y;
    }
    // -11 is (61 - 84) / 2 with truncation toward zero.
    EXPECT_EQ(GSplitGeometry::GripTop(0, 61, 84), -11); // taller grip than bar

    struct Case
    {
        bool startAligned;
        int position;
        bool close;
    };
    // Start-aligned bars show the close picture at every position but 0; end-aligned bars show it
    // only at the maximum 490.
    const Case cases[] = {{true, 0, false},   {true, 1, true},     {true, 170, true},
                          {false, 490, true}, {false, 489, false}, {false, 0, false}};
    for (const Case& c : cases)
    {
        GSplitGeometry geom(c.startAligned, false);
        geom.Resize(500);
        geom.SetPosition(c.position);
        EXPECT_EQ(geom.ShowsCloseGrip(), c.close) << c.startAligned << " " << c.position;
    }
}

// ---- The splitter window ---------------------------------------------------

class SplitBarTest : public test::GWidgetTest
{
protected:
    void SetUp() override
    {
        // The callback gets the parent as its frame, which supplies the gradient the bar paints;
        // WithoutFrameWindowTheBarIsNotPainted covers a callback without one.
        test::EnsureApplication();
        parent.resize(500, 300);
        parent.show();
        callback.SetFrame(&parent);
    }

    // A splitter filling the parent, with two plain panes.
    std::unique_ptr<GSplitBar> Make(bool vertical, bool startAligned, bool fixed, int position)
    {
        // Each call overwrites first and second, so a test that builds two splitters saves the
        // earlier panes before the second Make. The panes made with new end up parented to the
        // splitter window, as LayoutOfPanes checks.
        auto split = std::make_unique<GSplitBar>(vertical, &callback);
        EXPECT_TRUE(split->Create(&parent, startAligned, fixed, true));
        first = new QWidget;
        second = new QWidget;
        split->SetPanes(first, second, position, true);
        return split;
    }

    QWidget parent;
    test::GRecordingCommandCallback callback;
    QWidget* first = nullptr;
    QWidget* second = nullptr;
};

TEST_F(SplitBarTest, CreateFillsTheParent)
{
    GSplitBar shown(true, nullptr);
    GSplitBar hidden(false, nullptr);
    // Create fails with a null parent and again on a second call to the same bar.
    EXPECT_FALSE(shown.Create(nullptr, true, false, true));
    ASSERT_TRUE(shown.Create(&parent, true, false, true));
    ASSERT_TRUE(hidden.Create(&parent, true, false, false));
    EXPECT_FALSE(shown.Create(&parent, true, false, true));
    EXPECT_EQ(shown.Window()->geometry(), QRect(0, 0, 500, 300));
    EXPECT_FALSE(shown.Window()->isHidden());
    EXPECT_TRUE(hidden.Window()->isHidden());
    EXPECT_EQ(shown.Position(), -1);
    EXPECT_TRUE(shown.IsVertical());
    EXPECT_FALSE(hidden.IsVertical());
    EXPECT_FALSE(shown.Window()->autoFillBackground()); // the background is never erased
}

TEST_F(SplitBarTest, LayoutOfPanes)
{
    struct Case
    {
        bool vertical;
        bool fixed;
        int position;
        QRect first;
        QRect second;
    };
    // A movable bar puts the second pane at position + 10; a fixed one has no thickness, so the
    // panes touch. 900 clamps to 490, leaving the second pane at 500 with width 0. -1 becomes the
    // middle: (500 - 10) / 2 = 245, or 300 / 2 = 150 for the fixed horizontal bar.
    const Case cases[] = {
        {true, false, 150, QRect(0, 0, 150, 300), QRect(160, 0, 340, 300)},
        {true, true, 150, QRect(0, 0, 150, 300), QRect(150, 0, 350, 300)}, // the panes touch
        {false, true, 35, QRect(0, 0, 500, 35), QRect(0, 35, 500, 265)},
        {false, false, 100, QRect(0, 0, 500, 100), QRect(0, 110, 500, 190)},
        {true, false, 900, QRect(0, 0, 490, 300), QRect(500, 0, 0, 300)},
        {true, false, -1, QRect(0, 0, 245, 300), QRect(255, 0, 245, 300)},
        {false, true, -1, QRect(0, 0, 500, 150), QRect(0, 150, 500, 150)},
    };
    for (const Case& c : cases)
    {
        auto split = Make(c.vertical, true, c.fixed, c.position);
        // An unset position is resolved only by painting, so the test renders and then sends
        // posted events so the layout reaches the panes.
        if (c.position == -1)
        {
            EXPECT_EQ(split->Position(), -1); // not before it is painted
            test::Render(*split->Window());
            QCoreApplication::sendPostedEvents();
        }
        EXPECT_EQ(first->geometry(), c.first) << c.vertical << c.fixed << " " << c.position;
        EXPECT_EQ(second->geometry(), c.second) << c.vertical << c.fixed << " " << c.position;
        EXPECT_EQ(first->parentWidget(), split->Window());
    }
}

TEST_F(SplitBarTest, SetPanesWithoutUpdateWaitsForLayout)
{
    auto split = Make(true, true, false, 100);
    // With false as the last argument the position 200 is stored at once but the panes stay where
    // they were; null panes keep the current ones.
    split->SetPanes(nullptr, nullptr, 200, false);
    EXPECT_EQ(split->Position(), 200);
    EXPECT_EQ(first->width(), 100); // not laid out yet
    QWidget* third = new QWidget;
    // Here -1 keeps the stored 200 rather than asking for the middle, so the third pane starts at
    // 210 and is 500 - 210 = 290 wide.
    split->SetPanes(nullptr, third, -1, true); // replaces only the second pane
    EXPECT_EQ(first->geometry(), QRect(0, 0, 200, 300));
    EXPECT_EQ(third->geometry(), QRect(210, 0, 290, 300));
    EXPECT_EQ(split->Position(), 200);
}

TEST_F(SplitBarTest, ResizeKeepsTheAlignedPane)
{
    auto left = Make(true, true, false, 166);
    QWidget* leftPane = first;
    auto right = Make(true, false, false, 320);
    QWidget* sidePane = second;
    // The left splitter is start-aligned and keeps its 166-pixel pane. The right one is
    // end-aligned at 320 of 500, so its side pane is 500 - 330 = 170 and stays 170 against the
    // right edge at every width.
    for (int width : {800, 620, 400, 500})
    {
        left->Window()->resize(width, 300);
        right->Window()->resize(width, 300);
        EXPECT_EQ(leftPane->width(), 166) << width;
        EXPECT_EQ(sidePane->width(), 170) << width;
        EXPECT_EQ(sidePane->x(), width - 170) << width;
    }
}

TEST_F(SplitBarTest, DragMovesAnInteractiveBar)
{
    struct Case
    {
        bool vertical;
        int position;
        QPoint press;
        QPoint release;
        int expected;
    };
    // The bar keeps the pointer's offset within it. Press 155 on a bar at 150 gives offset 5, so
    // release 255 gives 250. Offset 1 with release 100 gives 99. 4000 clamps to 490, and -300 to
    // 0.
    const Case cases[] = {
        {true, 150, QPoint(155, 20), QPoint(255, 25), 250},
        {true, 150, QPoint(151, 280), QPoint(100, 290), 99},
        {true, 150, QPoint(155, 20), QPoint(4000, 20), 490}, // clamped
        {true, 150, QPoint(159, 20), QPoint(-300, 20), 0},
        {false, 100, QPoint(250, 105), QPoint(250, 205), 200},
        {false, 100, QPoint(400, 101), QPoint(10, 51), 50},
    };
    for (const Case& c : cases)
    {
        auto split = Make(c.vertical, true, false, c.position);
        QWidget& window = *split->Window();
        test::SendMouse(window, QEvent::MouseButtonPress, c.press);
        EXPECT_TRUE(split->IsDragging());
        const QPoint middle = (c.press + c.release) / 2;
        test::SendMouse(window, QEvent::MouseMove, middle);
        test::SendMouse(window, QEvent::MouseMove, c.release);
        EXPECT_EQ(split->Position(), c.expected);
        // While dragging only the ghost bar moves; the panes wait.
        QWidget* ghost = nullptr;
        // The ghost is the one direct child that is neither pane.
        for (QWidget* child : window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        {
            ghost = child != first && child != second ? child : ghost;
        }
        ASSERT_NE(ghost, nullptr);
        EXPECT_TRUE(ghost->isVisible());
        EXPECT_EQ(c.vertical ? ghost->x() : ghost->y(), c.expected);
        EXPECT_EQ(c.vertical ? first->width() : first->height(), c.position);

        test::SendMouse(window, QEvent::MouseButtonRelease, c.release, Qt::LeftButton, Qt::NoButton);
        EXPECT_FALSE(split->IsDragging());
        EXPECT_FALSE(ghost->isVisible());
        EXPECT_EQ(c.vertical ? first->width() : first->height(), c.expected);
        // On release the panes are laid out at the final position, and the second starts past the
        // 10-pixel bar.
        EXPECT_EQ(c.vertical ? second->x() : second->y(), c.expected + 10);
    }
}

TEST_F(SplitBarTest, FixedBarDoesNotMove)
{
    for (bool vertical : {true, false})
    {
        auto split = Make(vertical, true, true, 100);
        QWidget& window = *split->Window();
        // A fixed bar has no thickness, so the press lands on its position itself.
        const QPoint on = vertical ? QPoint(100, 20) : QPoint(20, 100);
        test::SendMouse(window, QEvent::MouseButtonPress, on);
        EXPECT_FALSE(split->IsDragging());
        test::SendMouse(window, QEvent::MouseMove, on + QPoint(60, 60));
        test::SendMouse(window, QEvent::MouseButtonRelease, on + QPoint(60, 60), Qt::LeftButton,
                        Qt::NoButton);
        EXPECT_EQ(split->Position(), 100);
        EXPECT_FALSE(window.testAttribute(Qt::WA_SetCursor)); // no cursor change either
    }
}

TEST_F(SplitBarTest, PressOffTheBarStartsNoDrag)
{
    auto split = Make(true, true, false, 150);
    // x 60 lies in the first pane, off the bar at 150..160; the next press is on the bar but with
    // the right button, and neither starts a drag.
    test::SendMouse(*split->Window(), QEvent::MouseButtonPress, QPoint(60, 20));
    EXPECT_FALSE(split->IsDragging());
    test::SendMouse(*split->Window(), QEvent::MouseButtonPress, QPoint(155, 20), Qt::RightButton,
                    Qt::RightButton);
    EXPECT_FALSE(split->IsDragging());
}

TEST_F(SplitBarTest, GripClickTogglesTheSidePane)
{
    // A left pane (start aligned) at 150: the grip band is rows 108..192.
    auto left = Make(true, true, false, 150);
    // A press on the bar inside the band toggles instead of dragging: the bar closes from 150 to
    // 0. The bar then covers 0..10, so (5, 108) on the band's first row opens it to 170, and (175,
    // 192) on its last row closes it.
    test::SendMouse(*left->Window(), QEvent::MouseButtonPress, QPoint(155, 150));
    EXPECT_FALSE(left->IsDragging());
    EXPECT_EQ(left->Position(), 0);
    EXPECT_EQ(first->width(), 0);
    test::SendMouse(*left->Window(), QEvent::MouseButtonPress, QPoint(5, 108));
    EXPECT_EQ(left->Position(), 170);
    EXPECT_EQ(first->width(), 170);
    test::SendMouse(*left->Window(), QEvent::MouseButtonPress, QPoint(175, 192));
    EXPECT_EQ(left->Position(), 0);

    // A closed right side pane (end aligned at the maximum) opens to 170
    // pixels from the right edge.
    auto right = Make(true, false, false, 490);
    // The bar at 490 covers 490..500, so 495 hits it. Opening moves it to 320 and puts the side
    // pane at 330, 170 wide; 325 lies on the moved bar and closes it again.
    test::SendMouse(*right->Window(), QEvent::MouseButtonPress, QPoint(495, 150));
    EXPECT_EQ(right->Position(), 320);
    EXPECT_EQ(second->geometry(), QRect(330, 0, 170, 300));
    test::SendMouse(*right->Window(), QEvent::MouseButtonPress, QPoint(325, 150));
    EXPECT_EQ(right->Position(), 490);

    // Fixed and horizontal splitters have no grip.
    auto fixed = Make(true, true, true, 150);
    test::SendMouse(*fixed->Window(), QEvent::MouseButtonPress, QPoint(150, 150));
    EXPECT_EQ(fixed->Position(), 150);
    auto horizontal = Make(false, true, false, 150);
    // y 155 is on the horizontal bar at 150..160, so the press starts an ordinary drag without
    // toggling.
    test::SendMouse(*horizontal->Window(), QEvent::MouseButtonPress, QPoint(250, 155));
    EXPECT_TRUE(horizontal->IsDragging());
    EXPECT_EQ(horizontal->Position(), 150);
}

TEST_F(SplitBarTest, DragEndingOnTheGripToggles)
{
    auto split = Make(true, true, false, 150);
    QWidget& window = *split->Window();
    test::SendMouse(window, QEvent::MouseButtonPress, QPoint(155, 20));
    test::SendMouse(window, QEvent::MouseMove, QPoint(205, 150)); // into the grip band: ignored
    EXPECT_EQ(split->Position(), 150);
    // A release inside the band acts as a grip click: the start-aligned bar at 150 closes to 0,
    // taking the first pane with it.
    test::SendMouse(window, QEvent::MouseButtonRelease, QPoint(205, 150), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(split->Position(), 0);
    EXPECT_EQ(first->width(), 0);
}

TEST_F(SplitBarTest, DoubleClickIsSwallowed)
{
    for (bool vertical : {true, false})
    {
        auto split = Make(vertical, true, false, 120);
        QWidget& window = *split->Window();
        const QPoint onBar = vertical ? QPoint(125, 20) : QPoint(20, 125);
        // A double click on the bar, or on its grip, neither starts a drag nor toggles.
        test::SendMouse(window, QEvent::MouseButtonDblClick, onBar);
        EXPECT_EQ(split->Position(), 120);
        EXPECT_FALSE(split->IsDragging());
        if (vertical)
        {
            test::SendMouse(window, QEvent::MouseButtonDblClick, QPoint(125, 150)); // on the grip
            EXPECT_EQ(split->Position(), 120);
        }
    }
}

TEST_F(SplitBarTest, CollapseRemembersClosesAndRestores)
{
    for (bool startAligned : {true, false})
    {
        auto split = Make(true, startAligned, false, 230);
        EXPECT_EQ(split->RememberedPosition(), 0);
        // Collapse(true, true) only records 230; Collapse(true, false) moves to the closed
        // position without recording; Collapse(false, ...) returns to the recorded 230.
        split->Collapse(true, true);
        EXPECT_EQ(split->Position(), 230);
        EXPECT_EQ(split->RememberedPosition(), 230);
        split->Collapse(true, false);
        EXPECT_EQ(split->Position(), startAligned ? 0 : 490);
        EXPECT_EQ(startAligned ? first->width() : second->width(), 0);
        split->Collapse(false, false);
        EXPECT_EQ(split->Position(), 230);
        EXPECT_EQ(first->width(), 230);
        split->Collapse(false, true); // remember does not matter when restoring
        EXPECT_EQ(split->Position(), 230);
    }
    // Horizontal splitters ignore it.
    auto horizontal = Make(false, true, false, 100);
    // The horizontal bar neither records nor moves, so RememberedPosition stays at its initial 0.
    horizontal->Collapse(true, true);
    horizontal->Collapse(true, false);
    EXPECT_EQ(horizontal->Position(), 100);
    EXPECT_EQ(horizontal->RememberedPosition(), 0);
}

TEST_F(SplitBarTest, ShowSidePaneOpensTo170)
{
    struct Case
    {
        bool startAligned;
        bool show;
        int expected;
        int sideWidth;
    };
    // Showing opens a start-aligned bar to 170 and an end-aligned one to 500 - 180 = 320; hiding
    // goes to the closed 0 or 490. The side pane is the first for start-aligned and the second for
    // end-aligned.
    const Case cases[] = {
        {true, true, 170, 170}, {true, false, 0, 0}, {false, true, 320, 170}, {false, false, 490, 0}};
    for (const Case& c : cases)
    {
        auto split = Make(true, c.startAligned, false, 250);
        split->ShowSidePane(c.show);
        EXPECT_EQ(split->Position(), c.expected);
        EXPECT_EQ(c.startAligned ? first->width() : second->width(), c.sideWidth);
    }
    auto horizontal = Make(false, false, false, 100);
    horizontal->ShowSidePane(true);
    EXPECT_EQ(horizontal->Position(), 100);
}

TEST_F(SplitBarTest, Cursors)
{
    auto vertical = Make(true, true, false, 150);
    QWidget& v = *vertical->Window();
    // With no button held the cursor follows the spot: on the bar outside the band it is SizeHor,
    // inside the band 108..192 a pointing hand, off the bar an arrow.
    test::SendMouse(v, QEvent::MouseMove, QPoint(155, 20), Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(v.cursor().shape(), Qt::SizeHorCursor);
    test::SendMouse(v, QEvent::MouseMove, QPoint(155, 150), Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(v.cursor().shape(), Qt::PointingHandCursor);
    test::SendMouse(v, QEvent::MouseMove, QPoint(60, 20), Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(v.cursor().shape(), Qt::ArrowCursor);

    auto horizontal = Make(false, true, false, 150);
    QWidget& h = *horizontal->Window();
    test::SendMouse(h, QEvent::MouseMove, QPoint(250, 155), Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(h.cursor().shape(), Qt::SizeVerCursor);
    // A horizontal bar has no grip, so any point on it gives SizeVer.
    test::SendMouse(h, QEvent::MouseMove, QPoint(250, 152), Qt::NoButton, Qt::NoButton); // no grip across
    EXPECT_EQ(h.cursor().shape(), Qt::SizeVerCursor);
}

TEST_F(SplitBarTest, PaintsBarGradientAndGrip)
{
    // Both pictures are converted to RGB32 so their pixels compare directly with the render.
    const QImage closeGrip = LoadImageResource(resource::kGripClose).convertToFormat(QImage::Format_RGB32);
    const QImage openGrip = LoadImageResource(resource::kGripOpen).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(closeGrip.size(), QSize(6, 84));
    ASSERT_NE(closeGrip, openGrip);
    struct Case
    {
        bool startAligned;
        int position;
        const QImage* grip;
    };
    const Case cases[] = {
        {true, 150, &closeGrip}, {true, 0, &openGrip}, {false, 490, &closeGrip}, {false, 300, &openGrip}};
    for (const Case& c : cases)
    {
        auto split = Make(true, c.startAligned, false, c.position);
        const GEdges span = FrameGradientSpan(*split->Window(), parent);
        const QImage image = test::Render(*split->Window());
        // (300 - 84) / 2 = 108; the grip sits 2 pixels into the 10-pixel bar and is 6 wide.
        const int gripTop = (300 - 84) / 2;
        for (int y = 0; y < 300; ++y)
        {
            for (int x = c.position; x < c.position + 10; ++x)
            {
                const int gx = x - c.position - 2;
                const bool onGrip = gx >= 0 && gx < 6 && y >= gripTop && y < gripTop + 84;
                // Every bar pixel is expected to show the frame gradient for its row, measured
                // from span.top across span.Height. Grip pixels replace it, except grip pixels
                // equal to qRgb(192, 192, 192), where the gradient is expected instead.
                QRgb expected = FrameGradientColour(y - span.top, span.Height()).rgb();
                if (onGrip && Pixel(*c.grip, gx, y - gripTop) != qRgb(192, 192, 192))
                {
                    expected = Pixel(*c.grip, gx, y - gripTop);
                }
                ASSERT_EQ(Pixel(image, x, y), expected)
                    << c.startAligned << " " << c.position << " @" << x << "," << y;
            }
        }
    }
}

TEST_F(SplitBarTest, WithoutFrameWindowTheBarIsNotPainted)
{
    // noFrame never gets SetFrame, and both bar pixels match the colour the plain first pane shows
    // at x 50 in EmptyPaneIsFilledAndSunken.
    test::GRecordingCommandCallback noFrame;
    GSplitBar split(true, &noFrame);
    ASSERT_TRUE(split.Create(&parent, true, false, true));
    split.SetPanes(new QWidget, new QWidget, 100, true);
    const QImage image = test::Render(*split.Window());
    EXPECT_EQ(Pixel(image, 105, 20), qRgb(1, 2, 3));
    EXPECT_EQ(Pixel(image, 105, 150), qRgb(1, 2, 3));
}

TEST_F(SplitBarTest, EmptyPaneIsFilledAndSunken)
{
    GSplitBar split(true, &callback);
    ASSERT_TRUE(split.Create(&parent, true, false, true));
    // With no second pane, the area from 110 to 500 is the empty one.
    split.SetPanes(new QWidget, nullptr, 100, true);
    const QImage image = test::Render(*split.Window());
    EXPECT_EQ(Pixel(image, 300, 150), qRgb(171, 171, 171));
    EXPECT_NE(Pixel(image, 110, 150), qRgb(171, 171, 171)); // the sunken edge
    EXPECT_EQ(Pixel(image, 50, 150), qRgb(1, 2, 3));        // the pane paints itself
}

TEST_F(SplitBarTest, UnsetPositionBecomesTheMiddleWhenPainted)
{
    GSplitBar split(true, &callback);
    ASSERT_TRUE(split.Create(&parent, true, false, true));
    QWidget* pane = new QWidget;
    split.SetPanes(pane, new QWidget, -1, false);
    EXPECT_EQ(split.Position(), -1);
    split.Window()->resize(500, 300);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(split.Position(), -1); // a resize does not set it
    test::Render(*split.Window());
    // Painting resolves the unset position to (500 - 10) / 2 = 245; the pane follows once posted
    // events are sent.
    EXPECT_EQ(split.Position(), 245);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(pane->width(), 245);
}

TEST_F(SplitBarTest, AdoptedPanesKeepDeliberateHiding)
{
    GSplitBar split(true, &callback);
    ASSERT_TRUE(split.Create(&parent, true, false, true));
    QWidget* fresh = new QWidget; // never shown nor hidden: shows with the splitter
    QWidget* hidden = new QWidget;
    hidden->hide(); // a view kept hidden by its owner
    split.SetPanes(fresh, hidden, 100, true);
    EXPECT_EQ(fresh->parentWidget(), split.Window());
    EXPECT_EQ(hidden->parentWidget(), split.Window());
    EXPECT_TRUE(fresh->isVisible());
    // isHidden tells an explicit hide apart from not yet shown: the splitter shows the fresh pane
    // and leaves the hidden one as its owner set it.
    EXPECT_TRUE(hidden->isHidden());
    EXPECT_EQ(hidden->geometry(), QRect(110, 0, 390, 300)); // laid out all the same
}

TEST_F(SplitBarTest, FocusGoesOnToTheLastClickedPane)
{
    parent.activateWindow();
    // The parent is made the active window so that setFocus calls take effect.
    QApplication::setActiveWindow(&parent);
    auto split = Make(true, true, false, 150);
    QWidget& window = *split->Window();
    window.setFocus();
    EXPECT_EQ(QApplication::focusWidget(), &window); // no pane clicked yet

    auto* clicked = new QLineEdit(second);
    auto* elsewhere = new QLineEdit(first);
    clicked->show();
    elsewhere->show();
    test::SendMouse(*clicked, QEvent::MouseButtonPress, QPoint(2, 2));
    test::SendMouse(*clicked, QEvent::MouseButtonRelease, QPoint(2, 2), Qt::LeftButton, Qt::NoButton);
    // Focus is moved with setFocus, not a click, so the last clicked pane is still the second.
    elsewhere->setFocus(); // moved on without a click
    window.setFocus();
    // The focus lands on the pane itself, not on the line edit inside it that was clicked.
    EXPECT_EQ(QApplication::focusWidget(), second);

    // A press on the bar gives the focus to the splitter, which hands it on.
    elsewhere->setFocus();
    test::SendMouse(window, QEvent::MouseButtonPress, QPoint(155, 20));
    EXPECT_EQ(QApplication::focusWidget(), second);
}

} // namespace
} // namespace qm
