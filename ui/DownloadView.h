#pragma once

#include "ui/PlainView.h"

namespace qm
{

/// View 4 (main pane): the game download. Its window holds the download
/// page and bar once the download workflow fills it; until then it shows
/// nothing and no download runs.
class GDownloadView : public GPlainView
{
public:
    explicit GDownloadView(GCommandCallback* commands);
    int GetId() const override;
    int GetPane() const override;

    /// Whether a game download runs and was not cancelled.
    bool IsDownloadRunning() const;
    /// Cancels the current game download, if any, without waiting.
    void StopDownload();
};

} // namespace qm
