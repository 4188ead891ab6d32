/*
 * Builds the views made of two pages in a fixed splitter: a title host above a list host, both
 * made by the factory at construction with no callback. Create makes the splitter first and then
 * both hosts, visible, inside its window. OnFirstShow places them in the splitter. Load navigates
 * the title only the first time and the list every time. The catalogue and hotest views supply the
 * two addresses and their pane.
 */
#include "ui/views/TitledPairView.h"

#include "net/Address.h"
#include "ui/CommandCallback.h"
#include "ui/frame/SplitBar.h"
#include "ui/views/PageHost.h"

#include <QWidget>

namespace qm
{

GTitledPairView::GTitledPairView(GCommandCallback* commands, GPageHostFactory& hosts)
    : GViewBase(commands), m_splitter(std::make_unique<GSplitBar>(false, commands)),
      m_title(hosts.MakePageHost(commands, nullptr)), m_list(hosts.MakePageHost(commands, nullptr))
{
}

// The page hosts go first (their windows live inside the splitter's), then
// the splitter with its window.
GTitledPairView::~GTitledPairView()
{
    m_list.reset();
    m_title.reset();
    m_splitter.reset();
}

QWidget* GTitledPairView::Create(QWidget* parent)
{
    // Fixed and start-aligned: no bar to drag, and the title keeps its
    // height when the pane is resized.
    if (!m_splitter->Create(parent, true, true, false))
        return nullptr;
    QWidget* splitter = m_splitter->Window();
    // Unlike a GPageView host, both hosts are created visible, and the view fails if either of
    // them fails.
    if (m_title->Create(splitter, true) == nullptr || m_list->Create(splitter, true) == nullptr)
        return nullptr;
    return splitter;
}

void GTitledPairView::OnFirstShow()
{
    // The title's height serves as the bar position, so the title gets 26 pixels and the list gets
    // the rest of the pane.
    m_splitter->SetPanes(m_title->Window(), m_list->Window(), kTitleHeight, true);
}

void GTitledPairView::Load(const std::vector<std::u16string>& arguments, int32_t number)
{
    if (m_firstLoad)
    {
        // The flag is cleared before navigating, so the title is requested only once, even when
        // Navigate returns false because there is no window yet.
        m_firstLoad = false;
        m_title->Navigate(TitleAddress());
    }
    // The list loads on every call, even when the arguments and number repeat the last ones.
    m_list->Navigate(ListAddress(arguments, number));
}

GPageHost& GTitledPairView::TitleHost() const
{
    return *m_title;
}

GPageHost& GTitledPairView::ListHost() const
{
    return *m_list;
}

GCatalogView::GCatalogView(GCommandCallback* commands, GPageHostFactory& hosts)
    : GTitledPairView(commands, hosts)
{
}
int GCatalogView::GetId() const
{
    return view::kCatalog;
}
int GCatalogView::GetPane() const
{
    return pane::kLeft;
}
std::u16string GCatalogView::TitleAddress() const
{
    return net::LocalPageAddress(net::page::kCatalogTitle, {});
}
std::u16string GCatalogView::ListAddress(const std::vector<std::u16string>&, int32_t) const
{
    // The catalogue list ignores the request and always loads the same remote page with number 0.
    return net::RemotePageAddress(net::page::kCatalogLeft, {}, 0);
}

GHotestView::GHotestView(GCommandCallback* commands, GPageHostFactory& hosts)
    : GTitledPairView(commands, hosts)
{
}
int GHotestView::GetId() const
{
    return view::kHotest;
}
int GHotestView::GetPane() const
{
    return pane::kSide;
}
std::u16string GHotestView::TitleAddress() const
{
    return net::LocalPageAddress(net::page::kHotestTitle, {});
}
std::u16string GHotestView::ListAddress(const std::vector<std::u16string>& arguments, int32_t number) const
{
    // Arguments and number are passed through unchanged, so each Load can show a different chart.
    return net::RemotePageAddress(net::page::kHotest, arguments, number);
}

} // namespace qm
