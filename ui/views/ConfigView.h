#pragma once

#include "ui/views/PageHost.h"
#include "ui/views/PageView.h"

namespace qm
{

/// view::kConfig, in the main pane: the settings page. Every show reads "server_type"
/// and "fast_close" and opens "config.html?serverType=X_fastClose=Y"; every
/// navigation the page makes writes the values found in its query back to
/// the settings file and loads without routing. When a value cannot be
/// stored, the page is opened again with the values the file still holds
/// and "_saveFailed=1", which makes it tell the user.
class GConfigView : public GPageView, private GPageHostCallback
{
public:
    GConfigView(GCommandCallback* commands, GPageHostFactory& hosts);
    int GetId() const override;
    int GetPane() const override;
    bool AlwaysReload() const override;
    void Load(const std::vector<std::u16string>& arguments, int32_t number) override;

    /// The address the settings page opens with for the stored settings;
    /// saveFailed adds the item that makes the page say a change was lost.
    static std::u16string SettingsPageAddress(bool saveFailed = false);

private:
    /// Applies the settings in the address; always false (never routed).
    bool OnBeforeNavigate(const std::u16string& address) override;
};

} // namespace qm
