/*
 * Runs the download view through a private implementation that holds a splitter, the download bar
 * above a page host, the game download workflow and the mirror-list refresher. Create makes the
 * splitter and puts the bar and page host inside it. OnFirstShow lays them out with a zero-height
 * bar. Each Load goes through StartGameDownload. That call gives the bar its height on the first
 * load with a game and starts the workflow unless the same game is still downloading. It also
 * navigates the page on the first call only and refreshes the server list when one is due.
 */
#include "ui/views/DownloadView.h"

#include "games/GameDownload.h"
#include "net/Address.h"
#include "ui/CommandCallback.h"
#include "ui/bars/DownloadBar.h"
#include "ui/frame/SplitBar.h"
#include "ui/views/PageHost.h"

#include <QWidget>

namespace qm
{

class GDownloadView::TImpl
{
public:
    // Members are built in declaration order, so bar exists before workflow receives its address.
    // The address source is kept by reference, not copied.
    TImpl(GCommandCallback* commands, GPageHostFactory& hosts, const games::GGameAddressCallback& a)
        : splitter(false, commands), pageHost(hosts.MakePageHost(commands, nullptr)), addresses(a),
          workflow(std::make_unique<games::GGameDownload>(commands, &bar, a))
    {
    }

    // The workflow and the refresher go first: their tasks end before the
    // bar, the page host and the splitter with their windows.
    ~TImpl()
    {
        workflow.reset();
        serverConfig.reset();
    }

    GSplitBar splitter;
    GDownloadBar bar;
    std::unique_ptr<GPageHost> pageHost;
    bool pageShown = false;
    bool barLaidOut = false;
    const games::GGameAddressCallback& addresses;
    std::unique_ptr<TServerConfig> serverConfig = std::make_unique<TServerConfig>();
    std::unique_ptr<games::GGameDownload> workflow;
};

GDownloadView::GDownloadView(GCommandCallback* commands, GPageHostFactory& hosts,
                             const games::GGameAddressCallback* addresses)
    : GViewBase(commands),
      m_impl(std::make_unique<TImpl>(commands, hosts,
                                     addresses != nullptr ? *addresses : games::CatalogueAddresses()))
{
}

GDownloadView::~GDownloadView() = default;

int GDownloadView::GetId() const
{
    return view::kDownload;
}

int GDownloadView::GetPane() const
{
    return pane::kMain;
}

QWidget* GDownloadView::Create(QWidget* parent)
{
    // Fixed and start-aligned: the bar keeps its height when the pane is
    // resized, and there is nothing to drag.
    if (!m_impl->splitter.Create(parent, true, true, false))
        return nullptr;
    QWidget* splitter = m_impl->splitter.Window();
    // The bar and page host are children of the splitter window, which is why the splitter is what
    // the view returns as its window.
    if (!m_impl->bar.Create(splitter) || m_impl->pageHost->Create(splitter, true) == nullptr)
        return nullptr;
    return splitter;
}

void GDownloadView::OnFirstShow()
{
    // No height for the bar until the first download.
    m_impl->splitter.SetPanes(m_impl->bar.Window(), m_impl->pageHost->Window(), 0, true);
}

void GDownloadView::Load(const std::vector<std::u16string>& arguments, int32_t number)
{
    StartGameDownload(arguments, number);
}

bool GDownloadView::AlwaysReload() const
{
    return true;
}

void GDownloadView::StartGameDownload(const std::vector<std::u16string>& arguments, int32_t id)
{
    TImpl& impl = *m_impl;
    if (!arguments.empty() && id != 0 && !impl.barLaidOut)
    {
        // The bar is laid out once, the first time a load carries a game name and a nonzero id.
        // Load({"x"}, 0) leaves it at height 0, and a later Load({"x"}, 5) sets it to 48.
        impl.splitter.SetPanes(impl.bar.Window(), impl.pageHost->Window(), kBarHeight, true);
        impl.barLaidOut = true;
    }
    // A second click on the game that is arriving keeps its transfer.
    const bool sameGameRunning = !arguments.empty() && id == impl.workflow->GameId() &&
                                 arguments.front() == impl.workflow->GameName() &&
                                 impl.workflow->IsDownloadRunning();
    // A download is restarted only if the id, the name and the running state do not all match. For
    // example, id 5 with name "g" while the workflow still runs game 5 "g" keeps the current
    // transfer; every other call, including an empty list or id 0, reaches Start.
    if (!sameGameRunning)
        impl.workflow->Start(arguments, id);
    if (!impl.pageShown)
    {
        // Later loads keep whatever the page host currently shows, since pageShown stays true.
        impl.pageHost->Navigate(net::LocalPageAddress(net::page::kDownload, {}));
        impl.pageShown = true;
    }
    if (games::TakeServerRefreshDue())
        impl.serverConfig->Refresh(impl.addresses.ServerListAddress());
}

bool GDownloadView::IsDownloadRunning() const
{
    return m_impl->workflow->IsDownloadRunning();
}

void GDownloadView::StopDownload()
{
    m_impl->workflow->StopDownload();
}

GDownloadBar& GDownloadView::DownloadBar() const
{
    // These accessors return references into the implementation, valid only while the view exists.
    return m_impl->bar;
}

GSplitBar& GDownloadView::Splitter() const
{
    return m_impl->splitter;
}

GPageHost& GDownloadView::PageHost() const
{
    return *m_impl->pageHost;
}

games::GGameDownload& GDownloadView::Workflow() const
{
    return *m_impl->workflow;
}

GDownloadView::TServerConfig& GDownloadView::ServerConfig() const
{
    return *m_impl->serverConfig;
}

} // namespace qm
