/*
 * Implements a two-pane splitter. GSplitBar picks a GSplitBarImpl by orientation; that impl
 * creates and deletes a GSplitWidget. The widget reparents the two panes and leaves all position
 * arithmetic to GSplitGeometry. Its entry points call Sync first so the geometry knows the current
 * length along the split axis, and LayOut then places the panes at the position. A drag moves only
 * the geometry and a hatched ghost bar; the panes follow when it ends. Vertical interactive
 * splitters also draw a grip that toggles the side pane. One application-wide filter records the
 * last clicked pane so that focus can be passed on to it.
 */
#include "ui/frame/SplitBar.h"

#include "ui/CommandCallback.h"
#include "ui/controls/DrawContext.h"
#include "ui/controls/Resources.h"
#include "ui/frame/SplitGeometry.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QWidget>
#include <qdrawutil.h>

namespace qm
{
namespace
{

// Height of the band, measured down the bar, where presses and the hand cursor count as being on
// the grip; it is passed to GSplitGeometry::IsInGripBand.
constexpr int kGripHeight = 84;

QPixmap KeyedGrip(int id)
{
    QImage image = LoadImageResource(id);
    if (image.isNull())
    {
        return QPixmap();
    }
    // ARGB32 lets each scan line be read as QRgb values, one per pixel.
    image = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
    {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
        {
            // Compares only the RGB bits, so every pixel of the key colour becomes fully
            // transparent whatever its alpha.
            if ((line[x] & 0x00FFFFFF) == (colour::kKeyGrey & 0x00FFFFFF))
            {
                line[x] = 0;
            }
        }
    }
    return QPixmap::fromImage(image);
}

// The bar outline shown while dragging; the panes move only when the button
// is released.
class GGhostBar : public QWidget
{
public:
    explicit GGhostBar(QWidget* parent) : QWidget(parent)
    {
        // Mouse events pass through the ghost to the splitter below, which keeps receiving the
        // moves of the drag.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        hide();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QBrush(QColor(0, 0, 0), Qt::Dense4Pattern));
    }
};

class GSplitWidget : public QWidget
{
public:
    GSplitWidget(QWidget* parent, bool vertical, bool startAligned, bool fixed, GCommandCallback* callback)
        : QWidget(parent), m_vertical(vertical), m_geom(startAligned, fixed), m_callback(callback),
          m_ghost(new GGhostBar(this))
    {
        setMouseTracking(true);
        // The background is never erased: the bar paints itself, the panes
        // cover the rest.
        setAutoFillBackground(false);
        setFocusPolicy(Qt::ClickFocus);
        // Grips are loaded only where HasGrip can be true; a failed load leaves a null pixmap and
        // so no grip.
        if (m_vertical && m_geom.IsInteractive())
        {
            m_gripClose = KeyedGrip(resource::kGripClose);
            m_gripOpen = KeyedGrip(resource::kGripOpen);
        }
        // Installed once for the whole application, by whichever splitter is built first.
        InstallPaneActivationFilter();
    }

    const GSplitGeometry& Geometry() const
    {
        // The geometry is synced before it is handed out, so callers read values for the current
        // size.
        Sync();
        return m_geom;
    }

    bool IsDragging() const { return m_dragging; }

    void SetPanes(QWidget* first, QWidget* second, int position, bool update)
    {
        Sync();
        // A position of -1 keeps the current one.
        if (position != -1)
        {
            m_geom.SetPosition(position);
        }
        Adopt(0, first);
        Adopt(1, second);
        // With update false the panes are adopted but stay where they are until the next LayOut.
        if (update)
        {
            LayOut();
        }
    }

    void Remember()
    {
        Sync();
        m_geom.Remember();
    }

    void MoveTo(int position)
    {
        Sync();
        m_geom.SetPosition(position);
        LayOut();
    }

    // Places the panes at the position; nothing to place while the position
    // was never set (the first painting sets the middle).
    void LayOut()
    {
        Sync();
        // The bar is repainted even when there is no position yet, so that paintEvent can choose
        // one.
        update();
        if (!m_geom.IsPositionSet())
        {
            return;
        }
        for (int i = 0; i < 2; ++i)
        {
            if (m_panes[i] != nullptr)
            {
                m_panes[i]->setGeometry(PaneRect(i));
            }
        }
    }

    void NoteActivePane(QWidget* pane)
    {
        // Presses in widgets that are not one of this splitter's panes are ignored.
        if (pane == m_panes[0] || pane == m_panes[1])
        {
            // Focus given to the splitter goes on to this pane from now on.
            setFocusProxy(pane);
        }
    }

protected:
    void resizeEvent(QResizeEvent*) override
    {
        // While minimised the layout is left alone; Sync skips the resize too, so the geometry
        // keeps its size from before.
        if (window()->isMinimized())
        {
            return;
        }
        LayOut();
    }

    void paintEvent(QPaintEvent*) override
    {
        Sync();
        if (!m_geom.IsPositionSet())
        {
            // The middle, first used by this painting; the panes follow right
            // after it (not while painting).
            m_geom.EnsurePosition();
            // Setting child geometry is kept out of the paint event by queuing LayOut to run after
            // painting.
            QMetaObject::invokeMethod(
                this, [this] { LayOut(); }, Qt::QueuedConnection);
        }
        QPainter painter(this);
        GDrawContext dc(painter);
        const QRect bar = BarRect();
        QWidget* frame = m_callback != nullptr ? m_callback->GetFrameWindow() : nullptr;
        if (frame != nullptr && !bar.isEmpty())
        {
            dc.FillBarGradient(*this, *frame, bar);
            if (HasGrip())
            {
                const QPixmap& grip = m_geom.ShowsCloseGrip() ? m_gripClose : m_gripOpen;
                const QSize gripSize = LayoutSize(grip);
                // Centres the grip across the bar: a 6-pixel bar with a 4-pixel grip puts it at
                // bar.left() + 1.
                painter.drawPixmap(bar.left() + (bar.width() - gripSize.width()) / 2,
                                   GSplitGeometry::GripTop(0, height(), gripSize.height()), grip);
            }
        }
        for (int i = 0; i < 2; ++i)
        {
            const QRect area = PaneRect(i);
            // A slot with no pane, whether never set or its widget since deleted, shows a sunken
            // workspace panel instead.
            if (m_panes[i] == nullptr && !area.isEmpty())
            {
                painter.fillRect(area, QColor(colour::kAppWorkspace));
                qDrawWinPanel(&painter, area, palette(), true);
            }
        }
    }

    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton)
        {
            QWidget::mousePressEvent(event);
            return;
        }
        setFocus(Qt::MouseFocusReason);
        Sync();
        const QPoint pos = event->position().toPoint();
        // A press on the grip toggles the side pane at once and starts no drag.
        if (IsOnGrip(pos))
        {
            m_geom.ToggleSidePane();
            LayOut();
            return;
        }
        if (m_geom.IsInteractive() && BarRect().contains(pos))
        {
            m_dragging = true;
            // The grab offset keeps the bar from jumping to the mouse. Position 200 clicked at 203
            // gives offset 3, and moving the mouse to 250 then sets position 247.
            m_grabOffset = Along(pos) - m_geom.Position();
            // The splitter's rectangle at press time, compared on release.
            m_dragRect = rect();
            m_ghost->setGeometry(BarRect());
            m_ghost->raise();
            m_ghost->show();
        }
    }

    void mouseMoveEvent(QMouseEvent* event) override
    {
        const QPoint pos = event->position().toPoint();
        // Over the grip the hand cursor is set and the rest of the handler is skipped.
        if (IsOnGrip(pos))
        {
            setCursor(Qt::PointingHandCursor);
            return;
        }
        if (!m_geom.IsInteractive())
        {
            return;
        }
        if (m_dragging || BarRect().contains(pos))
        {
            setCursor(m_vertical ? Qt::SizeHorCursor : Qt::SizeVerCursor);
        }
        else
        {
            unsetCursor();
        }
        if (m_dragging)
        {
            // Only the geometry and the ghost move here; the panes are laid out in EndDrag.
            m_geom.SetPosition(Along(pos) - m_grabOffset);
            m_ghost->setGeometry(BarRect());
        }
    }

    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton || !m_dragging)
        {
            return;
        }
        EndDrag();
        const QPoint pos = event->position().toPoint();
        // A drag that ends over the grip band also toggles the side pane, as long as the
        // splitter's own rectangle has not changed since the press.
        if (IsOnGrip(pos) && rect() == m_dragRect)
        {
            m_geom.ToggleSidePane();
            LayOut();
        }
    }

    // A double click does nothing: the bar does not jump to the middle.
    void mouseDoubleClickEvent(QMouseEvent* event) override { event->accept(); }

    void hideEvent(QHideEvent* event) override
    {
        // Hiding mid-drag ends the drag, so the ghost is taken down and the panes move to the last
        // position.
        if (m_dragging)
        {
            EndDrag();
        }
        QWidget::hideEvent(event);
    }

private:
    // Whole-application watcher that notes which pane of a splitter was last
    // clicked, so focus given to the splitter can go on to it.
    class GPaneActivationFilter : public QObject
    {
    public:
        using QObject::QObject;

        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType())
            {
                // Walks up from the pressed widget. Wherever a parent is a GSplitWidget, the child
                // on the path is noted as its pane, so nested splitters each note their own.
                for (auto* w = static_cast<QWidget*>(watched); w->parentWidget() != nullptr;
                     w = w->parentWidget())
                {
                    // Uses dynamic_cast rather than qobject_cast because GSplitWidget declares no
                    // Q_OBJECT.
                    if (auto* split = dynamic_cast<GSplitWidget*>(w->parentWidget()))
                    {
                        split->NoteActivePane(w);
                    }
                }
            }
            // Returning false lets the press reach its target as usual.
            return false;
        }
    };

    static void InstallPaneActivationFilter()
    {
        // The filter is parented to the application and deleted with it; the QPointer then turns
        // null, so a later application gets a new filter. Before any QCoreApplication exists,
        // nothing is installed.
        static QPointer<GPaneActivationFilter> filter;
        if (filter == nullptr && QCoreApplication::instance() != nullptr)
        {
            filter = new GPaneActivationFilter(QCoreApplication::instance());
            QCoreApplication::instance()->installEventFilter(filter);
        }
    }

    void Sync() const
    {
        if (window()->isMinimized())
        {
            return;
        }
        // The length along the split axis: the width for a vertical bar, the height for a
        // horizontal one.
        const int size = m_vertical ? width() : height();
        if (size != m_geom.ClientSize())
        {
            m_geom.Resize(size);
        }
    }

    int Along(const QPoint& p) const { return m_vertical ? p.x() : p.y(); }

    QRect BarRect() const
    {
        const int start = m_geom.BarStart();
        const int length = m_geom.BarEnd() - start;
        // A vertical bar is a column over the full height, and a horizontal one is a row over the
        // full width.
        return m_vertical ? QRect(start, 0, length, height()) : QRect(0, start, width(), length);
    }

    QRect PaneRect(int index) const
    {
        if (index == 0)
        {
            const int end = m_geom.FirstPaneEnd();
            return m_vertical ? QRect(0, 0, end, height()) : QRect(0, 0, width(), end);
        }
        const int start = m_geom.SecondPaneStart();
        // The second pane's extent is clamped at 0 when its start lies beyond the splitter.
        return m_vertical ? QRect(start, 0, std::max(0, width() - start), height())
                          : QRect(0, start, width(), std::max(0, height() - start));
    }

    bool HasGrip() const
    {
        return m_vertical && m_geom.IsInteractive() && !m_gripClose.isNull() && !m_gripOpen.isNull();
    }

    // Only the height of the band counts: the x of the point is not tested.
    bool IsOnGrip(const QPoint& pos) const
    {
        return HasGrip() && !BarRect().isEmpty() &&
               GSplitGeometry::IsInGripBand(pos.y(), 0, height(), kGripHeight);
    }

    void Adopt(int index, QWidget* pane)
    {
        // A null pane leaves the slot as it was.
        if (pane == nullptr)
        {
            return;
        }
        if (pane->parentWidget() != this)
        {
            // Re-parenting hides a widget: keep hidden only what was hidden on
            // purpose.
            const bool hidden = pane->isHidden() && pane->testAttribute(Qt::WA_WState_ExplicitShowHide);
            pane->setParent(this);
            if (!hidden)
            {
                pane->show();
            }
        }
        m_panes[index] = pane;
        // Keeps the ghost stacked above newly adopted panes.
        m_ghost->raise();
    }

    void EndDrag()
    {
        m_dragging = false;
        m_ghost->hide();
        // The panes move to the position the drag reached.
        LayOut();
    }

    bool m_vertical;
    // mutable so that Sync, which is const, can resize the geometry from const accessors.
    mutable GSplitGeometry m_geom;
    GCommandCallback* m_callback;
    GGhostBar* m_ghost;
    // These QPointers turn null when a pane is deleted elsewhere.
    QPointer<QWidget> m_panes[2];
    QPixmap m_gripClose;
    QPixmap m_gripOpen;
    bool m_dragging = false;
    int m_grabOffset = 0;
    QRect m_dragRect;
};

} // namespace

template <int kVertical> class GSplitBar::GSplitBarImpl final : public GSplitBar::TImpl
{
public:
    explicit GSplitBarImpl(GCommandCallback* callback) : m_callback(callback) {}

    // The widget also has the Create parent as its Qt parent; the QPointer is null if that parent
    // already deleted it, and delete on null does nothing.
    ~GSplitBarImpl() override { delete m_widget.data(); }

    bool Create(QWidget* parent, bool startAligned, bool fixed, bool visible) override
    {
        // Fails without a parent and on a second call; the widget starts out covering the parent's
        // whole rectangle.
        if (parent == nullptr || m_widget != nullptr)
        {
            return false;
        }
        auto* widget = new GSplitWidget(parent, kVertical == 1, startAligned, fixed, m_callback);
        widget->setGeometry(parent->rect());
        widget->setVisible(visible);
        m_widget = widget;
        return true;
    }

    QWidget* Window() const override { return m_widget.data(); }

    void SetPanes(QWidget* first, QWidget* second, int position, bool update) override
    {
        if (m_widget != nullptr)
        {
            m_widget->SetPanes(first, second, position, update);
        }
    }

    void Collapse(bool collapse, bool remember) override
    {
        // Horizontal splitters ignore Collapse and ShowSidePane.
        if constexpr (kVertical == 1)
        {
            if (m_widget == nullptr)
            {
                return;
            }
            // Collapse with remember only records the current position and does not move. Collapse
            // alone moves to the closed position, and expanding moves back to the remembered one.
            if (collapse && remember)
            {
                m_widget->Remember();
            }
            else if (collapse)
            {
                m_widget->MoveTo(m_widget->Geometry().ClosedPosition());
            }
            else
            {
                m_widget->MoveTo(m_widget->Geometry().Remembered());
            }
        }
    }

    void ShowSidePane(bool show) override
    {
        if constexpr (kVertical == 1)
        {
            if (m_widget != nullptr)
            {
                const GSplitGeometry& geom = m_widget->Geometry();
                m_widget->MoveTo(show ? geom.OpenPosition() : geom.ClosedPosition());
            }
        }
    }

    // Returns -1 before Create or once the widget is gone; the other queries return 0 then.
    int Position() const override { return m_widget != nullptr ? m_widget->Geometry().Position() : -1; }

    int RememberedPosition() const override
    {
        return m_widget != nullptr ? m_widget->Geometry().Remembered() : 0;
    }

    int MaxPosition() const override { return m_widget != nullptr ? m_widget->Geometry().MaxPosition() : 0; }

    bool IsDragging() const override { return m_widget != nullptr && m_widget->IsDragging(); }

private:
    GCommandCallback* m_callback;
    QPointer<GSplitWidget> m_widget;
};

GSplitBar::GSplitBar(bool vertical, GCommandCallback* callback) : m_vertical(vertical)
{
    // The orientation is fixed at construction by choosing the template instance, and every later
    // call forwards to it.
    if (vertical)
    {
        m_impl = std::make_unique<GSplitBarImpl<1>>(callback);
    }
    else
    {
        m_impl = std::make_unique<GSplitBarImpl<0>>(callback);
    }
}

GSplitBar::~GSplitBar() = default;

bool GSplitBar::Create(QWidget* parent, bool startAligned, bool fixed, bool visible)
{
    return m_impl->Create(parent, startAligned, fixed, visible);
}

QWidget* GSplitBar::Window() const
{
    return m_impl->Window();
}

void GSplitBar::SetPanes(QWidget* first, QWidget* second, int position, bool update)
{
    m_impl->SetPanes(first, second, position, update);
}

void GSplitBar::Collapse(bool collapse, bool remember)
{
    m_impl->Collapse(collapse, remember);
}

void GSplitBar::ShowSidePane(bool show)
{
    m_impl->ShowSidePane(show);
}

bool GSplitBar::IsVertical() const
{
    return m_vertical;
}

int GSplitBar::Position() const
{
    return m_impl->Position();
}

int GSplitBar::RememberedPosition() const
{
    return m_impl->RememberedPosition();
}

int GSplitBar::MaxPosition() const
{
    return m_impl->MaxPosition();
}

bool GSplitBar::IsDragging() const
{
    return m_impl->IsDragging();
}

} // namespace qm
