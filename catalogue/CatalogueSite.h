#pragma once

#include "catalogue/CatalogueData.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace qm::catalogue
{

/// What the site serves and how it names itself.
struct TSiteOptions
{
    std::u16string dataFolder;                             ///< the catalogue folder, ending in "/"
    std::string catalogueHost = "www.quillmoor.localhost"; ///< host name without port, lower case
    std::string version = "1.0.1.1369";                    ///< "VersionNo" of the update descriptor
    std::string loadAddress = "QuillmoorSetup.sh"; ///< "LoadAddress": the setup package below rivgame/
    std::optional<std::string> mirrors;            ///< replaces the mirror list of searver.js
};

/// One request as the site sees it: the method, the Host header and the raw
/// request target (path and query, not decoded).
struct TSiteRequest
{
    std::string method;
    std::string host;
    std::string target;
};

struct TSiteResponse
{
    int status = 404;
    std::string contentType;
    std::string body;
};

/// Who a Host header names.
enum class EHostRole
{
    Unknown,   ///< any other host: nothing is served
    Catalogue, ///< the catalogue host: pages, descriptions, pictures, maintenance folder
    Mirror,    ///< a download mirror "dl" + code + "." + domain: movies only
    Both,      ///< a bare address or "localhost": everything (the client sends movie
               ///< requests for an address literal to the catalogue host itself)
};

/// The catalogue: answers every request from the game list and the files of
/// the catalogue folder. Stateless after construction, so it may serve many
/// threads at once.
class GCatalogueSite
{
public:
    GCatalogueSite(TSiteOptions options, GCatalogueData data);
    ~GCatalogueSite();
    GCatalogueSite(const GCatalogueSite&) = delete;
    GCatalogueSite& operator=(const GCatalogueSite&) = delete;

    TSiteResponse Handle(const TSiteRequest& request) const;

    EHostRole RoleOf(std::string_view hostHeader) const;

    const GCatalogueData& Data() const;

private:
    class TImpl;
    std::unique_ptr<TImpl> m_impl;
};

} // namespace qm::catalogue
