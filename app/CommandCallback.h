#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Windows of the user interface are Qt widgets; the logic only passes them on,
// so a declaration is enough and nothing here links Qt.
class QWidget;

namespace qm
{

/// Command numbers: the tab group the frame shows for a posted command.
namespace command
{
inline constexpr int kAbout = 1;
inline constexpr int kConfig = 2;
inline constexpr int kDownload = 3;
inline constexpr int kEveryday = 4;
inline constexpr int kList = 5;
inline constexpr int kLocal = 6;
inline constexpr int kNewest = 7;
inline constexpr int kPlay = 8;
inline constexpr int kSearch = 9;
inline constexpr int kCurrentGame = 10; ///< turned into kDownload or kPlay by the frame
} // namespace command

/// Pane numbers for SetPaneWindow.
namespace pane
{
inline constexpr int kLeft = 1;
inline constexpr int kMain = 2;
inline constexpr int kSide = 3;
} // namespace pane

/// Messages the frame posts to itself (WM_USER + 1 .. + 3).
namespace message
{
inline constexpr int kCommand = 1025;
inline constexpr int kFullScreen = 1026;
inline constexpr int kStopDownload = 1027;
} // namespace message

/// What PostCommand carries to the window thread: a copy of the caller's
/// arguments and the number (game id, search type or 0). Owned by the posted
/// message and freed by the frame after handling.
struct GCommandRecord
{
    std::vector<std::u16string> arguments;
    int32_t number = 0;
};

/// Marks an interface whose listed operations may be called from any thread.
class GCommandCallbackThreadSafe
{
protected:
    ~GCommandCallbackThreadSafe() = default;
};

/// Everything the interface asks of the main window. The frame implements it;
/// holders keep a plain, possibly null pointer and never own the frame.
class GCommandCallback : public GCommandCallbackThreadSafe
{
public:
    virtual ~GCommandCallback() = default;

    /// Any thread. Copies the command and carries it out later on the window
    /// thread, in posting order.
    virtual void PostCommand(int command, const std::vector<std::u16string>& arguments, int32_t number) = 0;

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
