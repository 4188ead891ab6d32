#pragma once

#include "maint/MaintenanceSource.h"
#include "platform/Text.h"
#include "tests/support/HttpTestServer.h"
#include "tests/support/SigningKey.h"

#include <functional>
#include <string>
#include <string_view>
#include <utility>

namespace qm::test
{

/// The catalogue's maintenance folder ("/flash/rivgame/") on a loopback test
/// server, its installers signed by the test publisher; `launch` stands in
/// for starting an installer. The server and the key must outlive the
/// source.
inline maint::TMaintenanceSource LoopbackMaintenance(const GHttpTestServer& server,
                                                     const GSigningKey& publisher,
                                                     std::function<bool(const std::u16string& path)> launch)
{
    maint::TMaintenanceSource source;
    source.maintenanceAddress = [&server](std::u16string_view name)
    { return Utf8ToUtf16(server.Url("/flash/rivgame/")) + std::u16string(name); };
    source.launchInstaller = std::move(launch);
    source.publisherKey = publisher.PublicPem();
    return source;
}

} // namespace qm::test
