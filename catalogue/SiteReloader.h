#pragma once

#include "catalogue/CatalogueSite.h"

#include <functional>
#include <memory>
#include <string>

namespace qm::catalogue
{

/// Keeps the site in step with the folder's games.txt: at most once a second
/// a request looks at the file's time and size, and when they changed the
/// list is read again and a new site takes over. Requests already running
/// keep the site they started with. A list that has gone or cannot be read
/// leaves the current site in place.
class GSiteReloader
{
public:
    /// problems receives one text per line left out of a (re)read list.
    GSiteReloader(TSiteOptions options, std::function<void(const std::string&)> problems);
    ~GSiteReloader();
    GSiteReloader(const GSiteReloader&) = delete;
    GSiteReloader& operator=(const GSiteReloader&) = delete;

    /// False when the folder has no readable games.txt at start.
    bool Loaded() const;

    /// The site to answer the next request with (never null once Loaded()).
    std::shared_ptr<const GCatalogueSite> Current();

private:
    class TImpl;
    std::unique_ptr<TImpl> m_impl;
};

} // namespace qm::catalogue
