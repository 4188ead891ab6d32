#include "ui/frame/WindowModes.h"

#include "ui/controls/Resources.h"
#include "ui/frame/FrameLayout.h"
#include "ui/frame/SplitBar.h"
#include "ui/frame/SysCommand.h"
#include "ui/frame/TitleBar.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <optional>

namespace qm
{

namespace
{

// Wayland lets no window place itself: the compositor chooses positions, and
// maximised and full-screen windows are states it is asked for. There the
// frame asks for those states and sets only sizes; elsewhere it places its
// window itself, as the frame's own geometry wants.
bool CanPlaceWindows()
{
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

// Puts the window at `rect` where windows can be placed; else brings it back
// to the normal state, or gives it the size of `rect` when it is in it.
void PlaceWindow(QWidget& window, const QRect& rect)
{
    if (CanPlaceWindows())
    {
        window.setGeometry(rect);
        return;
    }
    if (window.isMaximized() || window.isFullScreen())
    {
        // The compositor gives back the size from before; a size set before
        // it has left the state would break the protocol (it ends the
        // connection).
        window.showNormal();
        return;
    }
    window.resize(rect.size());
}

} // namespace

int MainBarHeight()
{
    const QPixmap tab = LoadBitmapResource(resource::kListTab);
    return tab.isNull() ? frame::kFallbackMainBarHeight : LayoutSize(tab).height();
}

struct GWindowModes::TImpl
{
    explicit TImpl(TParts frameParts) : parts(std::move(frameParts)) {}

    void Maximize();
    void Restore();
    void LeaveFullScreen(bool restoreGeometryToo);

    TParts parts;
    QPointer<QWidget> window;
    bool fullScreen = false;
    /// The side pane's width when full-screen mode began.
    int rememberedSideWidth = 0;
    /// The window rectangle to go back to from maximised or full-screen mode.
    std::optional<QRect> restoreGeometry;
};

GWindowModes::GWindowModes(TParts parts) : m_impl(std::make_unique<TImpl>(std::move(parts))) {}

GWindowModes::~GWindowModes() = default;

void GWindowModes::SetWindow(QWidget* window)
{
    m_impl->window = window;
}

bool GWindowModes::IsFullScreen() const
{
    return m_impl->fullScreen;
}

bool GWindowModes::CountsAsMaximized() const
{
    if (m_impl->fullScreen)
    {
        return true;
    }
    const bool flag = m_impl->parts.titleBar.IsMaximized();
    return m_impl->window && m_impl->window->isMinimized() ? !flag : flag;
}

void GWindowModes::EnterFullScreen()
{
    TImpl& d = *m_impl;
    GSplitBar& columns = d.parts.columns;
    GSplitBar& centre = d.parts.centre;
    // Both remember their positions before either closes: closing the left
    // pane widens the centre and moves its end-aligned bar.
    columns.Collapse(true, true);
    centre.Collapse(true, true);
    d.rememberedSideWidth = centre.MaxPosition() - centre.Position();
    columns.Collapse(true, false);
    centre.Collapse(true, false);
    d.parts.fullScreenChanged(true);

    QWidget* window = d.window.data();
    if (window == nullptr)
    {
        return;
    }
    if (window->isMinimized())
    {
        window->showNormal();
    }
    if (!d.restoreGeometry)
    {
        d.restoreGeometry = window->geometry();
    }
    // The columns' rectangle without the left margin and the main bar covers
    // the screen; the rest of the frame lies outside it.
    QWidget* columnsWindow = columns.Window();
    const QRect frameRect = window->geometry();
    QRect cut(columnsWindow->mapTo(window, QPoint(0, 0)) + frameRect.topLeft(), columnsWindow->size());
    cut.adjust(frame::kFullScreenLeftCut, MainBarHeight(), 0, 0);
    QScreen* screen = window->screen();
    const QRect screenRect = screen != nullptr ? screen->geometry() : d.parts.workArea();
    if (CanPlaceWindows())
    {
        window->setGeometry(frame::FullScreenGeometry(frameRect, cut, screenRect));
    }
    else
    {
        window->showFullScreen();
    }
    d.fullScreen = true;
}

void GWindowModes::TImpl::Maximize()
{
    if (window->isMinimized())
    {
        window->showNormal();
    }
    if (!restoreGeometry)
    {
        restoreGeometry = window->geometry();
    }
    parts.titleBar.SetMaximized(true);
    if (CanPlaceWindows())
    {
        window->setGeometry(frame::MaximizedGeometry(parts.workArea()));
    }
    else
    {
        window->showMaximized();
    }
}

void GWindowModes::TImpl::Restore()
{
    if (window->isMinimized())
    {
        window->showNormal();
    }
    if (restoreGeometry)
    {
        PlaceWindow(*window, *restoreGeometry);
        restoreGeometry.reset();
    }
    else if (!CanPlaceWindows() && (window->isMaximized() || window->isFullScreen()))
    {
        window->showNormal();
    }
    parts.titleBar.SetMaximized(false);
}

void GWindowModes::OnSysCommand(int command)
{
    TImpl& d = *m_impl;
    if (!d.window)
    {
        return;
    }
    if (command == syscommand::kMaximize || command == syscommand::kRestore)
    {
        const bool wasFullScreen = d.fullScreen;
        if (CountsAsMaximized())
        {
            d.Restore();
        }
        else
        {
            d.Maximize();
        }
        if (wasFullScreen)
        {
            d.LeaveFullScreen(false);
        }
        return;
    }
    // Any other command (minimise, close) leaves full-screen mode too. That
    // happens first, while the window can still lay itself out, so it keeps
    // its normal rectangle and panes for when it comes back.
    if (d.fullScreen)
    {
        d.LeaveFullScreen(true);
    }
    CarryOutSysCommand(d.window.data(), command);
}

void GWindowModes::TImpl::LeaveFullScreen(bool restoreGeometryToo)
{
    // The normal window rectangle first, so the panes open at their final
    // size.
    if (restoreGeometryToo && window && restoreGeometry)
    {
        PlaceWindow(*window, *restoreGeometry);
        restoreGeometry.reset();
        parts.titleBar.SetMaximized(false);
    }
    GSplitBar& centre = parts.centre;
    parts.columns.Collapse(false, false);
    centre.Collapse(false, false);
    // The centre's remembered bar position belongs to the window size of the
    // moment full screen began (maximised, perhaps); the side pane keeps the
    // width it had then.
    const int position = std::max(0, centre.MaxPosition() - rememberedSideWidth);
    if (centre.Position() != position)
    {
        centre.SetPanes(nullptr, nullptr, position, true);
    }
    parts.fullScreenChanged(false);
    fullScreen = false;
}

} // namespace qm
