/*
 * A painted bar widget with one of three fills. In edit-host mode it also places its first child
 * widget. TImpl holds the callback and the two mode flags and does the layout. TWidget paints
 * through PaintFrameBar, lays the child out again on resize, font change and child polish, and
 * takes focus on a left click.
 */
#include "ui/frame/EmptyBar.h"

#include "ui/CommandCallback.h"
#include "ui/controls/DrawContext.h"
#include "ui/frame/FramePainter.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QWidget>
#include <algorithm>

namespace qm
{

int EditHostTop(int clientTop, int clientBottom, int textHeight, int externalLeading)
{
    // Integer division truncates toward zero. For example, top 0, bottom 24, text 16, leading 0
    // gives (0+0+24-16+2)/2 = 5. A text height of 30 gives -2, which is raised to 0.
    const int y = (externalLeading + clientTop + clientBottom - textHeight + 2) / 2;
    return std::max(y, clientTop);
}

struct GEmptyBar::TImpl
{
    class TWidget;

    TImpl(GCommandCallback* cb, bool cream, bool edit) : callback(cb), creamFill(cream), editHost(edit) {}

    void LayOut(QWidget* window)
    {
        if (!editHost || window == nullptr)
        {
            return;
        }
        QWidget* edit = nullptr;
        // Only the first widget in children() is placed; non-widget children are skipped.
        for (QObject* object : window->children())
        {
            if (object->isWidgetType())
            {
                edit = static_cast<QWidget*>(object);
                break;
            }
        }
        if (edit == nullptr)
        {
            return;
        }
        // The edit is centred by the host's font (the icon-title font the
        // main bar gives it).
        const QFontMetrics metrics(window->font());
        const QRect client = window->rect();
        // Exclusive bottom (top + height), one more than QRect::bottom().
        const int bottom = client.top() + client.height();
        // Negative leading is treated as 0.
        const int y = EditHostTop(client.top(), bottom, metrics.height(), std::max(0, metrics.leading()));
        // The edit spans the full width, from y down to the bottom.
        edit->setGeometry(client.left(), y, client.width(), bottom - y);
    }

    GCommandCallback* callback;
    bool creamFill;
    bool editHost;
};

class GEmptyBar::TImpl::TWidget : public QWidget
{
public:
    TWidget(QWidget* parent, GEmptyBar::TImpl* impl) : QWidget(parent), m_impl(impl) {}

protected:
    void resizeEvent(QResizeEvent*) override { m_impl->LayOut(this); }

    bool event(QEvent* event) override
    {
        // A font change alters the text height. ChildPolished fires once a child such as a newly
        // added edit is polished, so the edit is placed without waiting for a resize.
        if (event->type() == QEvent::FontChange || event->type() == QEvent::ChildPolished)
        {
            m_impl->LayOut(this);
        }
        return QWidget::event(event);
    }

    void paintEvent(QPaintEvent*) override
    {
        // Edit-host mode takes precedence over the cream fill.
        const EBarFill fill = m_impl->editHost    ? EBarFill::kWindowBase
                              : m_impl->creamFill ? EBarFill::kCream
                                                  : EBarFill::kFrameGradient;
        PaintFrameBar(*this, m_impl->callback, fill);
    }

    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton)
        {
            // Asks for keyboard focus with the mouse reason, then lets the default handling run.
            setFocus(Qt::MouseFocusReason);
        }
        QWidget::mousePressEvent(event);
    }

private:
    GEmptyBar::TImpl* m_impl;
};

GEmptyBar::GEmptyBar(GCommandCallback* callback, bool creamFill, bool editHost)
    : m_impl(std::make_unique<TImpl>(callback, creamFill, editHost))
{
}

GEmptyBar::~GEmptyBar() = default;

bool GEmptyBar::Create(QWidget* parent)
{
    return MakeFillingWindow(parent, [&] { return new TImpl::TWidget(parent, m_impl.get()); });
}

bool GEmptyBar::IsEditHost() const
{
    return m_impl->editHost;
}

bool GEmptyBar::IsCreamFill() const
{
    return m_impl->creamFill;
}

void GEmptyBar::LayOut()
{
    // Does nothing unless the bar is an edit host and its widget exists.
    m_impl->LayOut(Window());
}

} // namespace qm
