/*
 * Owns the frame's views in table order, creates each view's window in its pane's container, and
 * switches views so each pane shows one at a time. ShowView finds a view by number, records it in
 * the pane slots, hides the slot's old occupant and then shows the new view. Find and ShownIn read
 * the same table and slots. A show before CreateAll still decides and loads, but has no window to
 * show.
 */
#include "ui/views/ViewTable.h"

#include "ui/CommandCallback.h"
#include "ui/views/ConfigView.h"
#include "ui/views/DownloadView.h"
#include "ui/views/ExplainView.h"
#include "ui/views/LocalView.h"
#include "ui/views/PageView.h"
#include "ui/views/PlayView.h"
#include "ui/views/TitledPairView.h"
#include "ui/views/ViewBase.h"
#include "ui/views/ViewState.h"

namespace qm
{

class GViewTable::TImpl
{
public:
    std::vector<std::unique_ptr<GViewBase>> views;
    GPaneSlots slots;

    /// 1-based position of the first view with the number; 0 for none.
    int PositionOf(int viewNumber) const
    {
        // This is a linear scan, so with duplicate numbers the earliest position wins and later
        // duplicates cannot be reached by number.
        for (size_t i = 0; i < views.size(); ++i)
        {
            if (views[i]->GetId() == viewNumber)
                return static_cast<int>(i + 1);
        }
        return 0;
    }
};

GViewTable::GViewTable(std::vector<std::unique_ptr<GViewBase>> views) : m_impl(std::make_unique<TImpl>())
{
    m_impl->views = std::move(views);
}

// The views go in table order, each taking its window with it.
GViewTable::~GViewTable() = default;

bool GViewTable::CreateAll(QWidget* leftPane, QWidget* mainPane, QWidget* sidePane)
{
    bool all = true;
    for (const std::unique_ptr<GViewBase>& view : m_impl->views)
    {
        QWidget* container = nullptr;
        switch (view->GetPane())
        {
        case pane::kLeft:
            container = leftPane;
            break;
        case pane::kMain:
            container = mainPane;
            break;
        case pane::kSide:
            container = sidePane;
            break;
        default:
            break;
        }
        // A pane number outside the three cases leaves container null, so the view gets a null
        // window and the result becomes false. SetWindow still runs, so a failed Create stores
        // null.
        QWidget* window = container != nullptr ? view->Create(container) : nullptr;
        view->SetWindow(window);
        if (window == nullptr)
            all = false;
    }
    return all;
}

void GViewTable::ShowView(int viewNumber, const std::vector<std::u16string>& arguments, int32_t number)
{
    const int position = m_impl->PositionOf(viewNumber);
    if (position == 0)
        return;
    GViewBase& view = *m_impl->views[static_cast<size_t>(position - 1)];
    // The table size is passed so that a slot beyond the table is never returned for indexing.
    // Example: position 5 in the same pane gives old = 5, so view 5 is hidden before this one is
    // shown.
    const int old = m_impl->slots.Take(view.GetPane(), position, static_cast<int>(m_impl->views.size()));
    if (old != 0)
        m_impl->views[static_cast<size_t>(old - 1)]->Show(false, {}, 0);
    view.Show(true, arguments, number);
    if (viewNumber == view::kPlay)
    {
        // Focus comes after Show, so any first-show layout and load have already run. The cast
        // guards a view numbered kPlay that is not a GPlayView.
        if (auto* play = dynamic_cast<GPlayView*>(&view))
            play->FocusGame();
    }
}

GViewBase* GViewTable::Find(int viewNumber) const
{
    const int position = m_impl->PositionOf(viewNumber);
    return position == 0 ? nullptr : m_impl->views[static_cast<size_t>(position - 1)].get();
}

GViewBase* GViewTable::ShownIn(int pane) const
{
    const int position = m_impl->slots.At(pane);
    // This checks again so a position never indexes past the table.
    if (position == 0 || position > static_cast<int>(m_impl->views.size()))
        return nullptr;
    return m_impl->views[static_cast<size_t>(position - 1)].get();
}

size_t GViewTable::Size() const
{
    return m_impl->views.size();
}

std::vector<std::unique_ptr<GViewBase>> MakeStandardViews(GCommandCallback* commands, GPageHostFactory& hosts)
{
    std::vector<std::unique_ptr<GViewBase>> views;
    // This push order becomes the table order; PositionOf scans it by GetId.
    views.push_back(std::make_unique<GAboutView>(commands, hosts));
    views.push_back(std::make_unique<GCatalogView>(commands, hosts));
    views.push_back(std::make_unique<GConfigView>(commands, hosts));
    views.push_back(std::make_unique<GDownloadView>(commands, hosts));
    views.push_back(std::make_unique<GEverydayView>(commands, hosts));
    views.push_back(std::make_unique<GExplainView>(commands, hosts));
    views.push_back(std::make_unique<GHotestView>(commands, hosts));
    views.push_back(std::make_unique<GListView>(commands, hosts));
    views.push_back(std::make_unique<GLocalView>(commands, hosts));
    views.push_back(std::make_unique<GNewestView>(commands, hosts));
    views.push_back(std::make_unique<GPlayView>(commands, hosts));
    views.push_back(std::make_unique<GSearchView>(commands, hosts));
    return views;
}

} // namespace qm
