#pragma once

#include "ui/PlainView.h"

namespace qm
{

/// View 11 (main pane): the game player.
class GPlayView : public GPlainView
{
public:
    explicit GPlayView(GCommandCallback* commands);
    int GetId() const override;
    int GetPane() const override;

    /// Gives the keyboard focus to the game when the view is shown; false
    /// when it is hidden or has no window.
    bool FocusGame();
    /// Full screen starts (true) or ends: the game is fitted to the window.
    void SetFullScreen(bool fullScreen);
    bool IsFullScreen() const;

private:
    bool m_fullScreen = false;
};

} // namespace qm
