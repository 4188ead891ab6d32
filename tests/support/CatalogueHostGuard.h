#pragma once

#include "net/Endpoints.h"

#include <string>

namespace qm::test
{

/// Points the client's catalogue host at a host of the test (a loopback
/// server) for the lifetime of the object, then back at the built-in one.
class GCatalogueHostGuard
{
public:
    explicit GCatalogueHostGuard(std::u16string host) { net::SetCatalogueHostForTest(std::move(host)); }
    ~GCatalogueHostGuard() { net::SetCatalogueHostForTest(std::nullopt); }
    GCatalogueHostGuard(const GCatalogueHostGuard&) = delete;
    GCatalogueHostGuard& operator=(const GCatalogueHostGuard&) = delete;
};

} // namespace qm::test
