#pragma once

#include "ui/views/GameHost.h"

#include <memory>
#include <string>

namespace qm
{

class GCommandCallback;

/// The game host on the web engine: a web view whose page, served from the
/// host's own private origin (ui/web/PlayerOrigin.h), runs the web player.
/// A movie is checked (signature and header) before it is handed over; the
/// page then plays it with fixed settings: shown whole, centred, black
/// background, high quality, no navigation or calls out of the movie, no
/// splash or context menu, no loop (ui/web/MovieStop.h). The page reports
/// its state asynchronously; the host's calls never wait for it. Showing the
/// movie stretched instead of whole keeps it running. The movie's shared
/// objects live in its game's own save store (ui/web/PlayerSaves.h).
class GFlashWindow final : public GGameHost
{
public:
    /// owner: the frame's command interface (not owned, not used).
    explicit GFlashWindow(GCommandCallback* owner);
    /// The host's addresses serve nothing from then on; the window and its
    /// page go at once, or, with a movie, once the player has written what
    /// the movie left unsaved (out of sight, within seconds).
    ~GFlashWindow() override;
    GFlashWindow(const GFlashWindow&) = delete;
    GFlashWindow& operator=(const GFlashWindow&) = delete;

    /// Null without a parent, when already created, or when the player's
    /// files are nowhere to be found.
    QWidget* Create(QWidget* parent) override;
    bool PlayMovie(const std::u16string& movie, bool reloadFirst) override;
    void PausePlayback(bool pause) override;
    void SetFitToWindow(bool fit) override;
    /// Loads the player page and the player's code without a movie.
    void PreparePage() override;
    void Prepare() override;
    void Focus() override;
    QWidget* Window() const override;

    /// Whether the movie is stretched to the window.
    bool FitsToWindow() const;
    /// How many movies PlayMovie accepted, restarts after a crash included.
    int Generation() const;
    /// How often the movie was started again after the page's renderer died.
    int CrashRestarts() const;

private:
    class TImpl;
    std::unique_ptr<TImpl> m_impl;
};

} // namespace qm
