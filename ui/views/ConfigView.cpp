#include "ui/views/ConfigView.h"

#include "net/Address.h"
#include "platform/Number.h"
#include "storage/Settings.h"
#include "storage/SettingsPage.h"
#include "ui/CommandCallback.h"

#include <QTimer>
#include <QWidget>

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

std::u16string GConfigView::SettingsPageAddress(bool saveFailed)
{
    settings::TShownSettings shown = settings::ReadShownSettings(settings::SettingsFile());
    std::u16string address = net::LocalPageAddress(net::page::kConfig, {}) + u"?serverType=" +
                             ToDecimal(shown.serverType) + u"_fastClose=" + ToDecimal(shown.fastClose);
    if (saveFailed)
        address += u"_saveFailed=1";
    return address;
}

void GConfigView::Load(const std::vector<std::u16string>&, int32_t)
{
    PageHost().Navigate(SettingsPageAddress());
}

bool GConfigView::OnBeforeNavigate(const std::u16string& address)
{
    const settings::TAppliedSettings applied =
        settings::ApplySettingsQuery(settings::SettingsFile(), address);
    if (applied.failed > 0)
    {
        // The page shows what it asked for, but the file kept the old
        // values: show what is stored, and say that the change was lost.
        // Not from inside the page's navigation: once it has been answered.
        if (QWidget* window = PageHost().Window())
        {
            QTimer::singleShot(0, window, [this] { PageHost().Navigate(SettingsPageAddress(true)); });
        }
    }
    return false;
}

} // namespace qm
