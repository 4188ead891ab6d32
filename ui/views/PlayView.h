#pragma once

#include "ui/views/ViewBase.h"

#include <memory>
#include <string>

namespace qm
{

class GGameHost;
class GPageHostFactory;
class GPlayBar;

/// view::kPlay, in the main pane: plays one game of the library. Loading game n stops
/// a running game download, records the start of play in the game's record
/// and plays its movie in a fresh game host (the first game uses the host
/// made with the view), with the play bar below it. A second after a game
/// starts, a hidden spare host for the next game loads its page; while the
/// view is hidden its game is paused and the spare starts its player.
class GPlayView : public GViewBase
{
public:
    /// The game hosts come from `hosts` (which must outlive the view); a
    /// factory without a player leaves the view without a game.
    GPlayView(GCommandCallback* commands, GPageHostFactory& hosts);
    ~GPlayView() override;

    int GetId() const override;
    int GetPane() const override;
    void OnFirstShow() override;
    QWidget* Create(QWidget* parent) override;
    void Load(const std::vector<std::u16string>& arguments, int32_t number) override;

    /// Gives the keyboard focus to the game when the view is shown; false
    /// when it is hidden or has no window.
    bool FocusGame();
    /// Full screen starts (true) or ends: the game is stretched to the window
    /// or shown whole, and the play bar's full-screen button follows.
    void SetFullScreen(bool fullScreen);
    bool IsFullScreen() const;

    /// The current game host (null without a player), the spare one (null
    /// before a game has played a second) and the play bar.
    GGameHost* GameHost() const;
    GGameHost* SpareHost() const;
    GPlayBar& PlayBar() const;
    /// The movie last loaded (empty before the first) and whether it was
    /// loaded with the player reloaded first.
    const std::u16string& MoviePath() const;
    bool ReloadFirst() const;

private:
    class TImpl;
    std::unique_ptr<TImpl> m_impl;
};

} // namespace qm
