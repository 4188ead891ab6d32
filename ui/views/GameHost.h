#pragma once

#include <memory>
#include <string>

class QWidget;

namespace qm
{

class GCommandCallback;

/// The window in which the play view plays one movie after another. The
/// play view holds it through this interface so that it builds without the
/// web engine; the web engine's game host (GFlashWindow) implements it.
class GGameHost
{
public:
    virtual ~GGameHost() = default;

    /// Creates the host's window (visible) as a child of `parent`; null on
    /// failure (no usable player) or when already created.
    virtual QWidget* Create(QWidget* parent) = 0;

    /// Loads the movie file and starts it, shown whole. True when the file is
    /// a movie the host accepted; false (and the current movie, if any, goes
    /// on) when the file is missing or not a movie. `reloadFirst` loads the
    /// player itself afresh before the movie.
    virtual bool PlayMovie(const std::u16string& movie, bool reloadFirst) = 0;

    /// Pauses a playing movie (true) or resumes a paused one (false); does
    /// nothing otherwise or once the window is gone.
    virtual void PausePlayback(bool pause) = 0;

    /// Stretches the movie to the window (true) or shows it whole (false);
    /// a running movie goes on running.
    virtual void SetFitToWindow(bool fit) = 0;

    /// Loads the player's page in the background (a host held in reserve
    /// while a game plays): a movie handed over later starts sooner, and the
    /// player itself, which costs memory once started, is not started yet.
    /// Nothing once a movie was loaded.
    virtual void PreparePage() = 0;

    /// Makes ready, in the background, all that the first movie needs, the
    /// started player included (a host held in reserve while the user
    /// chooses the next game); nothing once a movie was loaded.
    virtual void Prepare() = 0;

    /// Gives the keyboard to the movie.
    virtual void Focus() = 0;

    /// The host's window; null before Create or once it is gone.
    virtual QWidget* Window() const = 0;
};

} // namespace qm
