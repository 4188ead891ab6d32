#include "app/MainFrame.h"
#include "app/MessageLoop.h"
#include "app/Startup.h"
#include "app/StartupItems.h"
#include "storage/HtmlInstaller.h"
#include "storage/LeftoverSweep.h"
#include "ui/dialogs/VersionUpdateCheck.h"
#include "ui/groups/GroupTable.h"
#include "ui/web/BrowserWindow.h"

namespace qm
{

GInitialize::Item* GProgramStartup::MakeOleItem()
{
    return new startup::ItemOle();
}

GInitialize::Item* GProgramStartup::MakeCtrlItem()
{
    return new startup::ItemCtrl();
}

GInitialize::Item* GProgramStartup::MakeWtlItem()
{
    return new startup::ItemWtl();
}

GInitialize::Item* GProgramStartup::MakeWinsockItem()
{
    return new startup::ItemWinsock();
}

GInitialize::Item* GProgramStartup::MakeMessageLoopItem(GMessageLoop* loop)
{
    return new startup::ItemMessageLoop(loop);
}

void GProgramStartup::PrepareFiles()
{
    // The client's own pages go into the user's html folder when missing; a
    // failure only leaves those pages out, the window still opens.
    storage::InstallHtmlPages(storage::InstalledHtmlFolder());
    // Partial movies and INI temporaries of a run that was killed; no
    // download of this run has started yet.
    storage::SweepLeftovers();
}

boost::shared_ptr<void> GProgramStartup::CreateFrame(const boost::shared_ptr<GMessageLoop>& loop,
                                                     const boost::shared_ptr<GInitialize>& init)
{
    // The frame gets the standard group and view tables, whose views show
    // their pages in web engine page hosts, and the version check.
    GMainFrame::TSetup setup;
    setup.makeGroups = [](GCommandCallback& commands) -> std::unique_ptr<GFrameGroups>
    { return MakeGroupTable(&commands, BrowserWindowFactory()); };
    setup.updateCheck = std::make_unique<GVersionUpdateCheck>();
    boost::shared_ptr<GMainFrame> frame(new GMainFrame(loop, init, std::move(setup)));
    if (!frame->Create())
    {
        return {};
    }
    return frame;
}

void GProgramStartup::RunLoop(GMessageLoop& loop)
{
    loop.Run();
}

} // namespace qm
