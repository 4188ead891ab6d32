#pragma once

#include <QColor>
#include <QRect>
#include <memory>

class QPainter;
class QPen;
class QWidget;

namespace qm
{

/// The colours of the orange theme shared by the frame and its bars.
namespace colour
{
inline constexpr QRgb kBorderOrange = 0xFFFE9208;   ///< RGB(254,146,8): every 1-pixel border and frame line
inline constexpr QRgb kLightOrange = 0xFFFFC55C;    ///< RGB(255,197,92): inner lines of the frame borders
inline constexpr QRgb kGradientTop = 0xFFFA900E;    ///< RGB(250,144,14): top of the frame gradient
inline constexpr QRgb kGradientMiddle = 0xFFFDC34E; ///< RGB(253,195,78): middle stop of the gradient
inline constexpr QRgb kCream = 0xFFFFF3DD;          ///< RGB(255,243,221): gradient bottom and cream fill
inline constexpr QRgb kTitleLine1 = 0xFFF5AC4C;     ///< RGB(245,172,76): first line under the title bar
inline constexpr QRgb kTitleLine2 = 0xFFFEEAC0;     ///< RGB(254,234,192): second line under the title bar
inline constexpr QRgb kKeyGrey = 0xFFC0C0C0;        ///< RGB(192,192,192): transparent key of logo and grips
inline constexpr QRgb kWhite = 0xFFFFFFFF;          ///< inside of a border rectangle
inline constexpr QRgb kAppWorkspace = 0xFFABABAB;   ///< RGB(171,171,171): fill of an empty splitter pane
} // namespace colour

/// A rectangle given by its edges the way the painters take them: left and
/// top included, right and bottom excluded (width = right - left).
struct GEdges
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool IsEmpty() const { return right <= left || bottom <= top; }
    QRect ToRect() const { return QRect(left, top, right - left, bottom - top); }
    static GEdges FromRect(const QRect& r) { return {r.x(), r.y(), r.x() + r.width(), r.y() + r.height()}; }
    bool operator==(const GEdges&) const = default;
};

/// Height from which the frame gradient has its second band (top -> middle,
/// then middle -> cream) and its third (a cream tail).
inline constexpr int kGradientSecondBandHeight = 24;
inline constexpr int kGradientThirdBandHeight = 78;

/// The colour of the frame gradient `row` rows below its top, for a gradient
/// `height` rows high: one band top -> cream up to 23 rows; top -> middle over
/// rows 0..22 then middle -> cream to the bottom from 24 rows; and from 78 rows
/// on middle -> cream ends at row 77 and cream fills the rest. Rows outside
/// 0..height-1 are clamped to the nearest end.
QColor FrameGradientColour(int row, int height);

/// Where a bar's slice of the frame gradient lies, in the bar's own
/// coordinates: the bar's client left and right, with top and bottom moved out
/// so that the gradient spans the frame widget's whole height (the frame draws
/// its border inside its own rectangle). Every bar that paints with this span
/// joins its neighbours, and the frame's side borders, seamlessly.
GEdges FrameGradientSpan(const QWidget& bar, const QWidget& frame);

/// Painting helper for one paint call: the painter and four 1-pixel solid
/// pens (border orange, light orange, title line 1, title line 2), each made
/// on first use and released with the helper.
class GDrawContext
{
public:
    explicit GDrawContext(QPainter& painter);
    ~GDrawContext();
    GDrawContext(const GDrawContext&) = delete;
    GDrawContext& operator=(const GDrawContext&) = delete;

    QPainter& Painter() const;

    const QPen& BorderPen();
    const QPen& LightPen();
    const QPen& TitleLine1Pen();
    const QPen& TitleLine2Pen();

    /// Vertical frame gradient over [left, right) x [top, bottom). Only the
    /// rows inside the painter's device (and clip) are painted, so a span that
    /// reaches far outside the widget costs nothing extra.
    void FillFrameGradient(int left, int top, int right, int bottom);

    /// Fills `area` (bar coordinates) with the bar's slice of the frame's
    /// gradient (see FrameGradientSpan).
    void FillBarGradient(const QWidget& bar, const QWidget& frame, const QRect& area);

    /// 1-pixel border-orange outline of [left, right) x [top, bottom), the
    /// inside filled white.
    void BorderRect(int left, int top, int right, int bottom);

    /// 1-pixel outline only, in the given pen's colour.
    void FrameRect(const QPen& pen, int left, int top, int right, int bottom);

    /// Cream fill of the rectangle.
    void CreamFill(const QRect& rect);

    /// A line in title line 1 at row y and one in title line 2 at row y + 1,
    /// both over [left, right).
    void TitleLines(int left, int right, int y);

    /// Horizontal line at row y over [x1, x2); vertical line at column x over
    /// [y1, y2). Empty ranges draw nothing.
    void HorizontalLine(const QPen& pen, int x1, int x2, int y);
    void VerticalLine(const QPen& pen, int x, int y1, int y2);

    /// A single pixel in the pen's colour.
    void Pixel(const QPen& pen, int x, int y);

private:
    struct TImpl;
    std::unique_ptr<TImpl> m_impl;
};

} // namespace qm
