/*
 * Fills each empty member of a maintenance source with its default: the catalogue's maintenance
 * folder address, the real installer launch and the built-in publisher key.
 */
#include "maint/MaintenanceSource.h"

#include "maint/InstallerLaunch.h"
#include "maint/ProgramSignature.h"
#include "net/Address.h"

namespace qm::maint
{

TMaintenanceSource WithDefaults(TMaintenanceSource source)
{
    if (!source.maintenanceAddress)
        source.maintenanceAddress = [](std::u16string_view name) { return net::MaintenanceAddress(name); };
    if (!source.launchInstaller)
        source.launchInstaller = &LaunchInstaller;
    if (source.publisherKey.empty())
        source.publisherKey = BuiltInPublisherKey();
    return source;
}

} // namespace qm::maint
