#pragma once

#include <QRect>
#include <functional>
#include <memory>

class QWidget;

namespace qm
{

class GSplitBar;
class GTitleBar;

/// The main bar's height: its tab picture's, or the fallback without it.
int MainBarHeight();

/// The frame window's modes: normal, maximised (to the work area) and full
/// screen (the game column covers the screen; the left and side panes close),
/// with the normal rectangle to come back to. Where a window cannot place
/// itself (Wayland) the modes are states asked of the compositor. Window
/// thread only.
class GWindowModes
{
public:
    /// The parts the modes change besides the window; they outlive the modes.
    struct TParts
    {
        /// Shows and remembers the maximised state.
        GTitleBar& titleBar;
        /// The splitters of the left pane and of the side pane.
        GSplitBar& columns;
        GSplitBar& centre;
        /// Told when full-screen mode begins (true) and ends (false).
        std::function<void(bool)> fullScreenChanged;
        /// The work area of the window's screen.
        std::function<QRect()> workArea;
    };

    explicit GWindowModes(TParts parts);
    ~GWindowModes();
    GWindowModes(const GWindowModes&) = delete;
    GWindowModes& operator=(const GWindowModes&) = delete;

    /// The window the modes apply to; nothing happens to a window that is gone.
    void SetWindow(QWidget* window);

    /// Closes the side panes and lets the game column cover the screen.
    void EnterFullScreen();
    /// A window command (maximise, restore, minimise, close) as the frame
    /// carries it out: maximise and restore toggle the maximised state and
    /// end full-screen mode; the others leave full-screen mode first.
    void OnSysCommand(int command);

    bool IsFullScreen() const;
    /// Maximised or full screen, as the title bar's state says (a minimised
    /// window reports the opposite flag).
    bool CountsAsMaximized() const;

private:
    struct TImpl;
    std::unique_ptr<TImpl> m_impl;
};

} // namespace qm
