#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QWidget;

namespace qm
{

class GCommandCallback;

/// What the main frame asks of its group and view tables: creating the views
/// in the three pane containers, showing the group of a command, and the
/// few lookups the frame needs (the download view's task, the explanation
/// panel, the play view's game). The frame owns one and calls it on the
/// window thread only.
class GFrameGroups
{
public:
    virtual ~GFrameGroups() = default;

    /// Creates every view's window in the container of its pane; false when
    /// any view could not be created (every view is still tried).
    virtual bool CreateViews(QWidget* leftPane, QWidget* mainPane, QWidget* sidePane) = 0;

    /// Shows the group whose number is `command` with the command's
    /// arguments and number; a number without a group changes no pane.
    virtual void ShowGroup(int command, const std::vector<std::u16string>& arguments, int32_t number) = 0;

    /// Whether the download view has a current game download that runs and
    /// was not cancelled.
    virtual bool IsDownloadRunning() = 0;

    /// Cancels the current game download, if any, without waiting.
    virtual void StopDownload() = 0;

    /// Sets the explanation panel to `show`, or flips it when `toggle`;
    /// returns the panel's new state.
    virtual bool SetExplanation(bool show, bool toggle) = 0;

    /// Full-screen mode starts (true) or ends: the game is fitted to the
    /// window or not, the play bar's full-screen button changes its picture,
    /// and on entering the explanation panel is switched off.
    virtual void SetFullScreen(bool fullScreen) = 0;

    /// Gives the keyboard focus to the game when the play view is visible;
    /// false when it is not (the frame then focuses its client window).
    virtual bool FocusGame() = 0;
};

/// Tables without groups or views: every pane container stays empty, no
/// command shows anything, no download ever runs. The frame uses them until
/// the real tables are given to it.
std::unique_ptr<GFrameGroups> MakeEmptyFrameGroups();

} // namespace qm
