#pragma once

#include "CatalogueProcess.h"
#include "tests/support/TempFolder.h"

#include <string>
#include <sys/types.h>
#include <vector>

namespace qm::test
{

/// A real nginx in front of a running quillmoor-catalogue, configured by the
/// catalogue's own --print-nginx-config and run by
/// deploy/nginx/run-private-nginx.sh on a free loopback port, with a prefix
/// folder of its own (no root, no system service). The destructor stops it.
class GNginxFront
{
public:
    /// catalogueArgs: the options the server was started with (besides
    /// --port), so that the configuration matches it.
    GNginxFront(const GCatalogueProcess& server, const std::vector<std::string>& catalogueArgs = {});
    ~GNginxFront();
    GNginxFront(const GNginxFront&) = delete;
    GNginxFront& operator=(const GNginxFront&) = delete;

    /// The port nginx listens on; 0 when it did not start (Problem says why).
    int Port() const { return m_port; }
    std::string Problem() const;
    /// The configuration it runs with.
    std::string SiteConfig() const;

private:
    GTempFolder m_prefix;
    pid_t m_pid = -1;
    int m_port = 0;
    std::string m_problem;
};

/// True when an nginx program is installed.
bool NginxInstalled();

/// A loopback port nobody listened on a moment ago.
int FreeLoopbackPort();

} // namespace qm::test
