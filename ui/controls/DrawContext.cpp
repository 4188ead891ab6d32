/*
 * Paints the orange frame theme: a vertical gradient of up to three bands computed row by row,
 * that gradient placed under bars so they continue the frame's, and one-pixel lines and outlines.
 * FrameGradientColour decides each row's colour, and FrameGradientSpan places a bar within the
 * frame's gradient. GDrawContext wraps one QPainter, makes its four pens on demand, and draws rows
 * and lines with fillRect so every pixel gets an exact colour.
 */
#include "ui/controls/DrawContext.h"

#include <QPainter>
#include <QPen>
#include <QWidget>
#include <algorithm>
#include <optional>

namespace qm
{
namespace
{

// Where the gradient's bands change, in rows from its top.
constexpr int kFirstBandEnd = 23;
// Rows 23 to 76 form the middle-to-cream band when the gradient is 78 rows or more.
constexpr int kSecondBandEnd = 77;

// Example: Mix(144, 243, 5, 10) = 144 + 99 * 5 / 10 = 144 + 49 = 193.
int Mix(int from, int to, int step, int steps)
{
    // Same rounding for every channel: truncation toward the start colour.
    return from + (to - from) * step / steps;
}

QColor Interpolate(QRgb from, QRgb to, int step, int steps)
{
    // A zero or negative step count would divide by zero, so the start colour is returned whole.
    if (steps <= 0)
    {
        return QColor(from);
    }
    return QColor(Mix(qRed(from), qRed(to), step, steps), Mix(qGreen(from), qGreen(to), step, steps),
                  Mix(qBlue(from), qBlue(to), step, steps));
}

// The frame draws its own border inside its widget, so the widget's own
// rectangle is its window rectangle; decorations a window manager may add
// around it are not part of the picture.
QRect WindowRectOnScreen(const QWidget& widget)
{
    return QRect(widget.mapToGlobal(QPoint(0, 0)), widget.size());
}

} // namespace

QColor FrameGradientColour(int row, int height)
{
    if (height <= 0)
    {
        return QColor(colour::kGradientTop);
    }
    row = std::clamp(row, 0, height - 1);
    // Short gradients use one band. Example: height 10 and row 5 give RGB(252, 193, 117), halfway
    // from the top colour to cream.
    if (height < kGradientSecondBandHeight)
    {
        return Interpolate(colour::kGradientTop, colour::kCream, row, height);
    }
    if (row < kFirstBandEnd)
    {
        return Interpolate(colour::kGradientTop, colour::kGradientMiddle, row, kFirstBandEnd);
    }
    // Below 78 rows the second band stretches to the bottom. Example: height 50 and row 30
    // interpolate middle to cream at step 7 of 27, while height 100 and row 80 give plain cream.
    const int secondEnd = height >= kGradientThirdBandHeight ? kSecondBandEnd : height;
    if (row < secondEnd)
    {
        return Interpolate(colour::kGradientMiddle, colour::kCream, row - kFirstBandEnd,
                           secondEnd - kFirstBandEnd);
    }
    return QColor(colour::kCream);
}

GEdges FrameGradientSpan(const QWidget& bar, const QWidget& frame)
{
    const QRect frameRect = WindowRectOnScreen(frame);
    const QPoint barTopLeft = bar.mapToGlobal(QPoint(0, 0));
    // The bar's client top plus (frame window top - bar window top), and the
    // same for the bottom edges: the span covers the frame's full height.
    const int top = frameRect.top() - barTopLeft.y();
    const int bottom = frameRect.top() + frameRect.height() - barTopLeft.y();
    return {0, top, bar.width(), bottom};
}

struct GDrawContext::TImpl
{
    explicit TImpl(QPainter& p) : painter(p) {}

    QPainter& painter;
    std::optional<QPen> border;
    std::optional<QPen> light;
    std::optional<QPen> title1;
    std::optional<QPen> title2;

    static const QPen& Lazy(std::optional<QPen>& pen, QRgb rgb)
    {
        if (!pen)
        {
            // Each pen is built once per context and reused by later calls; the returned reference
            // stays valid while the context lives.
            pen.emplace(QColor(rgb), 1, Qt::SolidLine);
        }
        return *pen;
    }

    // Fills [left, right) x [rowFrom, rowTo) with the gradient spanning
    // [top, bottom), one solid row at a time so every pixel has the exact
    // colour of its row.
    void FillRows(int left, int right, int top, int bottom, int rowFrom, int rowTo)
    {
        // height is the gradient's full span. The loop only visits rows inside both [rowFrom,
        // rowTo) and [top, bottom), so rows far outside cost nothing.
        const int height = bottom - top;
        for (int y = std::max(rowFrom, top); y < std::min(rowTo, bottom); ++y)
        {
            painter.fillRect(left, y, right - left, 1, FrameGradientColour(y - top, height));
        }
    }
};

GDrawContext::GDrawContext(QPainter& painter) : m_impl(std::make_unique<TImpl>(painter)) {}

GDrawContext::~GDrawContext() = default;

QPainter& GDrawContext::Painter() const
{
    return m_impl->painter;
}

const QPen& GDrawContext::BorderPen()
{
    return TImpl::Lazy(m_impl->border, colour::kBorderOrange);
}

const QPen& GDrawContext::LightPen()
{
    return TImpl::Lazy(m_impl->light, colour::kLightOrange);
}

const QPen& GDrawContext::TitleLine1Pen()
{
    return TImpl::Lazy(m_impl->title1, colour::kTitleLine1);
}

const QPen& GDrawContext::TitleLine2Pen()
{
    return TImpl::Lazy(m_impl->title2, colour::kTitleLine2);
}

void GDrawContext::FillFrameGradient(int left, int top, int right, int bottom)
{
    if (right <= left || bottom <= top)
    {
        return;
    }
    int rowFrom = top;
    int rowTo = bottom;
    if (m_impl->painter.hasClipping())
    {
        // Only the clip's rows narrow the work. Columns are still filled across [left, right), and
        // the painter clips them.
        const QRect clip = m_impl->painter.clipBoundingRect().toAlignedRect();
        rowFrom = std::max(rowFrom, clip.top());
        rowTo = std::min(rowTo, clip.top() + clip.height());
    }
    m_impl->FillRows(left, right, top, bottom, rowFrom, rowTo);
}

void GDrawContext::FillBarGradient(const QWidget& bar, const QWidget& frame, const QRect& area)
{
    if (area.isEmpty())
    {
        return;
    }
    const GEdges span = FrameGradientSpan(bar, frame);
    // The gradient is taken over the frame-wide span, but the rows are limited to the area, so a
    // bar fills only its own slice.
    m_impl->FillRows(area.left(), area.left() + area.width(), span.top, span.bottom, area.top(),
                     area.top() + area.height());
}

void GDrawContext::BorderRect(int left, int top, int right, int bottom)
{
    if (right <= left || bottom <= top)
    {
        return;
    }
    // A rectangle 2 pixels wide or high has no inside, so only the outline is drawn.
    if (right - left > 2 && bottom - top > 2)
    {
        m_impl->painter.fillRect(left + 1, top + 1, right - left - 2, bottom - top - 2,
                                 QColor(colour::kWhite));
    }
    FrameRect(BorderPen(), left, top, right, bottom);
}

void GDrawContext::FrameRect(const QPen& pen, int left, int top, int right, int bottom)
{
    if (right <= left || bottom <= top)
    {
        return;
    }
    HorizontalLine(pen, left, right, top);
    HorizontalLine(pen, left, right, bottom - 1);
    VerticalLine(pen, left, top, bottom);
    VerticalLine(pen, right - 1, top, bottom);
}

void GDrawContext::CreamFill(const QRect& rect)
{
    m_impl->painter.fillRect(rect, QColor(colour::kCream));
}

void GDrawContext::TitleLines(int left, int right, int y)
{
    HorizontalLine(TitleLine1Pen(), left, right, y);
    HorizontalLine(TitleLine2Pen(), left, right, y + 1);
}

void GDrawContext::HorizontalLine(const QPen& pen, int x1, int x2, int y)
{
    if (x2 > x1)
    {
        // Only the pen's colour is used; a 1-pixel-high fillRect covers exactly the pixels [x1,
        // x2) on row y.
        m_impl->painter.fillRect(x1, y, x2 - x1, 1, pen.color());
    }
}

void GDrawContext::VerticalLine(const QPen& pen, int x, int y1, int y2)
{
    if (y2 > y1)
    {
        m_impl->painter.fillRect(x, y1, 1, y2 - y1, pen.color());
    }
}

void GDrawContext::Pixel(const QPen& pen, int x, int y)
{
    m_impl->painter.fillRect(x, y, 1, 1, pen.color());
}

} // namespace qm
