#pragma once

#include <QRect>
#include <functional>

class QPainter;
class QWidget;

namespace qm
{

class GCommandCallback;
class GDrawContext;

/// What a bar of the frame window is filled with before anything else.
enum class EBarFill
{
    kFrameGradient, ///< the frame gradient, measured against the frame window
    kCream,         ///< the cream of the bottom bar
    kWindowBase,    ///< the palette's base colour (behind an edit)
};

/// Paints a bar of the frame window: its whole rectangle filled as `fill`
/// says, then `paintOver` (if any) with the same painter. The gradient lines
/// up with the frame window's, so nothing is painted while the command
/// interface gives no frame window.
void PaintFrameBar(QWidget& bar, GCommandCallback* callback, EBarFill fill,
                   const std::function<void(QPainter&, GDrawContext&)>& paintOver = {});

/// Painters of the frame's four outer borders. `window` is the frame's window
/// rectangle and `client` its client rectangle, both in window coordinates
/// (for a frameless top-level widget that draws its border in its contents
/// margins: rect() and contentsRect()). Each paints only its strip between the
/// two rectangles.

/// Border-orange column at the window's left edge, light orange at +1 and +2,
/// the frame gradient (over the window's full height) from +3 to the client left.
void PaintFrameLeftBorder(GDrawContext& dc, const QRect& window, const QRect& client);

/// Mirror image of the left border at the right edge.
void PaintFrameRightBorder(GDrawContext& dc, const QRect& window, const QRect& client);

/// Border-orange top row, two light-orange rows, gradient-top fill down to the
/// client top, and eight border-orange pixels that round the two corners.
void PaintFrameTopBorder(GDrawContext& dc, const QRect& window, const QRect& client);

/// Border-orange bottom row, two light-orange rows above it, cream fill up to
/// the client bottom.
void PaintFrameBottomBorder(GDrawContext& dc, const QRect& window, const QRect& client);

/// All four, in the order left, right, top, bottom.
void PaintFrameBorders(GDrawContext& dc, const QRect& window, const QRect& client);

} // namespace qm
