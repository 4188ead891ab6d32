/*
 * The download view sits in the main pane; until a workflow fills it, no download runs and
 * stopping does nothing.
 */
#include "ui/DownloadView.h"

#include "app/CommandCallback.h"

namespace qm
{

GDownloadView::GDownloadView(GCommandCallback* commands) : GPlainView(commands) {}
int GDownloadView::GetId() const
{
    return view::kDownload;
}
int GDownloadView::GetPane() const
{
    return pane::kMain;
}
bool GDownloadView::IsDownloadRunning() const
{
    return false;
}
void GDownloadView::StopDownload() {}

} // namespace qm
