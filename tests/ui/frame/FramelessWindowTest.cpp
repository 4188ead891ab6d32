// The frameless window on its own: the cursor over each part of the border,
// the client rectangle inside the border, the shape with rounded top corners,
// and the first placement in the work area.

#include "ui/frame/FramelessWindow.h"

#include "tests/support/FrameTestSupport.h"
#include "ui/frame/FrameLayout.h"

#include <gtest/gtest.h>

namespace qm
{
namespace
{

using frame::TEdge;

// ORs the bit of each edge into the one mask that CursorFor takes; an empty list gives 0, which
// the first case maps to the arrow.
constexpr unsigned Edges(std::initializer_list<TEdge> edges)
{
    unsigned bits = 0;
    for (TEdge edge : edges)
        bits |= static_cast<unsigned>(edge);
    return bits;
}

TEST(FramelessWindowTest, CursorForEachPartOfTheBorder)
{
    struct TCase
    {
        unsigned edges;
        Qt::CursorShape cursor;
    };
    // The corners pair up by diagonal: left+top and right+bottom share the falling diagonal,
    // right+top and left+bottom the rising one.
    const TCase cases[] = {
        {0, Qt::ArrowCursor},
        {Edges({TEdge::kLeft}), Qt::SizeHorCursor},
        {Edges({TEdge::kRight}), Qt::SizeHorCursor},
        {Edges({TEdge::kTop}), Qt::SizeVerCursor},
        {Edges({TEdge::kBottom}), Qt::SizeVerCursor},
        {Edges({TEdge::kLeft, TEdge::kTop}), Qt::SizeFDiagCursor},
        {Edges({TEdge::kRight, TEdge::kBottom}), Qt::SizeFDiagCursor},
        {Edges({TEdge::kRight, TEdge::kTop}), Qt::SizeBDiagCursor},
        {Edges({TEdge::kLeft, TEdge::kBottom}), Qt::SizeBDiagCursor},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(GFramelessWindow::CursorFor(c.edges), c.cursor) << "edges " << c.edges;
}

TEST(FramelessWindowTest, ClientInsideTheBorderAndRoundedTopCorners)
{
    test::FrameApplication();
    GFramelessWindow window;
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::FramelessWindowHint));
    window.resize(600, 520);
    window.show();
    test::Drain();
    // The client rectangle is the 600 by 520 window inset by 4 on every side: 600 - 8 = 592 and
    // 520 - 8 = 512.
    EXPECT_EQ(window.ClientRect(), QRect(4, 4, 592, 512));
    const QRegion shape = window.mask();
    // Both top corners fall outside the mask, while the top middle and both bottom corners are
    // inside, so only the top corners are rounded.
    EXPECT_FALSE(shape.contains(QPoint(0, 0)));
    EXPECT_FALSE(shape.contains(QPoint(599, 0)));
    EXPECT_TRUE(shape.contains(QPoint(300, 0)));
    EXPECT_TRUE(shape.contains(QPoint(0, 519)));
    EXPECT_TRUE(shape.contains(QPoint(599, 519)));
}

TEST(FramelessWindowTest, FirstPlacementAndSizeLimits)
{
    test::FrameApplication();
    struct TCase
    {
        const char* name;
        QRect workArea;
        QSize size;
    };
    // The preferred 970 by 630 fits 1280 by 1024 and is kept; an 800 by 600 area is smaller, so
    // the window takes the whole area; an invalid QRect leaves the preferred size.
    const TCase cases[] = {
        {"centred in a large work area", QRect(0, 0, 1280, 1024), QSize(970, 630)},
        {"shrunk to a small work area", QRect(0, 0, 800, 600), QSize(800, 600)},
        {"preferred size without a work area", QRect(), QSize(970, 630)},
    };
    for (const TCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        GFramelessWindow window;
        window.PlaceInWorkArea(c.workArea);
        EXPECT_EQ(window.minimumSize(), QSize(frame::kMinimumWidth, frame::kMinimumHeight));
        EXPECT_EQ(window.size(), c.size);
        // Geometry is compared with frame::PlaceInWorkArea only for a valid area, since an empty
        // QRect gives nothing to place in.
        if (c.workArea.isValid())
        {
            EXPECT_EQ(window.geometry(), frame::PlaceInWorkArea(c.workArea));
        }
    }
}

} // namespace
} // namespace qm
