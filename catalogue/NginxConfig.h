#pragma once

#include "catalogue/CatalogueOptions.h"

#include <string>

namespace qm::catalogue
{

/// The nginx configuration that puts nginx in front of a catalogue server
/// started with these options: the pages come from the server (cached, the
/// search passed through), every file is served by nginx from the data
/// folder. The text belongs in nginx's http block.
struct TNginxConfig
{
    std::string text;  ///< the configuration; empty when the options cannot make one
    std::string error; ///< why not
};

/// options.data must be an absolute folder ending in "/"; the catalogue
/// server must listen on a fixed port.
TNginxConfig MakeNginxConfig(const TCatalogueOptions& options);

} // namespace qm::catalogue
