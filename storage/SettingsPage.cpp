/*
 * Connects the settings page to the settings file. ReadShownSettings clamps the two stored values
 * for display. ApplySettingsQuery writes the values that a page navigation carries and counts each
 * write's success or failure.
 */
#include "storage/SettingsPage.h"

#include "storage/Settings.h"
#include "storage/SettingsKeys.h"

namespace qm::settings
{

TShownSettings ReadShownSettings(const std::u16string& file)
{
    TShownSettings shown;
    int32_t serverType = ReadNumber(file, kMainSection, kServerType, kServerTypeDefault);
    int32_t fastClose = ReadNumber(file, kMainSection, kFastClose, kFastCloseDefault);
    // A stored 7 shows as 0 for serverType and as 1 for fastClose. Unparsable text reads as 0,
    // which is already in range for both.
    shown.serverType = (serverType == 0 || serverType == 1) ? serverType : 0;
    shown.fastClose = (fastClose == 0 || fastClose == 1) ? fastClose : 1;
    return shown;
}

TAppliedSettings ApplySettingsQuery(const std::u16string& file, std::u16string_view address)
{
    TAppliedSettings applied;
    size_t question = address.find(u'?');
    if (question == std::u16string_view::npos)
        return applied;
    std::u16string_view query = address.substr(question + 1);
    size_t start = 0;
    // The <= lets a trailing "_" yield one last empty item; it has no "=" and is skipped. For
    // "a=1_fastClose=0", the items are "a=1" and then "fastClose=0".
    while (start <= query.size())
    {
        size_t end = query.find(u'_', start);
        if (end == std::u16string_view::npos)
            end = query.size();
        std::u16string_view item = query.substr(start, end - start);
        size_t eq = item.find(u'=');
        if (eq != std::u16string_view::npos)
        {
            std::u16string_view name = item.substr(0, eq);
            std::u16string_view value = item.substr(eq + 1);
            const char16_t* key = name == u"serverType"  ? kServerType
                                  : name == u"fastClose" ? kFastClose
                                                         : nullptr;
            if (key != nullptr)
                ++(WriteSetting(file, kMainSection, key, value) ? applied.written : applied.failed);
        }
        start = end + 1;
    }
    return applied;
}

} // namespace qm::settings
