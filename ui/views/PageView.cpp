/*
 * Gives each single-page view one page host, made by the factory when the view is constructed and
 * created hidden in the view's pane. Each derived view's Load turns the request into one address
 * and hands it to that host through PageHost. The about, everyday and newest views ignore the
 * request's arguments and number and always load the same page. The list and search views pass the
 * arguments and the number through to the remote address.
 */
#include "ui/views/PageView.h"

#include "net/Address.h"
#include "ui/CommandCallback.h"
#include "ui/views/PageHost.h"

namespace qm
{

// The host is made here, before Create, and the callback is handed to it unchanged.
GPageView::GPageView(GCommandCallback* commands, GPageHostFactory& hosts, GPageHostCallback* callback)
    : GViewBase(commands), m_host(hosts.MakePageHost(commands, callback))
{
}

GPageView::~GPageView() = default;

void GPageView::OnFirstShow() {}

QWidget* GPageView::Create(QWidget* parent)
{
    // Hidden: the first show makes it visible and hands it to the pane.
    return m_host->Create(parent, false);
}

// Dereferences the host made in the constructor; every derived Load navigates through it.
GPageHost& GPageView::PageHost() const
{
    return *m_host;
}

GAboutView::GAboutView(GCommandCallback* commands, GPageHostFactory& hosts) : GPageView(commands, hosts) {}
int GAboutView::GetId() const
{
    return view::kAbout;
}
int GAboutView::GetPane() const
{
    return pane::kMain;
}
void GAboutView::Load(const std::vector<std::u16string>&, int32_t)
{
    // A local page with no arguments, so every Load shows the same page.
    PageHost().Navigate(net::LocalPageAddress(net::page::kAbout, {}));
}

GEverydayView::GEverydayView(GCommandCallback* commands, GPageHostFactory& hosts) : GPageView(commands, hosts)
{
}
int GEverydayView::GetId() const
{
    return view::kEveryday;
}
int GEverydayView::GetPane() const
{
    return pane::kMain;
}
void GEverydayView::Load(const std::vector<std::u16string>&, int32_t)
{
    // Remote, with no arguments and number 0, whatever the request carried.
    PageHost().Navigate(net::RemotePageAddress(net::page::kCharts, {}, 0));
}

GListView::GListView(GCommandCallback* commands, GPageHostFactory& hosts) : GPageView(commands, hosts) {}
int GListView::GetId() const
{
    return view::kList;
}
int GListView::GetPane() const
{
    return pane::kMain;
}
void GListView::Load(const std::vector<std::u16string>& arguments, int32_t number)
{
    // Arguments and number reach the address unchanged; RemotePageAddress decides what they
    // select.
    PageHost().Navigate(net::RemotePageAddress(net::page::kList, arguments, number));
}

GNewestView::GNewestView(GCommandCallback* commands, GPageHostFactory& hosts) : GPageView(commands, hosts) {}
int GNewestView::GetId() const
{
    return view::kNewest;
}
int GNewestView::GetPane() const
{
    return pane::kMain;
}
void GNewestView::Load(const std::vector<std::u16string>&, int32_t)
{
    PageHost().Navigate(net::RemotePageAddress(net::page::kNewest, {}, 0));
}

GSearchView::GSearchView(GCommandCallback* commands, GPageHostFactory& hosts) : GPageView(commands, hosts) {}
int GSearchView::GetId() const
{
    return view::kSearch;
}
int GSearchView::GetPane() const
{
    return pane::kMain;
}
bool GSearchView::AlwaysReload() const
{
    return true;
}
void GSearchView::Load(const std::vector<std::u16string>& arguments, int32_t number)
{
    // The search keyword arrives in the arguments and the search type in the number.
    PageHost().Navigate(net::RemotePageAddress(net::page::kSearch, arguments, number));
}

} // namespace qm
