#pragma once

#include "games/ServerConfig.h"
#include "ui/views/ViewBase.h"

#include <memory>

namespace qm
{

class GDownloadBar;
class GPageHost;
class GPageHostFactory;
class GSplitBar;

namespace games
{
class GGameAddressCallback;
class GGameDownload;
} // namespace games

/// view::kDownload, in the main pane: the game download. The download bar sits above the
/// page host showing "download.html"; the bar has no height until the first
/// game download lays it out 48 pixels high. Each load with a game starts
/// that game's download (games/GameDownload.h); the first load of the run
/// also refreshes the stored mirror list.
class GDownloadView : public GViewBase
{
public:
    /// The mirror-list refresher: downloads "searver.js" once per run into
    /// the config folder's "server.js" and stores it in "server_config".
    class TServerConfig;

    /// Height of the download bar once a download has laid it out.
    static constexpr int kBarHeight = 48;

    /// addresses: where the game files come from (the built-in catalogue
    /// host when null; not owned, must outlive the view).
    GDownloadView(GCommandCallback* commands, GPageHostFactory& hosts,
                  const games::GGameAddressCallback* addresses = nullptr);
    /// Cancels the downloads and waits for their threads before the windows
    /// go, so no report reaches a window that is gone.
    ~GDownloadView() override;

    int GetId() const override;
    int GetPane() const override;
    void OnFirstShow() override;
    /// The splitter (hidden) with the bar and the page host inside it; null
    /// when any of them cannot be made.
    QWidget* Create(QWidget* parent) override;
    void Load(const std::vector<std::u16string>& arguments, int32_t number) override;
    /// Every game sent here is one the library does not hold (the router
    /// plays the others): it is fetched again on every request, also when
    /// the same game was asked for last time and failed or never reached
    /// the library.
    bool AlwaysReload() const override;

    /// [game name] and the game id: starts the game's download (nothing for
    /// an empty list or id 0; nothing new while that very game still
    /// downloads); then, on the first call, shows the page and refreshes the
    /// mirror list.
    void StartGameDownload(const std::vector<std::u16string>& arguments, int32_t id);

    /// Whether the latest game's movie downloads and was not cancelled.
    bool IsDownloadRunning() const;
    /// Cancels the latest game's movie, if any, without waiting.
    void StopDownload();

    GDownloadBar& DownloadBar() const;
    GSplitBar& Splitter() const;
    GPageHost& PageHost() const;
    games::GGameDownload& Workflow() const;
    TServerConfig& ServerConfig() const;

private:
    class TImpl;
    std::unique_ptr<TImpl> m_impl;
};

/// The download view's mirror-list refresher (games/ServerConfig.h), one per
/// view, with its own download task.
class GDownloadView::TServerConfig : public games::GServerListRefresh
{
};

} // namespace qm
