/*
 * Makes a frameless top-level QWidget sizable by its own border. Every resize rebuilds the window
 * mask from frame::WindowRegion, and every paint draws the border between rect() and ClientRect().
 * Mouse handling goes through frame::HitEdges: moves set a sizing cursor, and a left press on the
 * border first offers the resize to the window manager. If the window manager refuses, the press
 * records its start in TImpl, later moves apply frame::ResizeByDrag to that start, and a release
 * clears it. Sizable() gates the press, the cursor and the double click.
 */
#include "ui/frame/FramelessWindow.h"

#include "ui/controls/DrawContext.h"
#include "ui/frame/FrameLayout.h"
#include "ui/frame/FramePainter.h"
#include "ui/frame/SysCommand.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QWindow>

namespace qm
{

namespace
{

// Turns a TEdge into its bit so that sets of edges can be tested with &.
constexpr unsigned Bit(frame::TEdge edge)
{
    return static_cast<unsigned>(edge);
}

// Maps the TEdge bit set to Qt::Edges for startSystemResize. kLeft | kTop (5) becomes Qt::LeftEdge
// | Qt::TopEdge, and 0 gives no edges.
Qt::Edges ToQtEdges(unsigned edges)
{
    Qt::Edges result;
    if ((edges & Bit(frame::TEdge::kLeft)) != 0)
    {
        result |= Qt::LeftEdge;
    }
    if ((edges & Bit(frame::TEdge::kRight)) != 0)
    {
        result |= Qt::RightEdge;
    }
    if ((edges & Bit(frame::TEdge::kTop)) != 0)
    {
        result |= Qt::TopEdge;
    }
    if ((edges & Bit(frame::TEdge::kBottom)) != 0)
    {
        result |= Qt::BottomEdge;
    }
    return result;
}

} // namespace

/// A resize that follows the mouse: the sides dragged, the window rectangle
/// and the mouse position when it began.
struct GFramelessWindow::TImpl
{
    // Nonzero only while a resize that follows the mouse is running; the move handler tests it.
    unsigned dragEdges = 0;
    QRect dragStart;
    // Kept in global coordinates because the window moves while its left or top edge is dragged,
    // and local positions would shift with it.
    QPoint dragOrigin;
};

GFramelessWindow::GFramelessWindow()
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint), m_impl(std::make_unique<TImpl>())
{
    // Mouse tracking delivers moves without a pressed button, which the sizing cursor over the
    // border needs.
    setMouseTracking(true);
}

GFramelessWindow::~GFramelessWindow() = default;

void GFramelessWindow::PlaceInWorkArea(const QRect& workArea)
{
    setMinimumSize(frame::kMinimumWidth, frame::kMinimumHeight);
    if (QScreen* screen = QGuiApplication::primaryScreen())
    {
        const QSize screenSize = screen->size();
        // Without a primary screen the maximum size is left as it was.
        setMaximumSize(2 * screenSize.width(), 2 * screenSize.height());
    }
    if (workArea.isValid())
    {
        setGeometry(frame::PlaceInWorkArea(workArea));
    }
    else
    {
        resize(frame::kPreferredWidth, frame::kPreferredHeight);
    }
}

void GFramelessWindow::ShowAfter(std::chrono::milliseconds delay)
{
    // With this as the context object, the timer does nothing if the window is destroyed before
    // the delay runs out.
    QTimer::singleShot(delay, this,
                       [this]()
                       {
                           // The window itself has the focus when it becomes
                           // active, not the first edit inside it.
                           if (focusWidget() == nullptr)
                           {
                               setFocus(Qt::ActiveWindowFocusReason);
                           }
                           show();
                           raise();
                           activateWindow();
                       });
}

QRect GFramelessWindow::ClientRect() const
{
    return rect().adjusted(frame::kBorder, frame::kBorder, -frame::kBorder, -frame::kBorder);
}

Qt::CursorShape GFramelessWindow::CursorFor(unsigned edges)
{
    const bool horizontal = (edges & (Bit(frame::TEdge::kLeft) | Bit(frame::TEdge::kRight))) != 0;
    const bool vertical = (edges & (Bit(frame::TEdge::kTop) | Bit(frame::TEdge::kBottom))) != 0;
    if (horizontal && vertical)
    {
        // Left plus top and right plus bottom share the backslash-diagonal cursor; right plus top
        // and left plus bottom get the slash one.
        const bool mainDiagonal = edges == (Bit(frame::TEdge::kLeft) | Bit(frame::TEdge::kTop)) ||
                                  edges == (Bit(frame::TEdge::kRight) | Bit(frame::TEdge::kBottom));
        return mainDiagonal ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor;
    }
    if (horizontal)
    {
        return Qt::SizeHorCursor;
    }
    if (vertical)
    {
        return Qt::SizeVerCursor;
    }
    return Qt::ArrowCursor;
}

bool GFramelessWindow::Sizable() const
{
    return true;
}

void GFramelessWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The mask depends on the size, so it is rebuilt on every resize to keep the top corners
    // rounded at the new width.
    setMask(frame::WindowRegion(width(), height()));
}

void GFramelessWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    GDrawContext dc(painter);
    PaintFrameBorders(dc, rect(), ClientRect());
}

void GFramelessWindow::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !Sizable())
    {
        QWidget::mousePressEvent(event);
        return;
    }
    // A press inside the client area hits no edges and goes on to the base class.
    const unsigned edges = frame::HitEdges(event->position().toPoint(), size());
    if (edges == 0)
    {
        QWidget::mousePressEvent(event);
        return;
    }
    // The window manager resizes when it can; otherwise follow the mouse.
    if (windowHandle() != nullptr && windowHandle()->startSystemResize(ToQtEdges(edges)))
    {
        // The window manager now owns the resize, so no drag state is kept.
        return;
    }
    m_impl->dragEdges = edges;
    m_impl->dragStart = geometry();
    m_impl->dragOrigin = event->globalPosition().toPoint();
}

void GFramelessWindow::mouseMoveEvent(QMouseEvent* event)
{
    if (m_impl->dragEdges != 0)
    {
        // The rectangle is always computed from the start rectangle and the total delta, so
        // clamping in one step does not build up. Dragging the right edge 30 pixels to the right
        // gives the start width plus 30, within minimumSize and maximumSize.
        const QPoint delta = event->globalPosition().toPoint() - m_impl->dragOrigin;
        setGeometry(
            frame::ResizeByDrag(m_impl->dragStart, m_impl->dragEdges, delta, minimumSize(), maximumSize()));
        return;
    }
    const unsigned edges = Sizable() ? frame::HitEdges(event->position().toPoint(), size()) : 0;
    setCursor(CursorFor(edges));
    QWidget::mouseMoveEvent(event);
}

void GFramelessWindow::mouseReleaseEvent(QMouseEvent* event)
{
    // Any button release ends a resize that follows the mouse.
    m_impl->dragEdges = 0;
    QWidget::mouseReleaseEvent(event);
}

void GFramelessWindow::mouseDoubleClickEvent(QMouseEvent* event)
{
    // A double click on the top sizing border maximises a window that is not
    // maximised.
    const unsigned edges = frame::HitEdges(event->position().toPoint(), size());
    // Only the top edge on its own counts; a corner such as top plus left does not maximise.
    if (event->button() == Qt::LeftButton && edges == Bit(frame::TEdge::kTop) && Sizable())
    {
        PostSysCommand(this, syscommand::kMaximize);
        return;
    }
    QWidget::mouseDoubleClickEvent(event);
}

void GFramelessWindow::leaveEvent(QEvent* event)
{
    // The cursor is kept while a resize follows the mouse, even when the mouse leaves the window.
    if (m_impl->dragEdges == 0)
    {
        unsetCursor();
    }
    QWidget::leaveEvent(event);
}

} // namespace qm
