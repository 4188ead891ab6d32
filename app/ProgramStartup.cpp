#include "app/MainFrame.h"
#include "app/MessageLoop.h"
#include "app/Startup.h"
#include "app/StartupItems.h"
#include "storage/HtmlInstaller.h"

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
}

boost::shared_ptr<void> GProgramStartup::CreateFrame(const boost::shared_ptr<GMessageLoop>& loop,
                                                     const boost::shared_ptr<GInitialize>& init)
{
    // The frame's group and view tables and its version check are handed to
    // it through GMainFrame::TSetup (makeGroups, updateCheck); without them its
    // panes stay empty and no version check runs.
    boost::shared_ptr<GMainFrame> frame(new GMainFrame(loop, init));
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
