#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace qm::maint
{

/// Where the maintenance files (installers, the update descriptor) come
/// from, how an installer is started and whose key its signature must verify
/// with. The player installation and the version update both take one; tests
/// point it at a loopback server and a recording launch. Empty members mean
/// the real thing (see WithDefaults).
struct TMaintenanceSource
{
    std::function<std::u16string(std::u16string_view name)> maintenanceAddress;
    std::function<bool(const std::u16string& path)> launchInstaller;
    std::string publisherKey; ///< PEM; empty: the key built into the program
};

/// The source with every empty member filled in: the catalogue's maintenance
/// folder, the real installer launch and the built-in publisher key.
TMaintenanceSource WithDefaults(TMaintenanceSource source);

} // namespace qm::maint
