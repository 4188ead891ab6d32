/*
 * Pure geometry for the frame window: splitter positions for its panes, the start and maximized
 * rectangles, a window region with rounded top corners, the full-screen rectangle, and the edge
 * hit test and drag resize. None of the functions keep state. Each one takes sizes, points or
 * rectangles and returns a new value from them and the frame's constants.
 */
#include "ui/frame/FrameLayout.h"

#include <algorithm>

namespace qm::frame
{

namespace
{
/// Pixels along an edge, counted from a corner, that resize both sides.
constexpr int kCornerZone = 8;
} // namespace

TSplitterPositions ComputeSplitterPositions(int clientWidth, int clientHeight, bool catalogueReachable,
                                            int mainBarHeight)
{
    const int width = clientWidth;
    const int height = clientHeight;
    TSplitterPositions positions;
    positions.root = kTitleBarHeight;
    // The body is the height left after the title and bottom bars, never negative.
    positions.body = std::max(0, height - kTitleBarHeight - kBottomBarHeight);
    positions.middle = kSideBorderWidth;
    positions.inner = std::max(0, width - 2 * kSideBorderWidth);
    if (!catalogueReachable)
    {
        // Neither the left pane nor the side pane get any width.
        positions.columns = 0;
        positions.centre = std::max(0, width - 10);
    }
    else if (width >= 630)
    {
        // Width 1000 gives columns of 185 with a centre of 590; width 600 falls to the next branch
        // and gives a centre of 560.
        positions.columns = (width - 630) / 2;
        positions.centre = 590;
    }
    else
    {
        positions.columns = 0;
        positions.centre = width - 40;
    }
    positions.mainColumn = mainBarHeight;
    return positions;
}

QRect PlaceInWorkArea(const QRect& workArea)
{
    // A work area smaller than the preferred size gives that whole dimension, at offset 0.
    const int width = std::min(workArea.width(), kPreferredWidth);
    const int height = std::min(workArea.height(), kPreferredHeight);
    // Both differences are non-negative, so division rounds down.
    return QRect(workArea.x() + (workArea.width() - width) / 2,
                 workArea.y() + (workArea.height() - height) / 2, width, height);
}

QRect MaximizedGeometry(const QRect& workArea)
{
    // Grows the rectangle by kEdge on every side, so the frame's edges lie outside the work area.
    return workArea.adjusted(-kEdge, -kEdge, kEdge, kEdge);
}

int CornerInset(int row)
{
    // Rows 0 to 3 of a 9 x 9 corner ellipse; the border painting sets the
    // orange pixels that outline this shape.
    static constexpr int kInsets[] = {4, 2, 1, 1};
    // Rows outside 0 to 3 have no inset.
    return row >= 0 && row < 4 ? kInsets[row] : 0;
}

QRegion WindowRegion(int width, int height)
{
    QRegion region;
    if (width <= 0 || height <= 0)
    {
        return region;
    }
    // For width 100, row 0 spans x 4 to 96, row 1 spans 2 to 98, and rows 2 and 3 span 1 to 99;
    // every row below that is full width. A window under 4 rows high keeps only its first rows.
    const int rounded = std::min(4, height);
    for (int row = 0; row < rounded; ++row)
    {
        const int inset = CornerInset(row);
        // A row that is narrower than both insets together is left out.
        if (width > 2 * inset)
        {
            region += QRect(inset, row, width - 2 * inset, 1);
        }
    }
    if (height > rounded)
    {
        region += QRect(0, rounded, width, height - rounded);
    }
    return region;
}

QRect FullScreenGeometry(const QRect& frame, const QRect& cut, const QRect& screen)
{
    // Right and bottom are exclusive here: x + width.
    const int left = frame.x() - (cut.x() - screen.x());
    const int top = frame.y() - (cut.y() - screen.y());
    const int right = frame.x() + frame.width() + (screen.x() + screen.width()) - (cut.x() + cut.width());
    const int bottom = frame.y() + frame.height() + (screen.y() + screen.height()) - (cut.y() + cut.height());
    return QRect(left, top, right - left, bottom - top);
}

unsigned HitEdges(const QPoint& point, const QSize& window)
{
    const int x = point.x();
    const int y = point.y();
    const int w = window.width();
    const int h = window.height();
    // Points outside the window hit no edge.
    if (x < 0 || y < 0 || x >= w || y >= h)
    {
        return 0;
    }
    const bool onLeft = x < kBorder;
    const bool onRight = x >= w - kBorder;
    const bool onTop = y < kBorder;
    const bool onBottom = y >= h - kBorder;
    if (!onLeft && !onRight && !onTop && !onBottom)
    {
        return 0;
    }
    unsigned edges = 0;
    // A point on the top or bottom band within 8 pixels of the left also counts as left, so (3,0)
    // gives left and top.
    if (onLeft || ((onTop || onBottom) && x < kCornerZone))
    {
        edges |= static_cast<unsigned>(TEdge::kLeft);
    }
    if (onRight || ((onTop || onBottom) && x >= w - kCornerZone))
    {
        edges |= static_cast<unsigned>(TEdge::kRight);
    }
    if (onTop || ((onLeft || onRight) && y < kCornerZone))
    {
        edges |= static_cast<unsigned>(TEdge::kTop);
    }
    if (onBottom || ((onLeft || onRight) && y >= h - kCornerZone))
    {
        edges |= static_cast<unsigned>(TEdge::kBottom);
    }
    // A very narrow window could be on both sides at once; the left wins.
    if ((edges & static_cast<unsigned>(TEdge::kLeft)) != 0)
    {
        edges &= ~static_cast<unsigned>(TEdge::kRight);
    }
    if ((edges & static_cast<unsigned>(TEdge::kTop)) != 0)
    {
        edges &= ~static_cast<unsigned>(TEdge::kBottom);
    }
    return edges;
}

QRect ResizeByDrag(const QRect& start, unsigned edges, const QPoint& delta, const QSize& minimum,
                   const QSize& maximum)
{
    int left = start.x();
    int top = start.y();
    int right = start.x() + start.width();
    int bottom = start.y() + start.height();
    const auto clampSize = [](int size, int low, int high)
    { return std::clamp(size, low, std::max(low, high)); };
    if ((edges & static_cast<unsigned>(TEdge::kLeft)) != 0)
    {
        // The right edge stays fixed. For start x 100 with width 500, delta -50 gives a size of
        // 550 and left 50. With delta +400 the size 200 is clamped to a minimum of 300, giving
        // left 300.
        left = right - clampSize(right - (left + delta.x()), minimum.width(), maximum.width());
    }
    else if ((edges & static_cast<unsigned>(TEdge::kRight)) != 0)
    {
        right = left + clampSize(right + delta.x() - left, minimum.width(), maximum.width());
    }
    if ((edges & static_cast<unsigned>(TEdge::kTop)) != 0)
    {
        top = bottom - clampSize(bottom - (top + delta.y()), minimum.height(), maximum.height());
    }
    else if ((edges & static_cast<unsigned>(TEdge::kBottom)) != 0)
    {
        bottom = top + clampSize(bottom + delta.y() - top, minimum.height(), maximum.height());
    }
    return QRect(left, top, right - left, bottom - top);
}

} // namespace qm::frame
