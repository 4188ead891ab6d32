#pragma once

#include "net/CommandSink.h"

// Windows of the user interface are Qt widgets; the interface only passes
// them on, so a declaration is enough and this header needs no Qt.
class QWidget;

namespace qm
{

/// Pane numbers for SetPaneWindow.
namespace pane
{
inline constexpr int kLeft = 1;
inline constexpr int kMain = 2;
inline constexpr int kSide = 3;
} // namespace pane

/// Everything the interface asks of the main window: posting commands (the
/// sink the logic sees) plus the window and pane operations. The frame
/// implements it; holders keep a plain, possibly null pointer and never own
/// the frame.
class GCommandCallback : public GCommandSink
{
public:
    /// Window thread. The pane (kLeft, kMain, kSide) takes the window as its
    /// only child and lays it out at once; other pane numbers do nothing.
    virtual int SetPaneWindow(int pane, QWidget* window) = 0;

    /// Any thread. Posts the full-screen request.
    virtual void EnterFullScreen() = 0;

    /// Window thread. Shows or hides (toggle: flips) the explanation panel.
    virtual void ShowExplanation(bool show, bool toggle) = 0;

    /// Any thread. The frame's window, stable for the frame's life.
    virtual QWidget* GetFrameWindow() = 0;

    /// Window thread. Starts the version check on its worker thread.
    virtual void StartUpdateCheck() = 0;

    /// Any thread. Posts the request to cancel the current game download.
    virtual void StopDownload() = 0;
};

} // namespace qm
