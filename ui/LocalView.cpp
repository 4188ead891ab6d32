#include "ui/LocalView.h"

#include "app/CommandCallback.h"
#include "games/GenerateHtml.h"
#include "net/Address.h"
#include "storage/LocalPagesFlag.h"
#include "ui/ViewPageHost.h"

namespace qm
{

GLocalView::GLocalView(GCommandCallback* commands, GPageHostFactory& hosts) : GPageView(commands, hosts) {}
int GLocalView::GetId() const
{
    return view::kLocal;
}
int GLocalView::GetPane() const
{
    return pane::kMain;
}
bool GLocalView::AlwaysReload() const
{
    return true;
}

void GLocalView::Load(const std::vector<std::u16string>& arguments, int32_t)
{
    if (storage::TakeLocalPagesStale())
    {
        // A failed generation still shows what was written: the pages keep
        // their head and the games listed so far.
        games::GGenerateHtml().Generate();
    }
    else if (arguments.empty())
    {
        return;
    }
    PageHost().Navigate(net::LocalPageAddress(net::page::kLocal, arguments));
}

} // namespace qm
