#pragma once

#include "catalogue/CatalogueData.h"

#include <optional>
#include <string>

namespace qm::catalogue
{

/// The catalogue's HTML pages, made from its game list. Every page is code
/// page 936 text declaring its charset; every game on it is linked with the
/// internal game link and shown with its picture.
class GCataloguePages
{
public:
    explicit GCataloguePages(const GCatalogueData& data) : m_data(data) {}

    /// "left.html": the categories, the charts, recommendations and the local
    /// pages, plus a few ordinary links.
    std::string Left() const;
    /// "charts.html": the most played games overall and per category.
    std::string Charts() const;
    /// "bang/N_bang.html": the side pane's top list of category N (0: all);
    /// std::nullopt for an unknown category.
    std::optional<std::string> Bang(int category) const;
    /// "subject.html": every category with its games.
    std::string Subject() const;
    /// "list/N.html": the games of category N (0: all); std::nullopt for an
    /// unknown category.
    std::optional<std::string> List(int category) const;
    /// "tuijian.html": the newest and the most played games.
    std::string Tuijian() const;
    /// "search.php": the games of the category (0: all) whose name holds the
    /// keyword (an empty keyword lists the whole category).
    std::string Search(const std::u16string& keyword, int category) const;

private:
    const GCatalogueData& m_data;
};

} // namespace qm::catalogue
