/*
 * Implements a picture button whose images are cut from one horizontal strip, plus the custom
 * event it uses to report clicks. GBitmapButton keeps the cut images, the current state and a
 * guarded pointer to the widget. The widget asks back through a callback for the picture to paint,
 * so the pushed, hover and disabled looks follow the widget's own status. A click is delivered
 * synchronously to the parent widget as a GCommandEvent carrying the control id.
 */
#include "ui/controls/BitmapButton.h"

#include "ui/controls/Resources.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <algorithm>
#include <functional>
#include <vector>

namespace qm
{

GCommandEvent::GCommandEvent(int controlId) : QEvent(EventType()), m_controlId(controlId) {}

QEvent::Type GCommandEvent::EventType()
{
    // The type is registered once, on the first call, and the same value is returned after that,
    // so senders and receivers compare against one id.
    static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

namespace
{

// The button window: paints the picture its owner chooses and tracks hover.
class GImageButtonWidget : public QAbstractButton
{
public:
    using PictureFn = std::function<const QPixmap*()>;

    GImageButtonWidget(QWidget* parent, PictureFn picture)
        : QAbstractButton(parent), m_picture(std::move(picture))
    {
        setFocusPolicy(Qt::ClickFocus);
        setAttribute(Qt::WA_Hover);
    }

    bool IsHovered() const { return m_hovered; }

    QSize sizeHint() const override
    {
        const QPixmap* pixmap = m_picture();
        return pixmap != nullptr ? LayoutSize(*pixmap) : QSize();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (const QPixmap* pixmap = m_picture())
        {
            QPainter painter(this);
            painter.drawPixmap(0, 0, *pixmap);
        }
    }

    void enterEvent(QEnterEvent* event) override
    {
        m_hovered = true;
        update();
        QAbstractButton::enterEvent(event);
    }

    void leaveEvent(QEvent* event) override
    {
        m_hovered = false;
        update();
        QAbstractButton::leaveEvent(event);
    }

    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton)
        {
            setFocus(Qt::MouseFocusReason);
        }
        QAbstractButton::mousePressEvent(event);
    }

private:
    PictureFn m_picture;
    bool m_hovered = false;
};

} // namespace

struct GBitmapButton::TImpl
{
    TImpl(const QPixmap& strip, int n) : stateCount(n)
    {
        // Any early return leaves images empty, which makes Create fail and SetState do nothing.
        if (strip.isNull() || n <= 0 || strip.height() <= 0)
        {
            return;
        }
        const int count = 4 * n;
        // Example: n = 2 needs 8 cells. A 96-pixel strip gives 12-pixel cells, while a 100-pixel
        // strip is refused because 100 is not a multiple of 8.
        if (strip.width() % count != 0 || strip.width() / count <= 0)
        {
            return;
        }
        // Cut in device pixels; sizes are kept in layout units (a "@2x"
        // strip has twice the pixels in the same layout size).
        const int cellPixels = strip.width() / count;
        for (int i = 0; i < count; ++i)
        {
            images.push_back(strip.copy(i * cellPixels, 0, cellPixels, strip.height()));
            // Each cell gets the strip's device pixel ratio, so its layout size, and with it the
            // button size, is measured the same way as the strip's.
            images.back().setDevicePixelRatio(strip.devicePixelRatio());
        }
        width = LayoutSize(images.front()).width();
        height = LayoutSize(images.front()).height();
    }

    ~TImpl()
    {
        // The parent may have destroyed the button already; QPointer knows.
        delete button.data();
    }

    int ImageIndex() const
    {
        if (images.empty())
        {
            return -1;
        }
        // Priority is disabled, then pushed, then hover, then normal. Example: state 1 while
        // hovered gives 4 + 2 = 6. Before Create there is no widget, and the normal picture of the
        // state is used.
        const int base = 4 * state;
        if (button == nullptr)
        {
            return base;
        }
        if (!button->isEnabled())
        {
            return base + 3;
        }
        if (button->isDown())
        {
            return base + 1;
        }
        if (button->IsHovered())
        {
            return base + 2;
        }
        return base;
    }

    const QPixmap* Picture() const
    {
        const int index = ImageIndex();
        return index < 0 ? nullptr : &images[static_cast<size_t>(index)];
    }

    std::vector<QPixmap> images;
    int width = 0;
    int height = 0;
    int stateCount;
    int controlId = 0;
    int state = 0;
    QPointer<GImageButtonWidget> button;
};

GBitmapButton::GBitmapButton(int resourceId, const void*, int stateCount)
    : m_impl(std::make_unique<TImpl>(LoadBitmapResource(resourceId), stateCount))
{
}

GBitmapButton::GBitmapButton(const QPixmap& strip, const void*, int stateCount)
    : m_impl(std::make_unique<TImpl>(strip, stateCount))
{
}

GBitmapButton::~GBitmapButton() = default;

bool GBitmapButton::Create(QWidget* parent, const std::u16string& text, int controlId, int initialState)
{
    if (m_impl->images.empty() || parent == nullptr || m_impl->button != nullptr)
    {
        return false;
    }
    m_impl->controlId = controlId;
    // The state is set before the widget exists, so it is clamped now and the first paint already
    // uses it.
    SetState(initialState);
    TImpl* impl = m_impl.get();
    // The callback holds the raw impl pointer. The widget cannot outlive impl, because ~TImpl
    // deletes it.
    auto* button = new GImageButtonWidget(parent, [impl] { return impl->Picture(); });
    const QString label = QString::fromStdU16String(text);
    button->setText(label);
    button->setToolTip(label);
    button->resize(m_impl->width, m_impl->height);
    QObject::connect(button, &QAbstractButton::clicked, button,
                     [button, controlId]
                     {
                         // The event goes to whatever parent the widget has at click time; a
                         // widget without a parent sends nothing. Because sendEvent is used, the
                         // parent has handled the event before the clicked handler returns.
                         if (QWidget* target = button->parentWidget())
                         {
                             GCommandEvent event(controlId);
                             QCoreApplication::sendEvent(target, &event);
                         }
                     });
    m_impl->button = button;
    button->show();
    return true;
}

void GBitmapButton::SetState(int k)
{
    if (m_impl->images.empty())
    {
        return;
    }
    // Example: with 3 states, SetState(5) gives 2 and SetState(-1) gives 0.
    m_impl->state = std::clamp(k, 0, m_impl->stateCount - 1);
    if (m_impl->button != nullptr)
    {
        m_impl->button->update();
    }
}

int GBitmapButton::State() const
{
    return m_impl->state;
}

int GBitmapButton::StateCount() const
{
    return m_impl->stateCount;
}

int GBitmapButton::ImageWidth() const
{
    return m_impl->width;
}

int GBitmapButton::ImageHeight() const
{
    return m_impl->height;
}

bool GBitmapButton::HasImages() const
{
    return !m_impl->images.empty();
}

int GBitmapButton::ControlId() const
{
    return m_impl->controlId;
}

int GBitmapButton::CurrentImageIndex() const
{
    return m_impl->ImageIndex();
}

QAbstractButton* GBitmapButton::Window() const
{
    return m_impl->button.data();
}

} // namespace qm
