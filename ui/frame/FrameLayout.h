#pragma once

#include <QRect>
#include <QRegion>
#include <QSize>

namespace qm::frame
{

/// Width of the frame's own border on every side: a 970 x 630 window has a
/// 962 x 622 client area.
inline constexpr int kBorder = 4;
/// Preferred window size, shrunk to the work area.
inline constexpr int kPreferredWidth = 970;
inline constexpr int kPreferredHeight = 630;
/// Minimum tracking size.
inline constexpr int kMinimumWidth = 500;
inline constexpr int kMinimumHeight = 500;
/// What a maximised window reaches beyond the work area on every side, so
/// its sizing border lies just outside it.
inline constexpr int kEdge = 2;
/// Heights and widths of the fixed parts around the panes.
inline constexpr int kTitleBarHeight = 35;
inline constexpr int kBottomBarHeight = 30;
inline constexpr int kSideBorderWidth = 5;
/// Width the left pane gives up in full-screen mode besides its own.
inline constexpr int kFullScreenLeftCut = 11;
/// Main bar height when the tab image cannot be loaded.
inline constexpr int kFallbackMainBarHeight = 28;

/// Positions of the seven splitters when the layout is first applied.
struct TSplitterPositions
{
    int root = 0;
    int body = 0;
    int middle = 0;
    int inner = 0;
    int columns = 0;
    int centre = 0;
    int mainColumn = 0;

    bool operator==(const TSplitterPositions&) const = default;
};

/// The layout table for a client area of clientWidth x clientHeight.
TSplitterPositions ComputeSplitterPositions(int clientWidth, int clientHeight, bool catalogueReachable,
                                            int mainBarHeight);

/// The window rectangle at creation: the preferred size shrunk to the work
/// area, centred in it (offsets rounded down).
QRect PlaceInWorkArea(const QRect& workArea);

/// The maximised window rectangle: the work area enlarged by kEdge.
QRect MaximizedGeometry(const QRect& workArea);

/// The window shape for a window of width x height: rounded top corners,
/// square bottom corners. In window coordinates.
QRegion WindowRegion(int width, int height);

/// How many pixels row y (0 to 3) of the window's shape gives up at each end
/// to round the top corners; 0 for every other row.
int CornerInset(int row);

/// The full-screen window rectangle: the frame is moved so that `cut` (the
/// columns splitter's rectangle without the main bar and the left margin, in
/// the same coordinates as `frame`) covers `screen` exactly.
QRect FullScreenGeometry(const QRect& frame, const QRect& cut, const QRect& screen);

/// Sides of the window under a point (window coordinates) for resizing by
/// the border; no side when the point lies inside the client area.
enum class TEdge : unsigned
{
    kNone = 0,
    kLeft = 1,
    kRight = 2,
    kTop = 4,
    kBottom = 8,
};
unsigned HitEdges(const QPoint& point, const QSize& window);

/// A resize by dragging: the window rectangle `start` with its edges moved by
/// `delta`, keeping the size within minimum and maximum (the edge opposite a
/// dragged one stays put).
QRect ResizeByDrag(const QRect& start, unsigned edges, const QPoint& delta, const QSize& minimum,
                   const QSize& maximum);

} // namespace qm::frame
