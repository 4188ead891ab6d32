/*
 * Draws the frame's title strip and turns its button clicks, drags and double clicks into window
 * commands posted to the frame window. TImpl holds the three bitmap buttons, their layout entries
 * and the maximized flag, and the private TWidget shares them. Create makes the strip widget
 * first, then the buttons, and then lays them out from the right edge. A click on a button reaches
 * TWidget as a GCommandEvent whose control id is the command. While maximized, OnButton sends
 * restore instead of maximize.
 */
#include "ui/frame/TitleBar.h"

#include "ui/CommandCallback.h"
#include "ui/controls/BitmapButton.h"
#include "ui/controls/DrawContext.h"
#include "ui/controls/Resources.h"
#include "ui/frame/FramePainter.h"
#include "ui/frame/SysCommand.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QWindow>
#include <vector>

namespace qm
{
namespace
{

constexpr int kButtonMargin = 5;
constexpr QPoint kLogoOrigin(10, 0);

// Makes every pixel whose RGB matches the key colour fully transparent, ignoring alpha in the
// comparison; a missing resource gives a null pixmap, which paintEvent skips.
QPixmap KeyedPixmap(int id)
{
    QImage image = LoadImageResource(id);
    if (image.isNull())
    {
        return QPixmap();
    }
    // Converted so each scan line can be read as 32-bit QRgb values.
    image = image.convertToFormat(QImage::Format_ARGB32);
    const QRgb key = colour::kKeyGrey;
    for (int y = 0; y < image.height(); ++y)
    {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
        {
            if ((line[x] & 0x00FFFFFF) == (key & 0x00FFFFFF))
            {
                line[x] = 0;
            }
        }
    }
    return QPixmap::fromImage(image);
}

} // namespace

struct GTitleBar::TImpl
{
    struct TEntry
    {
        // Becomes null if the button widget is destroyed, so LayOut skips it rather than touching
        // a dead widget.
        QPointer<QAbstractButton> window;
        int width;
        int height;
    };

    explicit TImpl(GCommandCallback* cb)
        : callback(cb), minimize(resource::kMinimizeButton, this, 1),
          maximize(resource::kMaximizeButton, this, 2), close(resource::kCloseButton, this, 1)
    {
    }

    class TWidget;

    QWidget* Frame() const { return callback != nullptr ? callback->GetFrameWindow() : nullptr; }

    // Places the buttons left to right so that the last one ends kButtonMargin short of
    // clientRight. Example: widths 30, 30 and 40 with clientRight 800 give a total of 105, so the
    // buttons go at x 695, 725 and 755, and the last ends at 795.
    void LayOut(int clientRight)
    {
        int total = kButtonMargin;
        for (const TEntry& entry : layout)
        {
            total += entry.width;
        }
        for (const TEntry& entry : layout)
        {
            if (entry.window != nullptr)
            {
                entry.window->setGeometry(clientRight - total, 0, entry.width, entry.height);
            }
            // Subtracted even for a dead button, so the other buttons keep their places.
            total -= entry.width;
        }
    }

    void OnButton(int command)
    {
        // One button serves both actions; the stored flag picks which command is sent.
        if (command == syscommand::kMaximize && maximized)
        {
            command = syscommand::kRestore;
        }
        PostSysCommand(Frame(), command);
    }

    GCommandCallback* callback;
    GBitmapButton minimize;
    GBitmapButton maximize;
    GBitmapButton close;
    std::vector<TEntry> layout;
    bool maximized = false;
    QPixmap logo = KeyedPixmap(resource::kLogo);
};

class GTitleBar::TImpl::TWidget : public QWidget
{
public:
    TWidget(QWidget* parent, GTitleBar::TImpl* impl) : QWidget(parent), m_impl(impl)
    {
        setFocusPolicy(Qt::ClickFocus);
    }

protected:
    bool event(QEvent* event) override
    {
        if (event->type() == GCommandEvent::EventType())
        {
            // Every GCommandEvent is consumed here; ids other than the three button commands are
            // swallowed without any action.
            const int id = static_cast<GCommandEvent*>(event)->ControlId();
            if (id == syscommand::kMinimize || id == syscommand::kMaximize || id == syscommand::kClose)
            {
                m_impl->OnButton(id);
            }
            return true;
        }
        return QWidget::event(event);
    }

    void resizeEvent(QResizeEvent*) override { m_impl->LayOut(width()); }

    void paintEvent(QPaintEvent*) override
    {
        PaintFrameBar(*this, m_impl->callback, EBarFill::kFrameGradient,
                      [this](QPainter& painter, GDrawContext& dc)
                      {
                          if (!m_impl->logo.isNull())
                              painter.drawPixmap(kLogoOrigin, m_impl->logo);
                          dc.TitleLines(0, width(), height() - 3);
                      });
    }

    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton)
        {
            QWidget::mousePressEvent(event);
            return;
        }
        setFocus(Qt::MouseFocusReason);
        QWidget* frame = m_impl->Frame();
        // Without a frame the press is not recorded, so the moves that follow are ignored.
        m_pressed = frame != nullptr;
        m_systemMove = false;
        // Each move places the frame at this start point plus the total pointer delta, not the
        // delta from the previous move. Example: frame at (100, 50) and pointer moved by (30, -10)
        // puts the frame at (130, 40).
        m_pressGlobal = event->globalPosition().toPoint();
        m_frameStart = frame != nullptr ? frame->pos() : QPoint();
        event->accept();
    }

    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (!m_pressed || !(event->buttons() & Qt::LeftButton) || m_systemMove)
        {
            QWidget::mouseMoveEvent(event);
            return;
        }
        QWidget* frame = m_impl->Frame();
        // A maximized frame is never dragged; both the title bar's flag and the window's own state
        // are checked.
        if (frame == nullptr || m_impl->maximized || frame->isMaximized())
        {
            return;
        }
        const QPoint delta = event->globalPosition().toPoint() - m_pressGlobal;
        // Until the pointer has moved the platform's drag distance (Manhattan length), the press
        // is still a click; once moving has begun, small deltas also move the frame.
        if (!m_moving && delta.manhattanLength() < QApplication::startDragDistance())
        {
            return;
        }
        m_moving = true;
        // The window system moves the window when it can; otherwise the frame
        // follows the pointer from here.
        if (QWindow* handle = frame->windowHandle(); handle != nullptr && handle->startSystemMove())
        {
            // The window system now runs the drag, so the moves that follow for this press go to
            // QWidget until release.
            m_systemMove = true;
            return;
        }
        frame->move(m_frameStart + delta);
    }

    void mouseReleaseEvent(QMouseEvent* event) override
    {
        m_pressed = false;
        m_moving = false;
        m_systemMove = false;
        QWidget::mouseReleaseEvent(event);
    }

    void mouseDoubleClickEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton)
        {
            return;
        }
        // Clears the press so that moves after the double click do not drag the frame.
        m_pressed = false;
        PostSysCommand(m_impl->Frame(), m_impl->maximized ? syscommand::kRestore : syscommand::kMaximize);
    }

private:
    GTitleBar::TImpl* m_impl;
    bool m_pressed = false;
    bool m_moving = false;
    bool m_systemMove = false;
    QPoint m_pressGlobal;
    QPoint m_frameStart;
};

GTitleBar::GTitleBar(GCommandCallback* callback) : m_impl(std::make_unique<TImpl>(callback)) {}

GTitleBar::~GTitleBar() = default;

bool GTitleBar::Create(QWidget* parent)
{
    QWidget* widget = MakeWindow(parent, [&] { return new TImpl::TWidget(parent, m_impl.get()); });
    // Only a made widget gets buttons.
    if (widget == nullptr)
    {
        return false;
    }
    struct TButton
    {
        GBitmapButton& button;
        const char16_t* text;
        int command;
    };
    const TButton buttons[] = {{m_impl->minimize, u"最小化", syscommand::kMinimize},
                               {m_impl->maximize, u"最大化/还原", syscommand::kMaximize},
                               {m_impl->close, u"关闭", syscommand::kClose}};
    for (const TButton& b : buttons)
    {
        if (!b.button.Create(widget, b.text, b.command, 0))
        {
            // On any failure the layout is emptied and the bar window deleted, so no half-made bar
            // is left.
            m_impl->layout.clear();
            DeleteWindow();
            return false;
        }
        // Minimize goes in first, so LayOut puts it furthest left; each entry's size is its
        // button's picture size.
        m_impl->layout.push_back({b.button.Window(), b.button.ImageWidth(), b.button.ImageHeight()});
    }
    widget->setGeometry(parent->rect());
    // Laid out at once, without waiting for a resize event.
    m_impl->LayOut(widget->width());
    widget->show();
    return true;
}

void GTitleBar::SetMaximized(bool maximized)
{
    m_impl->maximized = maximized;
    // Only the flag and the picture change; the frame window itself is not touched here.
    m_impl->maximize.SetState(maximized ? 1 : 0);
}

bool GTitleBar::IsMaximized() const
{
    return m_impl->maximized;
}

} // namespace qm
