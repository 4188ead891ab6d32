/*
 * Checks the frame gradient colour function, the pens and drawing primitives of GDrawContext, how
 * bars placed inside a frame window continue one gradient at any depth of nesting, and the four
 * frame border painters. Each test paints onto an image or widget whose background is the marker
 * colour (1, 2, 3), so any pixel left unpainted can be told apart. Painted pixels are then
 * compared with FrameGradientColour for the same row and height, or with the fixed pen colours.
 * SeamTest builds a 200 x 120 frame widget and registers it with the recording callback before any
 * bar is created on it. FramePainterTest runs each border painter on three window and client
 * rectangles.
 */
#include "ui/controls/DrawContext.h"

#include "tests/support/WidgetTestSupport.h"
#include "ui/frame/EmptyBar.h"
#include "ui/frame/FramePainter.h"

#include <QPainter>
#include <gtest/gtest.h>

namespace qm
{
namespace
{

using test::Pixel;

// A QApplication must exist before any widget, pixmap or painter is made, so SetUp ensures one for
// every test of this fixture.
class DrawContextTest : public test::GWidgetTest
{
protected:
    void SetUp() override { test::EnsureApplication(); }
};

// One expected colour: the colour at the given row of a gradient of the given height.
struct GradientCase
{
    int height;
    // Counted from the gradient's own top, from 0 to height - 1.
    int row;
    QRgb colour;
};

// Spot values of the gradient: band ends, band middles, the last rows.
const GradientCase kGradientCases[] = {
    // 20 rows: one band from gradient top towards cream.
    {20, 0, qRgb(250, 144, 14)},
    {20, 10, qRgb(252, 193, 117)},
    {20, 19, qRgb(254, 238, 210)},
    // 60 rows: top -> middle over 23 rows, then middle -> cream to the end.
    {60, 0, qRgb(250, 144, 14)},
    {60, 23, qRgb(253, 195, 78)},
    {60, 30, qRgb(253, 204, 105)},
    {60, 59, qRgb(254, 241, 217)},
    // 100 rows: the second band ends at row 77, cream after it.
    {100, 0, qRgb(250, 144, 14)},
    {100, 23, qRgb(253, 195, 78)},
    {100, 50, qRgb(254, 219, 149)},
    {100, 77, qRgb(255, 243, 221)},
    {100, 99, qRgb(255, 243, 221)},
};

TEST_F(DrawContextTest, GradientColourAtRows)
{
    for (const GradientCase& c : kGradientCases)
    {
        // qRgb gives an opaque colour, so comparing rgb() also requires an alpha of 0xFF.
        EXPECT_EQ(FrameGradientColour(c.row, c.height).rgb(), c.colour)
            << "height " << c.height << " row " << c.row;
    }
}

TEST_F(DrawContextTest, GradientHasOneTwoOrThreeBands)
{
    // Where the middle colour is reached exactly tells the bands apart: only
    // with two or more bands is row 23 the middle stop; only with three are
    // the rows from 77 on plain cream.
    const QRgb middle = qRgb(253, 195, 78);
    // Neither stop may appear at any of the 20 rows, which shows that a 20-row gradient never
    // leaves its first band.
    const QRgb cream = qRgb(255, 243, 221);
    for (int row = 0; row < 20; ++row)
    {
        EXPECT_NE(FrameGradientColour(row, 20).rgb(), middle);
        EXPECT_NE(FrameGradientColour(row, 20).rgb(), cream);
    }
    // With 60 rows the first band ends exactly at row 23, which is therefore the middle stop
    // itself.
    EXPECT_EQ(FrameGradientColour(23, 60).rgb(), middle);
    for (int row = 0; row < 60; ++row)
    {
        EXPECT_NE(FrameGradientColour(row, 60).rgb(), cream) << row;
    }
    // Row 76 of a 100-row gradient is still inside the second band, just short of cream.
    EXPECT_NE(FrameGradientColour(76, 100).rgb(), cream);
    for (int row = 77; row < 100; ++row)
    {
        EXPECT_EQ(FrameGradientColour(row, 100).rgb(), cream) << row;
    }
    // The band boundaries: 23 rows is still one band, 24 two, 77 two, 78 three.
    EXPECT_NE(FrameGradientColour(22, 23).rgb(), middle);
    // A height of 24 makes row 23 its last row, and that row is already the middle stop, so a
    // second band has begun.
    EXPECT_EQ(FrameGradientColour(23, 24).rgb(), middle);
    EXPECT_NE(FrameGradientColour(76, 77).rgb(), cream);
    EXPECT_EQ(FrameGradientColour(77, 78).rgb(), cream);
}

TEST_F(DrawContextTest, GradientChangesSteadilyWithinABand)
{
    // Green rises monotonically through every band of a 100-row gradient.
    for (int row = 1; row < 100; ++row)
    {
        // EXPECT_GE rather than GT, because the cream rows 77 to 99 of a 100-row gradient keep the
        // same green.
        EXPECT_GE(FrameGradientColour(row, 100).green(), FrameGradientColour(row - 1, 100).green()) << row;
    }
}

TEST_F(DrawContextTest, FillFrameGradientPaintsEveryRowForHeights20_60_100)
{
    for (int height : {20, 60, 100})
    {
        // Twelve columns wide and ten rows taller than the gradient, so the rows above and below
        // the fill and the columns beside it stay marker.
        QImage image(12, height + 10, QImage::Format_RGB32);
        image.fill(QColor(1, 2, 3));
        {
            QPainter painter(&image);
            GDrawContext dc(painter);
            // The fill covers columns 2 to 9 and rows 5 to 4 + height, so the right and bottom
            // values are exclusive. For height 20 that is rows 5 to 24, and rows 25 to 29 stay
            // marker.
            dc.FillFrameGradient(2, 5, 10, 5 + height);
        }
        for (int y = 0; y < image.height(); ++y)
        {
            const bool inside = y >= 5 && y < 5 + height;
            // Image row y maps to gradient row y - 5, so the gradient starts at the top of the
            // fill, not at the top of the image.
            const QRgb expected = inside ? FrameGradientColour(y - 5, height).rgb() : qRgb(1, 2, 3);
            EXPECT_EQ(Pixel(image, 5, y), expected) << "height " << height << " row " << y;
            // Column 1 lies left of the fill and column 10 is its exclusive right edge, so both
            // must keep the marker.
            EXPECT_EQ(Pixel(image, 1, y), qRgb(1, 2, 3));
            EXPECT_EQ(Pixel(image, 10, y), qRgb(1, 2, 3));
        }
        for (const GradientCase& c : kGradientCases)
        {
            if (c.height == height)
            {
                // Column 9 is the last painted column, so the spot values hold across the full
                // width of the fill.
                EXPECT_EQ(Pixel(image, 9, 5 + c.row), c.colour) << "height " << height << " row " << c.row;
            }
        }
    }
}

TEST_F(DrawContextTest, PrimitivesUseThePensColoursAndExclusiveEnds)
{
    QImage image(20, 12, QImage::Format_RGB32);
    image.fill(QColor(1, 2, 3));
    {
        QPainter painter(&image);
        GDrawContext dc(painter);
        // The four pen colours; the checks below depend on these exact values.
        EXPECT_EQ(dc.BorderPen().color().rgb(), qRgb(254, 146, 8));
        EXPECT_EQ(dc.LightPen().color().rgb(), qRgb(255, 197, 92));
        EXPECT_EQ(dc.TitleLine1Pen().color().rgb(), qRgb(245, 172, 76));
        EXPECT_EQ(dc.TitleLine2Pen().color().rgb(), qRgb(254, 234, 192));
        // The same address on two calls shows that the pen is built once and then handed out by
        // reference.
        EXPECT_EQ(&dc.BorderPen(), &dc.BorderPen()); // made once
        // The checks below show that the border covers x 1 to 7 and y 1 to 5, with right and
        // bottom exclusive, and that its inside is expected to be white.
        dc.BorderRect(1, 1, 8, 6);
        // The pixels checked place the first title line on row 8 and the second on row 9, from x
        // 10 to 14; x 15 is the exclusive end and stays marker.
        dc.TitleLines(10, 15, 8);
        // A 2 x 2 rectangle at (16, 0), so pixel (17, 1) is its last pixel and must be cream.
        dc.CreamFill(QRect(16, 0, 2, 2));
    }
    EXPECT_EQ(Pixel(image, 1, 1), qRgb(254, 146, 8));
    EXPECT_EQ(Pixel(image, 7, 5), qRgb(254, 146, 8));
    EXPECT_EQ(Pixel(image, 4, 3), qRgb(255, 255, 255));
    EXPECT_EQ(Pixel(image, 8, 3), qRgb(1, 2, 3));
    EXPECT_EQ(Pixel(image, 4, 6), qRgb(1, 2, 3));
    EXPECT_EQ(Pixel(image, 10, 8), qRgb(245, 172, 76));
    EXPECT_EQ(Pixel(image, 14, 9), qRgb(254, 234, 192));
    EXPECT_EQ(Pixel(image, 15, 8), qRgb(1, 2, 3));
    EXPECT_EQ(Pixel(image, 17, 1), qRgb(255, 243, 221));
}

// A frame window with bars placed at several depths of nesting.
class SeamTest : public DrawContextTest
{
protected:
    void SetUp() override
    {
        DrawContextTest::SetUp();
        frame.resize(200, 120);
        // The recording callback is told which widget is the frame window; bars created with this
        // callback paint their gradient against that frame.
        callback.SetFrame(&frame);
    }

    QWidget frame;
    test::GRecordingCommandCallback callback;
};

TEST_F(SeamTest, AdjacentBarsJoinIntoOneGradient)
{
    // Both bars get the same callback, so both paint against the same frame.
    GEmptyBar upper(&callback, false, false);
    GEmptyBar lower(&callback, false, false);
    // The holder puts the lower bar one level deeper in the tree, at frame rows 40 to 119, while
    // its own geometry starts at 0.
    QWidget holder(&frame); // lower bar sits one level deeper
    holder.setGeometry(0, 40, 200, 80);
    ASSERT_TRUE(upper.Create(&frame));
    ASSERT_TRUE(lower.Create(&holder));
    upper.Window()->setGeometry(0, 0, 200, 40);
    lower.Window()->setGeometry(0, 0, 200, 80);

    // grab() renders the frame together with all of its children, so this one image holds both
    // bars.
    const QImage image = frame.grab().toImage();
    for (int y = 0; y < 120; ++y)
    {
        // Each row of the frame must match row y of one 120-row gradient, which shows that every
        // bar colours by its row in the frame rather than by its row in its own widget.
        EXPECT_EQ(Pixel(image, 100, y), FrameGradientColour(y, 120).rgb()) << "row " << y;
    }
    // The seam rows: last row of the upper bar, first row of the lower one.
    EXPECT_EQ(Pixel(image, 10, 39), FrameGradientColour(39, 120).rgb());
    EXPECT_EQ(Pixel(image, 10, 40), FrameGradientColour(40, 120).rgb());
}

TEST_F(SeamTest, BarSpanCoversTheFramesFullHeight)
{
    QWidget holder(&frame);
    holder.setGeometry(5, 30, 150, 60);
    QWidget bar(&holder);
    bar.setGeometry(10, 20, 50, 10);
    const GEdges span = FrameGradientSpan(bar, frame);
    // The bar sits at frame row 50 (30 from the holder plus 20 within it). The frame's top is
    // therefore at -50 and its bottom at 120 - 50 = 70 relative to the bar, and Height() gives the
    // frame's full 120 rows.
    EXPECT_EQ(span, (GEdges{0, -50, 50, 70}));
    EXPECT_EQ(span.Height(), 120);
}

TEST_F(SeamTest, BarsMatchTheFramesOwnSideBorders)
{
    // The frame paints its left border over its own full height; a bar inside
    // the client area continues the same rows.
    frame.setContentsMargins(5, 30, 5, 5);
    frame.show();
    GEmptyBar bar(&callback, false, false);
    ASSERT_TRUE(bar.Create(&frame));
    bar.Window()->setGeometry(5, 30, 190, 85);
    QImage border(frame.size(), QImage::Format_RGB32);
    border.fill(QColor(1, 2, 3));
    {
        QPainter painter(&border);
        GDrawContext dc(painter);
        // The left border is painted on its own image, so it can be compared with the bar's
        // rendering.
        PaintFrameLeftBorder(dc, frame.rect(), frame.contentsRect());
    }
    const QImage barImage = test::Render(*bar.Window());
    for (int y = 30; y < 115; ++y)
    {
        // Column 4 lies in the gradient part of the left strip, and bar row y - 30 sits on frame
        // row y. Equal colours mean the bar continues the border rows without a step.
        EXPECT_EQ(Pixel(border, 4, y), Pixel(barImage, 0, y - 30)) << y;
    }
}

TEST_F(SeamTest, BarWithoutFrameWindowLeavesPaintingAlone)
{
    // A recording callback with no frame set; the loop also tries a null callback.
    test::GRecordingCommandCallback noFrame;
    for (GCommandCallback* cb :
         {static_cast<GCommandCallback*>(&noFrame), static_cast<GCommandCallback*>(nullptr)})
    {
        GEmptyBar bar(cb, true, false);
        ASSERT_TRUE(bar.Create(&frame));
        bar.Window()->resize(30, 20);
        const QImage image = test::Render(*bar.Window());
        // The centre keeps the marker colour, so without a frame window the bar paints no
        // gradient.
        EXPECT_EQ(Pixel(image, 15, 10), qRgb(1, 2, 3));
    }
}

// A window rectangle, and the client rectangle inside it that the border painters must leave
// untouched.
struct FrameCase
{
    QRect window;
    QRect client;
};

class FramePainterTest : public test::GWidgetTest, public ::testing::WithParamInterface<FrameCase>
{
protected:
    // Paints one border painter onto a window-sized image filled with the marker colour, so
    // whatever the painter leaves alone stays (1, 2, 3).
    QImage Paint(void (*painter)(GDrawContext&, const QRect&, const QRect&))
    {
        const FrameCase& c = GetParam();
        QImage image(c.window.size(), QImage::Format_RGB32);
        image.fill(QColor(1, 2, 3));
        QPainter p(&image);
        GDrawContext dc(p);
        painter(dc, c.window, c.client);
        return image;
    }
};

// The border pen's colour, the light pen's colour, and the background of every painted image.
const QRgb kOrange = qRgb(254, 146, 8);
const QRgb kLight = qRgb(255, 197, 92);
const QRgb kMarker = qRgb(1, 2, 3);

TEST_P(FramePainterTest, LeftAndRightStrips)
{
    const FrameCase& c = GetParam();
    const int w = c.window.width();
    const int h = c.window.height();
    const int cl = c.client.left();
    // left + width is the exclusive right edge. QRect::right() would give the last column, one
    // less.
    const int cr = c.client.left() + c.client.width();
    const QImage left = Paint(PaintFrameLeftBorder);
    const QImage right = Paint(PaintFrameRightBorder);
    for (int y : {0, h / 2, h - 1})
    {
        EXPECT_EQ(Pixel(left, 0, y), kOrange);
        EXPECT_EQ(Pixel(left, 1, y), kLight);
        EXPECT_EQ(Pixel(left, 2, y), kLight);
        // In the first case cl is 5, so columns 3 and 4 carry the gradient and column 5 is the
        // client.
        for (int x = 3; x < cl; ++x)
        {
            EXPECT_EQ(Pixel(left, x, y), FrameGradientColour(y, h).rgb()) << x << "," << y;
        }
        EXPECT_EQ(Pixel(left, cl, y), kMarker);

        EXPECT_EQ(Pixel(right, w - 1, y), kOrange);
        EXPECT_EQ(Pixel(right, w - 2, y), kLight);
        EXPECT_EQ(Pixel(right, w - 3, y), kLight);
        // Mirrored on the right side: in the first case cr is 195, so columns 195 and 196 carry
        // the gradient, and columns 197 and 198 are light.
        for (int x = cr; x < w - 3; ++x)
        {
            EXPECT_EQ(Pixel(right, x, y), FrameGradientColour(y, h).rgb()) << x << "," << y;
        }
        EXPECT_EQ(Pixel(right, cr - 1, y), kMarker);
    }
}

TEST_P(FramePainterTest, TopStripAndCornerPixels)
{
    const FrameCase& c = GetParam();
    const int w = c.window.width();
    const QImage top = Paint(PaintFrameTopBorder);
    // Row 0 is the orange top edge from column 0 up to w - 2.
    EXPECT_EQ(Pixel(top, 0, 0), kOrange);
    EXPECT_EQ(Pixel(top, w / 2, 0), kOrange);
    EXPECT_EQ(Pixel(top, w - 2, 0), kOrange);
    EXPECT_EQ(Pixel(top, w - 1, 0), kMarker); // the row stops one short
    EXPECT_EQ(Pixel(top, w / 2, 1), kLight);
    EXPECT_EQ(Pixel(top, w / 2, 2), kLight);
    EXPECT_EQ(Pixel(top, 4, 1), kLight);
    // Column 0 of row 1 is left as marker, outside the rounded corner.
    EXPECT_EQ(Pixel(top, 0, 1), kMarker);
    // This equals the colour of gradient row 0, and it fills the top strip from row 3 down to the
    // client's top.
    const QRgb fill = qRgb(250, 144, 14);
    EXPECT_EQ(Pixel(top, w / 2, 3), fill);
    // In the second case the client's top is 8, so only rows 4 to 7 are checked here.
    for (int y = 4; y < c.client.top(); ++y)
    {
        EXPECT_EQ(Pixel(top, 1, y), fill) << y;
        EXPECT_EQ(Pixel(top, w / 2, y), fill) << y;
        EXPECT_EQ(Pixel(top, w - 2, y), fill) << y;
    }
    EXPECT_EQ(Pixel(top, w / 2, c.client.top()), kMarker);
    // The eight pixels that round the corners.
    for (QPoint p : {QPoint(1, 2), QPoint(1, 3), QPoint(2, 1), QPoint(3, 1), QPoint(w - 2, 2),
                     QPoint(w - 2, 3), QPoint(w - 3, 1), QPoint(w - 4, 1)})
    {
        EXPECT_EQ(Pixel(top, p.x(), p.y()), kOrange) << p.x() << "," << p.y();
    }
}

TEST_P(FramePainterTest, BottomStrip)
{
    const FrameCase& c = GetParam();
    const int w = c.window.width();
    const int h = c.window.height();
    // The client's exclusive bottom edge; rows from cb down to h - 4 are cream.
    const int cb = c.client.top() + c.client.height();
    const QImage bottom = Paint(PaintFrameBottomBorder);
    EXPECT_EQ(Pixel(bottom, 0, h - 1), kOrange);
    EXPECT_EQ(Pixel(bottom, w - 2, h - 1), kOrange);
    EXPECT_EQ(Pixel(bottom, w - 1, h - 1), kMarker);
    EXPECT_EQ(Pixel(bottom, 1, h - 2), kLight);
    // The checks show that at row h - 3 the light line reaches w - 3 and column w - 2 stays
    // marker.
    EXPECT_EQ(Pixel(bottom, w - 3, h - 3), kLight);
    EXPECT_EQ(Pixel(bottom, w - 2, h - 3), kMarker);
    // In the first case cb is 95 and h is 100, so rows 95 and 96 are checked.
    for (int y = cb; y < h - 3; ++y)
    {
        EXPECT_EQ(Pixel(bottom, 1, y), qRgb(255, 243, 221)) << y;
        EXPECT_EQ(Pixel(bottom, w - 2, y), qRgb(255, 243, 221)) << y;
    }
    EXPECT_EQ(Pixel(bottom, w / 2, cb - 1), kMarker);
}

TEST_P(FramePainterTest, AllFourLeaveTheClientAreaAlone)
{
    const FrameCase& c = GetParam();
    const QImage all = Paint(PaintFrameBorders);
    for (int y = c.client.top(); y < c.client.top() + c.client.height(); y += 3)
    {
        for (int x = c.client.left(); x < c.client.left() + c.client.width(); x += 3)
        {
            // Sampling every third pixel keeps the scan short; ASSERT stops at the first painted
            // pixel instead of reporting thousands.
            ASSERT_EQ(Pixel(all, x, y), kMarker) << x << "," << y;
        }
    }
    // Painted in the order left, right, top, bottom: the top row wins over the
    // left column at the corner, the left column shows below the top strip.
    EXPECT_EQ(Pixel(all, 1, 3), kOrange);
    // At row 3 the top strip's fill has covered the left strip's light column at x 2.
    EXPECT_EQ(Pixel(all, 2, 3), qRgb(250, 144, 14));
    // Below the top strip, the left strip's orange and light columns show unchanged.
    EXPECT_EQ(Pixel(all, 0, c.client.top() + 1), kOrange);
    EXPECT_EQ(Pixel(all, 1, c.client.top() + 1), kLight);
}

// Three layouts: a deep top strip (35 rows), a thin one (client top at 8), and a wide left margin
// (8 columns) on a small window.
INSTANTIATE_TEST_SUITE_P(Frames, FramePainterTest,
                         ::testing::Values(FrameCase{QRect(0, 0, 200, 100), QRect(5, 35, 190, 60)},
                                           FrameCase{QRect(0, 0, 970, 630), QRect(4, 8, 962, 618)},
                                           FrameCase{QRect(0, 0, 64, 90), QRect(8, 10, 48, 70)}));

} // namespace
} // namespace qm
