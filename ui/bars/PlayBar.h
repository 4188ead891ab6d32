#pragma once

#include "ui/controls/WindowOwner.h"

#include <functional>
#include <memory>

class QWidget;

namespace qm
{

class GBitmapButton;
class GCommandCallback;

/// What the play bar asks of the play view.
class GPlayBarCallback
{
public:
    /// Restart the current game.
    virtual void OnReplay() = 0;
    /// Pause (true) or resume (false) the current game.
    virtual void OnPause(bool pause) = 0;

protected:
    ~GPlayBarCallback() = default;
};

/// The bar under the game: one centred row of picture buttons, "再玩一次"
/// (replay, after asking), "全屏游戏" (full screen, or leaving it) and
/// "游戏说明" (the explanation panel on or off). A pause button exists but
/// gets no window.
class GPlayBar : public GWindowOwner<QWidget>
{
public:
    /// Control ids of the buttons.
    static constexpr int kReplayId = 1;
    static constexpr int kPauseId = 2;
    static constexpr int kFullScreenId = 3;
    static constexpr int kExplainId = 4;

    /// The replay question: true when the user wants to play again. It gets
    /// the frame window as the owner of its message box.
    using GReplayQuestion = std::function<bool(QWidget* owner)>;

    /// commands and callback: not owned, may be null (then the buttons that
    /// need them do nothing).
    GPlayBar(GCommandCallback* commands, GPlayBarCallback* callback);
    ~GPlayBar();

    /// Makes the bar (visible) in `parent` with its buttons; false without a
    /// parent, when already made or when a button cannot be made.
    bool Create(QWidget* parent);

    /// Carries out a button's command as if it had been clicked.
    void OnCommand(int controlId);

    /// The full-screen button's picture: 1 while the game is full screen.
    void SetFullScreenState(int state);

    /// Replaces the message box that asks before a replay (for tests).
    void SetReplayQuestion(GReplayQuestion question);

    /// The buttons, by control id; null for another id.
    GBitmapButton* Button(int controlId) const;

private:
    class TImpl;
    std::unique_ptr<TImpl> m_impl;
};

} // namespace qm
