#pragma once

#include "ui/groups/FrameGroups.h"

#include <memory>
#include <vector>

namespace qm
{

class GGroupBase;
class GPageHostFactory;
class GViewTable;
struct TViewInputs;

/// The frame's group and view tables: a command selects the first group
/// with its number, whose three views are shown with their share of the
/// command's arguments (left, then main, then side).
class GGroupTable : public GFrameGroups
{
public:
    GGroupTable(std::vector<std::unique_ptr<GGroupBase>> groups, std::unique_ptr<GViewTable> views);
    /// The groups go before the views.
    ~GGroupTable() override;

    bool CreateViews(QWidget* leftPane, QWidget* mainPane, QWidget* sidePane) override;
    void ShowGroup(int command, const std::vector<std::u16string>& arguments, int32_t number) override;
    bool IsDownloadRunning() override;
    void StopDownload() override;
    bool SetExplanation(bool show, bool toggle) override;
    void SetFullScreen(bool fullScreen) override;
    bool FocusGame() override;

    GViewTable& Views() const;

private:
    std::unique_ptr<GViewTable> m_views;
    std::vector<std::unique_ptr<GGroupBase>> m_groups;
};

/// The frame's tables: the nine groups and the twelve views, the views with
/// the frame's command interface and page hosts from `hosts` (the web
/// engine's, BrowserWindowFactory() of ui/web/BrowserWindow.h, in the
/// program). `hosts` must outlive the tables.
std::unique_ptr<GGroupTable> MakeGroupTable(GCommandCallback* commands, GPageHostFactory& hosts);

} // namespace qm
