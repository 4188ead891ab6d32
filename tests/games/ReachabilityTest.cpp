#include "games/Reachability.h"

#include "net/Endpoints.h"
#include "platform/Text.h"
#include "tests/support/HttpTestServer.h"

#include <chrono>
#include <gtest/gtest.h>
#include <string>

namespace qm::games
{
namespace
{

using namespace std::chrono_literals;
using TClock = std::chrono::steady_clock;

TEST(ReachabilityTest, TheCatalogueIsProbedOncePerProcess)
{
    const std::string catalogueHost = qm::Utf16ToUtf8(qm::net::ProbeHostName());
    const bool first = IsCatalogueReachable();
    const auto started = TClock::now();
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(IsCatalogueReachable(), first);
    EXPECT_LT(TClock::now() - started, 50ms); // no further probes
    // The first result is the probe of the built-in catalogue itself.
    EXPECT_EQ(first, ProbeCatalogue(catalogueHost, qm::net::CataloguePort()).reachable);
}

TEST(ReachabilityTest, ACatalogueOnThisMachineIsAskedOnItsPort)
{
    test::GHttpTestServer listening; // any listening loopback port
    test::GClosedPort closed;
    struct TCase
    {
        const char* name;
        std::string host;
        uint16_t port;
        bool reachable;
    };
    // Loopback answers every echo, so only the port can tell whether the
    // catalogue server runs.
    const TCase cases[] = {
        {"server running", "www.quillmoor.localhost", listening.Port(), true},
        {"server down", "www.quillmoor.localhost", closed.Port(), false},
        {"server down, numeric address", "127.0.0.1", closed.Port(), false},
        {"other loopback address", "127.0.0.2", closed.Port(), false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const net::TProbeResult result = ProbeCatalogue(c.host, c.port);
        EXPECT_EQ(result.reachable, c.reachable);
        EXPECT_EQ(result.method, net::TProbeMethod::Tcp);
    }
}

} // namespace
} // namespace qm::games
