/*
 * The play view sits in the main pane; it gives keyboard focus to its window and records the
 * full-screen state without applying it.
 */
#include "ui/PlayView.h"

#include "app/CommandCallback.h"

#include <QWidget>

namespace qm
{

GPlayView::GPlayView(GCommandCallback* commands) : GPlainView(commands) {}
int GPlayView::GetId() const
{
    return view::kPlay;
}
int GPlayView::GetPane() const
{
    return pane::kMain;
}

bool GPlayView::FocusGame()
{
    QWidget* window = Window();
    // Refuses when no window exists yet or it is hidden, so focus never goes to a player that is
    // not on screen.
    if (window == nullptr || window->isHidden())
        return false;
    window->setFocus(Qt::OtherFocusReason);
    return true;
}

void GPlayView::SetFullScreen(bool fullScreen)
{
    m_fullScreen = fullScreen;
}

bool GPlayView::IsFullScreen() const
{
    return m_fullScreen;
}

} // namespace qm
