/*
 * Table tests for the pure geometry functions of the frame layout. They cover splitter positions
 * from the client size, the reachable flag and the main-column height; placement and maximized
 * geometry in a work area; the window region with rounded top corners; full-screen geometry; edge
 * hit tests; and resizing by drag within limits. No widgets are built: inputs and outputs are
 * plain ints, flags and Qt rectangles or regions.
 */
#include "ui/frame/FrameLayout.h"

#include <gtest/gtest.h>

namespace
{

using namespace qm::frame;

TEST(FrameLayoutTest, SplitterPositionsForReachableAndUnreachableHosts)
{
    struct TCase
    {
        int width;
        int height;
        bool reachable;
        TSplitterPositions expected; // root, body, middle, inner, columns, centre, main column
    };
    // The table shows how the values follow the input. body is height − 65 (622 → 557) and inner
    // is width − 10. When the host is reachable, columns is (inner − 620) / 2 rounded down: 952 →
    // 166, 621 → 0, 622 → 1. centre is at most 590, and at most inner − 30. When the host is
    // unreachable, columns is 0 and centre takes the whole inner width.
    const TCase cases[] = {
        {962, 622, true, {35, 557, 5, 952, 166, 590, 27}},
        {962, 622, false, {35, 557, 5, 952, 0, 952, 27}},
        {630, 622, true, {35, 557, 5, 620, 0, 590, 27}},
        {631, 622, true, {35, 557, 5, 621, 0, 590, 27}},
        {632, 622, true, {35, 557, 5, 622, 1, 590, 27}},
        {629, 622, true, {35, 557, 5, 619, 0, 589, 27}},
        {492, 492, true, {35, 427, 5, 482, 0, 452, 27}},
        {492, 492, false, {35, 427, 5, 482, 0, 482, 27}},
        {1272, 1016, true, {35, 951, 5, 1262, 321, 590, 27}},
        // Degenerate sizes never give negative positions where the table
        // clamps them.
        {5, 40, false, {35, 0, 5, 0, 0, 0, 27}},
    };
    for (const TCase& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) +
                     (c.reachable ? " up" : " down"));
        EXPECT_EQ(ComputeSplitterPositions(c.width, c.height, c.reachable, 27), c.expected);
    }
    // The last argument is passed through unchanged as mainColumn.
    EXPECT_EQ(ComputeSplitterPositions(962, 622, true, 28).mainColumn, 28);
}

TEST(FrameLayoutTest, ReachableLayoutOfA962PixelClientArea)
{
    const TSplitterPositions p = ComputeSplitterPositions(962, 622, true, 27);
    // Left pane, bar, main column, bar, side pane fill the columns area
    // between the two 5-pixel borders.
    const int columnsWidth = p.inner;
    const int leftPane = p.columns;
    // The two 10-pixel allowances are the splitter bars on either side of the main column: 952 −
    // 166 − 10 = 776, and 776 − 590 − 10 = 176 for the side pane.
    const int centreWidth = columnsWidth - leftPane - 10;
    const int sidePane = centreWidth - p.centre - 10;
    EXPECT_EQ(leftPane, 166);
    EXPECT_EQ(p.centre, 590);
    EXPECT_EQ(sidePane, 176);
    EXPECT_EQ(962 - p.middle - p.inner, 5);
    // 962 − 5 − 952 leaves the 5-pixel right border. 622 − 35 − 557 leaves 30 pixels below the
    // body.
    EXPECT_EQ(622 - p.root - p.body, 30);
}

TEST(FrameLayoutTest, PlacementInTheWorkArea)
{
    struct TCase
    {
        QRect workArea;
        QRect expected;
    };
    // A 970 × 630 frame is centred when it fits. In 1280 × 1024 that gives (310 / 2, 394 / 2) =
    // (155, 197), and a work area at (100, 30) adds its origin: (255, 212). A smaller area caps
    // the size, and 973 × 633 centres at (1, 1) because the halves round down.
    const TCase cases[] = {
        {{0, 0, 1280, 1024}, {155, 197, 970, 630}},   {{0, 0, 800, 600}, {0, 0, 800, 600}},
        {{0, 0, 971, 631}, {0, 0, 970, 630}},         {{0, 0, 973, 633}, {1, 1, 970, 630}},
        {{100, 30, 1280, 994}, {255, 212, 970, 630}}, {{0, 0, 1920, 600}, {475, 0, 970, 600}},
    };
    for (const TCase& c : cases)
    {
        EXPECT_EQ(PlaceInWorkArea(c.workArea), c.expected);
    }
}

TEST(FrameLayoutTest, MaximisedWindowReachesTwoPixelsBeyondTheWorkArea)
{
    // The window grows by 2 pixels on every side, so the width and height gain 4.
    EXPECT_EQ(MaximizedGeometry(QRect(0, 0, 1280, 1024)), QRect(-2, -2, 1284, 1028));
    EXPECT_EQ(MaximizedGeometry(QRect(0, 40, 1280, 984)), QRect(-2, 38, 1284, 988));
}

TEST(FrameLayoutTest, WindowRegionRoundsTheTopCornersOnly)
{
    const int w = 970;
    const int h = 630;
    const QRegion region = WindowRegion(w, h);
    struct TCase
    {
        int x;
        int y;
        bool inside;
    };
    // The top-left corner loses 4, 2, 1 and 1 pixels in rows 0 to 3, and the top-right mirrors
    // that.
    const TCase cases[] = {
        // Top left corner, row by row.
        {0, 0, false},
        {3, 0, false},
        {4, 0, true},
        {1, 1, false},
        {2, 1, true},
        {0, 2, false},
        {1, 2, true},
        {0, 3, false},
        {1, 3, true},
        {0, 4, true},
        // Top right corner mirrors it.
        {w - 1, 0, false},
        {w - 4, 0, false},
        {w - 5, 0, true},
        {w - 2, 1, false},
        {w - 3, 1, true},
        {w - 1, 2, false},
        {w - 2, 2, true},
        {w - 1, 4, true},
        // Bottom corners are square.
        {0, h - 1, true},
        {w - 1, h - 1, true},
        // Nothing outside the window.
        {w, 100, false},
        {100, h, false},
    };
    for (const TCase& c : cases)
    {
        EXPECT_EQ(region.contains(QPoint(c.x, c.y)), c.inside) << c.x << "," << c.y;
    }
    // Exactly 2 * (4 + 2 + 1 + 1) pixels are cut off.
    long long area = 0;
    for (const QRect& r : region)
    {
        area += static_cast<long long>(r.width()) * r.height();
    }
    EXPECT_EQ(area, static_cast<long long>(w) * h - 16);
    EXPECT_TRUE(WindowRegion(0, 10).isEmpty());
    // A zero width gives an empty region. At 20 × 2, row 0 spans x 4 to 15 and row 1 spans x 2 to
    // 17, which bound to (2, 0, 16, 2).
    EXPECT_EQ(WindowRegion(20, 2).boundingRect(), QRect(2, 0, 16, 2));
}

TEST(FrameLayoutTest, FullScreenPutsTheColumnsOnTheScreen)
{
    // A 970 x 630 frame at (155, 197): the columns splitter starts 9 pixels
    // right of and 39 below the frame's corner and ends 9 from its right and
    // 34 from its bottom; full screen cuts 11 more on the left and the
    // 27-pixel main bar.
    const QRect frame(155, 197, 970, 630);
    const QRect columns(155 + 9, 197 + 39, 970 - 18, 630 - 73);
    const QRect cut = columns.adjusted(11, 27, 0, 0);
    const QRect screen(0, 0, 1280, 1024);
    const QRect full = FullScreenGeometry(frame, cut, screen);
    // The frame is shifted by the cut's offset within it, (9 + 11, 39 + 27) = (20, 66), so the
    // cut's corner lands on the screen's corner. The size grows by 20 + 9 = 29 horizontally and 66
    // + 34 = 100 vertically.
    EXPECT_EQ(full, QRect(-20, -66, 1280 + 29, 1024 + 100));
    // The cut maps exactly onto the screen.
    const QPoint shift = full.topLeft() - frame.topLeft();
    const QRect moved(cut.topLeft() + shift, QSize(cut.width() + full.width() - frame.width(),
                                                   cut.height() + full.height() - frame.height()));
    EXPECT_EQ(moved, screen);
    // A second screen to the right works the same way.
    EXPECT_EQ(FullScreenGeometry(frame, cut, QRect(1280, 0, 1024, 768)),
              QRect(1260, -66, 1024 + 29, 768 + 100));
}

TEST(FrameLayoutTest, EdgesUnderThePointer)
{
    const QSize size(970, 630);
    constexpr unsigned L = static_cast<unsigned>(TEdge::kLeft);
    constexpr unsigned R = static_cast<unsigned>(TEdge::kRight);
    constexpr unsigned T = static_cast<unsigned>(TEdge::kTop);
    constexpr unsigned B = static_cast<unsigned>(TEdge::kBottom);
    struct TCase
    {
        QPoint point;
        unsigned edges;
    };
    // The cases show a border band 4 pixels deep, such as x 0 to 3 or x 966 to 969. Near a corner
    // the band reaches 8 pixels along the edge: (7, 2) is left and top, but (8, 2) is top only.
    // Points outside the size give 0.
    const TCase cases[] = {
        {{100, 100}, 0},     {{4, 4}, 0},       {{3, 100}, L},     {{0, 100}, L},   {{966, 100}, R},
        {{969, 100}, R},     {{500, 0}, T},     {{500, 3}, T},     {{500, 626}, B}, {{500, 629}, B},
        {{0, 0}, L | T},     {{7, 2}, L | T},   {{2, 7}, L | T},   {{8, 2}, T},     {{969, 629}, R | B},
        {{962, 628}, R | B}, {{1, 625}, L | B}, {{968, 3}, R | T}, {{-1, 100}, 0},  {{970, 100}, 0},
    };
    for (const TCase& c : cases)
    {
        EXPECT_EQ(HitEdges(c.point, size), c.edges) << c.point.x() << "," << c.point.y();
    }
}

TEST(FrameLayoutTest, ResizeByDraggingKeepsTheOppositeEdgeAndTheLimits)
{
    constexpr unsigned L = static_cast<unsigned>(TEdge::kLeft);
    constexpr unsigned R = static_cast<unsigned>(TEdge::kRight);
    constexpr unsigned T = static_cast<unsigned>(TEdge::kTop);
    constexpr unsigned B = static_cast<unsigned>(TEdge::kBottom);
    const QRect start(100, 100, 970, 630);
    const QSize minimum(500, 500);
    const QSize maximum(2560, 2048);
    struct TCase
    {
        unsigned edges;
        QPoint delta;
        QRect expected;
    };
    // Dragging a left or top edge moves the origin and keeps the opposite edge. In the minimum
    // case a left drag of 800 would leave 170 pixels, so the width is held at 500 and x becomes
    // 1070 − 500 = 570. With edges 0 nothing changes.
    const TCase cases[] = {
        {R, {50, 0}, {100, 100, 1020, 630}},     {B, {0, -30}, {100, 100, 970, 600}},
        {L, {20, 0}, {120, 100, 950, 630}},      {T, {0, -40}, {100, 60, 970, 670}},
        {L | T, {-10, -10}, {90, 90, 980, 640}}, {R | B, {-1000, -1000}, {100, 100, 500, 500}}, // minimum
        {L, {800, 0}, {570, 100, 500, 630}},   // minimum, right edge kept
        {R, {5000, 0}, {100, 100, 2560, 630}}, // maximum
        {0, {50, 50}, {100, 100, 970, 630}},
    };
    for (const TCase& c : cases)
    {
        EXPECT_EQ(ResizeByDrag(start, c.edges, c.delta, minimum, maximum), c.expected) << c.edges;
    }
}

} // namespace
