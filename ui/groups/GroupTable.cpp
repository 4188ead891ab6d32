/*
 * Routes a command to its group and shows that group's three views, then gives the frame access to
 * a few specific views. ShowGroup finds the first group whose id equals the command, lets it split
 * the arguments into per-view inputs, and shows the left, main and side views in that order
 * through the view table. The other methods look up one view by id and cast it to its concrete
 * type. When the view is missing or of another type, they do nothing or return false. The table
 * owns both the groups and the views.
 */
#include "ui/groups/GroupTable.h"

#include "ui/groups/GroupBase.h"
#include "ui/groups/Groups.h"
#include "ui/views/DownloadView.h"
#include "ui/views/ExplainView.h"
#include "ui/views/PlayView.h"
#include "ui/views/ViewBase.h"
#include "ui/views/ViewTable.h"

namespace qm
{

GGroupTable::GGroupTable(std::vector<std::unique_ptr<GGroupBase>> groups, std::unique_ptr<GViewTable> views)
    : m_views(std::move(views)), m_groups(std::move(groups))
{
}

GGroupTable::~GGroupTable()
{
    // The groups are released before the views. Because m_groups is declared after m_views, plain
    // member destruction would use the same order.
    m_groups.clear();
    m_views.reset();
}

bool GGroupTable::CreateViews(QWidget* leftPane, QWidget* mainPane, QWidget* sidePane)
{
    return m_views->CreateAll(leftPane, mainPane, sidePane);
}

void GGroupTable::ShowGroup(int command, const std::vector<std::u16string>& arguments, int32_t number)
{
    for (const std::unique_ptr<GGroupBase>& group : m_groups)
    {
        // Only the first matching group is used; a command with no matching group shows nothing
        // and changes no view.
        if (group->GetId() != command)
            continue;
        const int left = group->GetLeftView();
        const int main = group->GetMainView();
        const int side = group->GetSideView();
        // Every input starts empty with number 0, so a group that shares nothing shows each view
        // with no arguments.
        TViewInputs inputs;
        group->DistributeArguments(arguments, number, inputs);
        m_views->ShowView(left, inputs.left.arguments, inputs.left.number);
        m_views->ShowView(main, inputs.main.arguments, inputs.main.number);
        m_views->ShowView(side, inputs.side.arguments, inputs.side.number);
        return;
    }
}

bool GGroupTable::IsDownloadRunning()
{
    // dynamic_cast gives null both when Find returns null and when the view has another type, so
    // either case yields false.
    auto* download = dynamic_cast<GDownloadView*>(m_views->Find(view::kDownload));
    return download != nullptr && download->IsDownloadRunning();
}

void GGroupTable::StopDownload()
{
    if (auto* download = dynamic_cast<GDownloadView*>(m_views->Find(view::kDownload)))
        download->StopDownload();
}

bool GGroupTable::SetExplanation(bool show, bool toggle)
{
    auto* explain = dynamic_cast<GExplainView*>(m_views->Find(view::kExplain));
    return explain != nullptr && explain->SetExplanation(show, toggle);
}

void GGroupTable::SetFullScreen(bool fullScreen)
{
    if (auto* play = dynamic_cast<GPlayView*>(m_views->Find(view::kPlay)))
        play->SetFullScreen(fullScreen);
    // Entering full screen also closes the explanation panel; leaving it keeps the panel's current
    // state.
    if (fullScreen)
        SetExplanation(false, false);
}

bool GGroupTable::FocusGame()
{
    auto* play = dynamic_cast<GPlayView*>(m_views->Find(view::kPlay));
    return play != nullptr && play->FocusGame();
}

GViewTable& GGroupTable::Views() const
{
    return *m_views;
}

std::unique_ptr<GGroupTable> MakeGroupTable(GCommandCallback* commands, GPageHostFactory& hosts)
{
    return std::make_unique<GGroupTable>(MakeStandardGroups(),
                                         std::make_unique<GViewTable>(MakeStandardViews(commands, hosts)));
}

} // namespace qm
