#include "ui/frame/EmptyBar.h"

#include "ui/CommandCallback.h"
#include "ui/controls/DrawContext.h"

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
    const int y = (externalLeading + clientTop + clientBottom - textHeight + 2) / 2;
    return std::max(y, clientTop);
}

struct GEmptyBar::TImpl
{
    class TWidget;

    TImpl(GCommandCallback* cb, bool cream, bool edit) : callback(cb), creamFill(cream), editHost(edit) {}

    QWidget* Frame() const { return callback != nullptr ? callback->GetFrameWindow() : nullptr; }

    void LayOut()
    {
        if (!editHost || window == nullptr)
        {
            return;
        }
        QWidget* edit = nullptr;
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
        const int bottom = client.top() + client.height();
        const int y = EditHostTop(client.top(), bottom, metrics.height(), std::max(0, metrics.leading()));
        edit->setGeometry(client.left(), y, client.width(), bottom - y);
    }

    GCommandCallback* callback;
    bool creamFill;
    bool editHost;
    QPointer<QWidget> window;
};

class GEmptyBar::TImpl::TWidget : public QWidget
{
public:
    TWidget(QWidget* parent, GEmptyBar::TImpl* impl) : QWidget(parent), m_impl(impl) {}

protected:
    void resizeEvent(QResizeEvent*) override { m_impl->LayOut(); }

    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::FontChange || event->type() == QEvent::ChildPolished)
        {
            m_impl->LayOut();
        }
        return QWidget::event(event);
    }

    void paintEvent(QPaintEvent*) override
    {
        QWidget* frame = m_impl->Frame();
        if (frame == nullptr)
        {
            return;
        }
        QPainter painter(this);
        GDrawContext dc(painter);
        if (m_impl->editHost)
        {
            painter.fillRect(rect(), palette().color(QPalette::Base));
        }
        else if (m_impl->creamFill)
        {
            dc.CreamFill(rect());
        }
        else
        {
            dc.FillBarGradient(*this, *frame, rect());
        }
    }

    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton)
        {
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

GEmptyBar::~GEmptyBar()
{
    QWidget* window = m_impl->window.data();
    m_impl->window = nullptr;
    delete window;
}

bool GEmptyBar::Create(QWidget* parent)
{
    if (parent == nullptr || m_impl->window != nullptr)
    {
        return false;
    }
    auto* widget = new TImpl::TWidget(parent, m_impl.get());
    widget->setGeometry(parent->rect());
    m_impl->window = widget;
    widget->show();
    return true;
}

QWidget* GEmptyBar::Window() const
{
    return m_impl->window.data();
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
    m_impl->LayOut();
}

} // namespace qm
