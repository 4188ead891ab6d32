/*
 * The settings view shows the local settings page with the stored values in its query. Every
 * navigation of that page has its query written back to the settings file. The view returns false
 * for each navigation, so the page goes on loading and nothing is routed or posted as a command.
 */
#include "ui/ConfigView.h"

#include "app/CommandCallback.h"
#include "net/Address.h"
#include "platform/Number.h"
#include "storage/Settings.h"
#include "storage/SettingsPage.h"

namespace qm
{

GConfigView::GConfigView(GCommandCallback* commands, GPageHostFactory& hosts)
    : GPageView(commands, hosts, static_cast<GPageHostCallback*>(this))
{
}

int GConfigView::GetId() const
{
    return view::kConfig;
}
int GConfigView::GetPane() const
{
    return pane::kMain;
}
bool GConfigView::AlwaysReload() const
{
    return true;
}

std::u16string GConfigView::SettingsPageAddress()
{
    settings::TShownSettings shown = settings::ReadShownSettings(settings::SettingsFile());
    // For example, stored values of 1 and 0 give the settings page address followed by
    // "?serverType=1_fastClose=0".
    return net::LocalPageAddress(net::page::kConfig, {}) + u"?serverType=" + ToDecimal(shown.serverType) +
           u"_fastClose=" + ToDecimal(shown.fastClose);
}

void GConfigView::Load(const std::vector<std::u16string>&, int32_t)
{
    PageHost().Navigate(SettingsPageAddress());
}

bool GConfigView::OnBeforeNavigate(const std::u16string& address)
{
    settings::ApplySettingsQuery(settings::SettingsFile(), address);
    return false;
}

} // namespace qm
