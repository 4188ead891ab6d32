/*
 * Paints the frame's look: the four border strips between a window rectangle and its client
 * rectangle, and the background of the bars inside the frame. Each border painter works out its
 * strip from the two rectangles and returns at once when the client rectangle reaches that side.
 * It draws only the columns or rows that still lie outside the client area. The top and bottom
 * painters clip to their strip and restore the painter afterwards. PaintFrameBar fills a bar
 * widget in one of three ways and then runs an optional overlay with the same painter.
 */
#include "ui/frame/FramePainter.h"

#include "ui/CommandCallback.h"
#include "ui/controls/DrawContext.h"

#include <QPainter>
#include <QWidget>

namespace qm
{

void PaintFrameLeftBorder(GDrawContext& dc, const QRect& window, const QRect& client)
{
    const GEdges w = GEdges::FromRect(window);
    const GEdges c = GEdges::FromRect(client);
    const int x = w.left;
    // Returns when the client reaches the window's left edge, so a side without a border paints
    // nothing.
    if (c.left <= x)
    {
        return;
    }
    dc.VerticalLine(dc.BorderPen(), x, w.top, w.bottom);
    // Each light column is drawn only while it stays left of the client. With GFramelessWindow's
    // 4-pixel border, columns x, x + 1 and x + 2 all take lines and the gradient starts at x + 3.
    if (x + 1 < c.left)
    {
        dc.VerticalLine(dc.LightPen(), x + 1, w.top, w.bottom);
    }
    if (x + 2 < c.left)
    {
        dc.VerticalLine(dc.LightPen(), x + 2, w.top, w.bottom);
    }
    dc.FillFrameGradient(x + 3, w.top, c.left, w.bottom);
}

void PaintFrameRightBorder(GDrawContext& dc, const QRect& window, const QRect& client)
{
    const GEdges w = GEdges::FromRect(window);
    const GEdges c = GEdges::FromRect(client);
    const int b = w.right;
    if (c.right >= b)
    {
        return;
    }
    // The border line sits at b - 1, so w.right is treated as one past the last column. With a
    // 4-pixel border c.right is b - 4, both light columns are drawn, and the gradient spans
    // c.right to b - 3.
    dc.VerticalLine(dc.BorderPen(), b - 1, w.top, w.bottom);
    if (b - 2 >= c.right)
    {
        dc.VerticalLine(dc.LightPen(), b - 2, w.top, w.bottom);
    }
    if (b - 3 >= c.right)
    {
        dc.VerticalLine(dc.LightPen(), b - 3, w.top, w.bottom);
    }
    dc.FillFrameGradient(c.right, w.top, b - 3, w.bottom);
}

void PaintFrameTopBorder(GDrawContext& dc, const QRect& window, const QRect& client)
{
    const GEdges w = GEdges::FromRect(window);
    const GEdges c = GEdges::FromRect(client);
    if (c.top <= w.top)
    {
        return;
    }
    QPainter& painter = dc.Painter();
    // save and restore bracket the clip so it does not carry over to the bottom painter. Its
    // IntersectClip would otherwise meet this strip and leave nothing to draw.
    painter.save();
    // Nothing of the top strip may spill into the client area.
    painter.setClipRect(QRect(w.left, w.top, w.Width(), c.top - w.top), Qt::IntersectClip);
    dc.HorizontalLine(dc.BorderPen(), w.left, w.right - 1, w.top);
    dc.HorizontalLine(dc.LightPen(), w.left + 1, w.right - 2, w.top + 1);
    dc.HorizontalLine(dc.LightPen(), w.left + 1, w.right - 2, w.top + 2);
    // The fill needs at least one row below the three lines and a non-empty width between the
    // outer columns.
    if (c.top > w.top + 3 && w.right - 1 > w.left + 1)
    {
        painter.fillRect(w.left + 1, w.top + 3, w.right - 1 - (w.left + 1), c.top - (w.top + 3),
                         QColor(colour::kGradientTop));
    }
    const QPen& pen = dc.BorderPen();
    // Two pixels down and two across at each end trace the rounded corners just inside the light
    // rows.
    dc.Pixel(pen, w.left + 1, w.top + 2);
    dc.Pixel(pen, w.left + 1, w.top + 3);
    dc.Pixel(pen, w.left + 2, w.top + 1);
    dc.Pixel(pen, w.left + 3, w.top + 1);
    dc.Pixel(pen, w.right - 2, w.top + 2);
    dc.Pixel(pen, w.right - 2, w.top + 3);
    dc.Pixel(pen, w.right - 3, w.top + 1);
    dc.Pixel(pen, w.right - 4, w.top + 1);
    painter.restore();
}

void PaintFrameBottomBorder(GDrawContext& dc, const QRect& window, const QRect& client)
{
    const GEdges w = GEdges::FromRect(window);
    const GEdges c = GEdges::FromRect(client);
    if (c.bottom >= w.bottom)
    {
        return;
    }
    QPainter& painter = dc.Painter();
    painter.save();
    painter.setClipRect(QRect(w.left, c.bottom, w.Width(), w.bottom - c.bottom), Qt::IntersectClip);
    dc.HorizontalLine(dc.BorderPen(), w.left, w.right - 1, w.bottom - 1);
    dc.HorizontalLine(dc.LightPen(), w.left + 1, w.right - 2, w.bottom - 2);
    dc.HorizontalLine(dc.LightPen(), w.left + 1, w.right - 2, w.bottom - 3);
    // Same guards as the top fill; the cream reaches from the client bottom down to just above the
    // three lines.
    if (w.bottom - 3 > c.bottom && w.right - 1 > w.left + 1)
    {
        dc.CreamFill(QRect(w.left + 1, c.bottom, w.right - 1 - (w.left + 1), w.bottom - 3 - c.bottom));
    }
    painter.restore();
}

void PaintFrameBorders(GDrawContext& dc, const QRect& window, const QRect& client)
{
    // The sides are drawn first over the full window height, so the top and bottom painters draw
    // over them where the strips meet at the corners.
    PaintFrameLeftBorder(dc, window, client);
    PaintFrameRightBorder(dc, window, client);
    PaintFrameTopBorder(dc, window, client);
    PaintFrameBottomBorder(dc, window, client);
}

void PaintFrameBar(QWidget& bar, GCommandCallback* callback, EBarFill fill,
                   const std::function<void(QPainter&, GDrawContext&)>& paintOver)
{
    // Without a callback or a frame window this returns before any painter exists, so the bar gets
    // no fill at all in that paint event.
    QWidget* frame = callback != nullptr ? callback->GetFrameWindow() : nullptr;
    if (frame == nullptr)
        return;
    QPainter painter(&bar);
    GDrawContext dc(painter);
    switch (fill)
    {
    case EBarFill::kFrameGradient:
        dc.FillBarGradient(bar, *frame, bar.rect());
        break;
    case EBarFill::kCream:
        dc.CreamFill(bar.rect());
        break;
    case EBarFill::kWindowBase:
        painter.fillRect(bar.rect(), bar.palette().color(QPalette::Base));
        break;
    }
    // An empty std::function skips the overlay.
    if (paintOver)
        paintOver(painter, dc);
}

} // namespace qm
