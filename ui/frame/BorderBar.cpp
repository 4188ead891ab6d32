/*
 * A bar widget that draws a 1-pixel border on the sides chosen by a bit mask and holds one child
 * widget inside that border. TImpl keeps the mask and a guarded pointer to the child. The owner
 * and the painted TWidget share TImpl; the widget lays the child out again on every resize, and
 * SetChild re-parents the child and lays it out at once.
 */
#include "ui/frame/BorderBar.h"

#include "ui/controls/DrawContext.h"

#include <QPainter>
#include <QPointer>
#include <QWidget>

namespace qm
{

struct GBorderBar::TImpl
{
    class TWidget;

    explicit TImpl(std::uint8_t s) : sides(s) {}

    bool Has(std::uint8_t flag) const { return (sides & flag) != 0; }

    // The child fills the client rectangle less 1 pixel on each bordered side.
    QRect ChildRect(const QRect& client) const
    {
        // With kLeft | kTop (5) and a client of 0,0 100 x 50, the child is placed at 1,1 with size
        // 99 x 49.
        return client.adjusted(Has(side::kLeft) ? 1 : 0, Has(side::kTop) ? 1 : 0, Has(side::kRight) ? -1 : 0,
                               Has(side::kBottom) ? -1 : 0);
    }

    void LayOut(QWidget* window)
    {
        // child is guarded, so a child that Qt has deleted reads as null and is skipped.
        if (window != nullptr && child != nullptr)
        {
            child->setGeometry(ChildRect(window->rect()));
        }
    }

    std::uint8_t sides;
    QPointer<QWidget> child;
};

class GBorderBar::TImpl::TWidget : public QWidget
{
public:
    TWidget(QWidget* parent, GBorderBar::TImpl* impl) : QWidget(parent), m_impl(impl) {}

protected:
    void resizeEvent(QResizeEvent*) override { m_impl->LayOut(this); }

    void paintEvent(QPaintEvent*) override
    {
        // The outline is widened outward on the sides without a border, so
        // only the chosen sides' lines fall inside the window.
        const GEdges client = GEdges::FromRect(rect());
        QPainter painter(this);
        GDrawContext dc(painter);
        dc.BorderRect(client.left - (m_impl->Has(side::kLeft) ? 0 : 1),
                      client.top - (m_impl->Has(side::kTop) ? 0 : 1),
                      client.right + (m_impl->Has(side::kRight) ? 0 : 1),
                      client.bottom + (m_impl->Has(side::kBottom) ? 0 : 1));
    }

private:
    GBorderBar::TImpl* m_impl;
};

GBorderBar::GBorderBar(std::uint8_t sides) : m_impl(std::make_unique<TImpl>(sides)) {}

GBorderBar::~GBorderBar() = default;

bool GBorderBar::Create(QWidget* parent)
{
    // False when there is no parent or the widget was already made.
    return MakeFillingWindow(parent, [&] { return new TImpl::TWidget(parent, m_impl.get()); });
}

void GBorderBar::SetChild(QWidget* child)
{
    // Stored even before Create. In that case the child keeps its old parent and is only laid out
    // once it is in the bar.
    m_impl->child = child;
    QWidget* window = Window();
    if (child != nullptr && window != nullptr && child->parentWidget() != window)
    {
        // Re-parenting hides a widget: keep hidden only what was hidden on
        // purpose.
        const bool hidden = child->isHidden() && child->testAttribute(Qt::WA_WState_ExplicitShowHide);
        child->setParent(window);
        if (!hidden)
        {
            child->show();
        }
    }
    // Runs even when the child was already in the bar, so a repeated SetChild also lays it out
    // again.
    m_impl->LayOut(window);
}

QWidget* GBorderBar::Child() const
{
    return m_impl->child.data();
}

std::uint8_t GBorderBar::Sides() const
{
    return m_impl->sides;
}

} // namespace qm
