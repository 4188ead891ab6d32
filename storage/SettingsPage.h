#pragma once

#include <string>
#include <string_view>

namespace qm::settings
{

/// The two values the settings page shows, each 0 or 1.
struct TShownSettings
{
    int serverType = 0; ///< a stored value outside 0..1 shows as 0
    int fastClose = 1;  ///< a stored value outside 0..1 shows as 1
};

/// Reads "server_type" and "fast_close" from the settings file and clamps them
/// for the page.
TShownSettings ReadShownSettings(const std::u16string& file);

/// What a navigation of the settings page did to the settings file.
struct TAppliedSettings
{
    int written = 0; ///< settings stored
    int failed = 0;  ///< settings that could not be stored (a full disk, a read-only folder)

    bool operator==(const TAppliedSettings&) const = default;
};

/// Applies a navigation of the settings page: the text after the first "?" is
/// split at every "_"; "serverType=V" writes V to "server_type" and
/// "fastClose=V" writes V to "fast_close" (names are case-sensitive, values
/// are written as they are). Everything else is ignored.
TAppliedSettings ApplySettingsQuery(const std::u16string& file, std::u16string_view address);

} // namespace qm::settings
